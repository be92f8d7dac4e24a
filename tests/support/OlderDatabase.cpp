#include "tests/support/OlderDatabase.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class Handle {
public:
    explicit Handle(const QString& path) {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_h, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
            ADD_FAILURE() << "não abriu " << path.toStdString();
    }
    ~Handle() { sqlite3_close_v2(m_h); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_h, sql, nullptr, nullptr, &error) != SQLITE_OK)
            ADD_FAILURE() << (error ? error : "erro") << "\n" << sql;
        sqlite3_free(error);
    }
    QStringList rows(const QString& sql) {
        QStringList result;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_h) << "\n" << sql.toStdString();
            return result;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList values;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                values << (t ? QString::fromUtf8(t) : QStringLiteral("NULL"));
            }
            result << values.join(QLatin1Char('|'));
        }
        sqlite3_finalize(st);
        return result;
    }

private:
    sqlite3* m_h = nullptr;
};

QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

void MakeOlderDatabase(const QString& path) {
    {
        Handle db(path);
        db.exec("ALTER TABLE vwComputadores DROP COLUMN ConferenciaComputadorID");
        db.exec("DROP INDEX IX_vwPedidos_LancamentoID");
        db.exec("DROP VIEW Fornecedores");
        db.exec("DROP TABLE vwEstruturasScripts");
        // Only the declared length changes: the engine stores the texts alike.
        db.exec("PRAGMA writable_schema = ON");
        db.exec("UPDATE sqlite_master SET sql = replace(sql, 'ProdutoApelido VARCHAR(60)', "
                "'ProdutoApelido VARCHAR(30)') WHERE name = 'vwProdutos'");
        db.exec("PRAGMA writable_schema = OFF");
    }
    Handle check(path);
    EXPECT_EQ(check.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

QMap<QString, QStringList> TableColumns(const QString& path) {
    Handle db(path);
    QMap<QString, QStringList> columns;
    for (const QString& table :
         db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                "LIKE 'sqlite!_%' ESCAPE '!'")))
        columns.insert(table, db.rows(QStringLiteral("SELECT name FROM pragma_table_xinfo('") +
                                      QString(table).replace('\'', QLatin1String("''")) +
                                      QStringLiteral("') ORDER BY cid")));
    return columns;
}

QMap<QString, QStringList> TableRows(const QString& path,
                                     const QMap<QString, QStringList>& columns) {
    Handle db(path);
    QMap<QString, QStringList> rows;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QStringList names;
        for (const QString& c : it.value())
            names << quoted(c);
        rows.insert(it.key(), db.rows(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM ") + quoted(it.key()) +
                                      QStringLiteral(" ORDER BY rowid")));
    }
    return rows;
}
