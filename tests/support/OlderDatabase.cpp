/*
 * Builds the inputs for tests of schema updates and takes the snapshots to compare around them. A
 * database is stepped back to an earlier shape by dropping or altering parts of its schema, and a
 * scripts file is written in the SyncSchemaFile format. TableColumns and TableRows work as a pair:
 * the column map taken at one moment chooses what is read at another, so rows can be compared
 * although the tables have changed in between.
 */
#include "tests/support/OlderDatabase.h"

#include "Lib/SyncSchemaFile.h"
#include "tests/support/SqliteFile.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Runs a statement the database must take.
void exec(SqliteFile& db, const char* sql) {
    const QString error = db.exec(QLatin1String(sql));
    // A refused statement marks the test as failed, but the ones after it still run.
    if (!error.isEmpty()) ADD_FAILURE() << error.toStdString() << "\n" << sql;
}

// Makes a name usable as an SQL identifier by doubling its inner quotes: a"b becomes "a""b".
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
           QLatin1Char('"');
}

} // namespace

void MakeOlderDatabase(const QString& path) {
    {
        // The inner block closes this connection before the check below opens its own, which then
        // reads the edited schema from the file.
        SqliteFile db(path);
        exec(db, "ALTER TABLE vwComputadores DROP COLUMN ConferenciaComputadorID");
        exec(db, "DROP INDEX IX_vwPedidos_LancamentoID");
        exec(db, "DROP VIEW Fornecedores");
        exec(db, "DROP TABLE vwEstruturasScripts");
        // Only the declared length changes: the engine stores the texts alike.
        exec(db, "PRAGMA writable_schema = ON");
        // sqlite_master takes an UPDATE only while writable_schema is on. The replace needs this
        // exact declaration; with any other text it would change nothing and raise no error.
        exec(db, "UPDATE sqlite_master SET sql = replace(sql, 'ProdutoApelido VARCHAR(60)', "
                 "'ProdutoApelido VARCHAR(30)') WHERE name = 'vwProdutos'");
        exec(db, "PRAGMA writable_schema = OFF");
    }
    SqliteFile check(path);
    EXPECT_EQ(check.rows(QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

// Lists each table's columns in declared order. The engine's own sqlite_ tables are skipped, with
// the underscore escaped because LIKE would take it for any character.
QMap<QString, QStringList> TableColumns(const QString& path) {
    SqliteFile db(path);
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
    SqliteFile db(path);
    QMap<QString, QStringList> rows;
    // Only the tables and columns of the given map are read, so a column added since it was taken
    // does not alter the result.
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        QStringList names;
        for (const QString& c : it.value())
            names << quoted(c);
        // Sorting by rowid keeps the rows in the same order in both snapshots.
        rows.insert(it.key(), db.rows(QStringLiteral("SELECT ") + names.join(QStringLiteral(", ")) +
                                      QStringLiteral(" FROM ") + quoted(it.key()) +
                                      QStringLiteral(" ORDER BY rowid")));
    }
    return rows;
}

void WriteScriptsFile(const QString& path, const QList<QVariantList>& scripts) {
    TDataSet rows, tables, columns, indexes, foreignKeys;
    // The fields must be set before any row is added, and each script's values must follow their
    // order.
    rows.setFields(SyncSchemaFile::SectionFields(SyncSchemaFile::Scripts));
    for (const QVariantList& s : scripts)
        rows.appendRow(s);
    rows.setActive(true);
    // No table described: the sections have their columns and no rows.
    const std::pair<TDataSet*, QString> sections[] = {{&tables, SyncSchemaFile::Tables},
                                                      {&columns, SyncSchemaFile::Columns},
                                                      {&indexes, SyncSchemaFile::Indexes},
                                                      {&foreignKeys, SyncSchemaFile::ForeignKeys}};
    for (const auto& [d, marker] : sections) {
        d->setFields(SyncSchemaFile::SectionFields(marker));
        d->setActive(true);
    }
    QFile f(path);
    // On failure the assertion leaves the function, and nothing is written.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(SyncSchemaFile::FileText({QStringLiteral("teste"), QStringLiteral("Quirel"),
                                      QStringLiteral("20260310"), QStringLiteral("SQLite")},
                                     {&rows, &tables, &columns, &indexes, &foreignKeys})
                .toUtf8());
}

QVariantList script(int id, const char* name, const QDateTime& modified, const char* command,
                    const char* systems, const char* condition) {
    // The values follow the order of the section's fields, not that of the parameters: systems
    // comes before the date and the command last. An empty condition is stored as null.
    return {id,
            QLatin1String(name),
            QLatin1String(systems),
            modified,
            *condition ? QVariant(QLatin1String(condition)) : QVariant(),
            QString::fromUtf8(command)};
}
