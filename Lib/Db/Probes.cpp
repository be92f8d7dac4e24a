// Schema probes of the query layer, for each dialect.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"

#include <sqlite3.h>

// Answers questions about the connected database's schema, its last identity value and its clock,
// by asking the database's own catalog and functions. Apart from HasFields, which sends one
// statement whatever the database, the answers turn on Dialect(): a dialect without a branch gets
// a neutral result (false, 0, an empty list, the name unchanged), except in ServerNow, which
// reports an error. IsAutoIncrement first resolves a view to its table through ViewBaseTable,
// which reads the view's statement text. LastIdentity and ServerNow each hand an int slot to
// OpenCachedQuery.
int& LastIdentitySlot();
int& ServerNowSlot();

namespace {

// Null and zero both mean "not there". A negative number counts as found, so the test is for a
// difference from zero and not for a positive value.
bool nonZero(const QVariant& v) {
    return !v.isNull() && v.toLongLong() != 0;
}

// The statement text of a view (SQL Server: syscomments; SQLite: sqlite_master).
QString viewDefinition(const QString& name) {
    switch (Dialect()) {
    case dlSqlServer:
        return LookupValue(QStringLiteral("syscomments"), QStringLiteral("text"),
                           QStringLiteral("id = object_id(") + QuoteText(name) +
                               QStringLiteral(")"))
            .toString();
    case dlSqlite:
        // SQLite compares text by exact case unless told otherwise, so NOCASE is what lets
        // "VWITEMS" find a view created as "vwItems".
        return LookupValue(QStringLiteral("sqlite_master"), QStringLiteral("sql"),
                           QStringLiteral("(type = 'view') AND (name = ") + QuoteText(name) +
                               QStringLiteral(" COLLATE NOCASE)"))
            .toString();
    default:
        return QString();
    }
}

} // namespace

bool TableExists(const QString& name) {
    switch (Dialect()) {
    case dlAccess:
        return nonZero(LookupValue(QStringLiteral("MSysObjects"), QStringLiteral("ID"),
                                   QStringLiteral("Name = ") + QuoteText(name)));
    case dlSqlServer:
        // OBJECT_ID gives null for a name it does not know, which nonZero turns into false.
        return nonZero(LookupValue(QString(), QStringLiteral("OBJECT_ID(") + QuoteText(name) +
                                                  QStringLiteral(")")));
    case dlSqlite:
        return RecordExists(QStringLiteral("sqlite_master"),
                            QStringLiteral("(type IN ('table', 'view')) AND (name = ") +
                                QuoteText(name) + QStringLiteral(" COLLATE NOCASE)"));
    default:
        return false;
    }
}

// The names are separated by ";" and trimmed, so "ID; Name" asks for "ID" and "Name". Empty parts
// are skipped, so an empty list gives true whenever the query opens.
bool HasFields(const QString& table, const QString& names) {
    TDataSet* d = nullptr;
    try {
        // TOP 0 brings the columns without any rows. A missing table shows itself as an EError
        // here, which the handler turns into false.
        d = OpenQuery(QStringLiteral("SELECT TOP 0 * FROM ") + table);
        bool all = d != nullptr;
        for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (all && !d->hasField(n.trimmed())) all = false;
        if (d) ReleaseCachedQuery(d->tag);
        return all;
    } catch (const EError&) {
        // d is still null when OpenQuery itself threw; it is set when the error came later, and
        // then the query has to be given back here too.
        if (d) ReleaseCachedQuery(d->tag);
        return false;
    }
}

// The catalog is asked only on SQL Server and only when numbered is false; any other combination
// gives false without a query.
bool ProcedureExists(const QString& name, bool numbered) {
    // The provider lists ordinary procedures as "name;1".
    if (Dialect() != dlSqlServer || numbered) return false;
    return RecordExists(QStringLiteral("sysobjects"), QStringLiteral("(name = ") + QuoteText(name) +
                                                          QStringLiteral(") AND (xtype = 'P')"));
}

// For a view defined as "CREATE VIEW vwItems AS SELECT * FROM Items WHERE ...", gives "Items". A
// name without the "vw" prefix, a view whose text is not found and a text without "FROM " in
// capitals all give the name back unchanged.
QString ViewBaseTable(const QString& name) {
    if (!name.startsWith(QLatin1String("vw"), Qt::CaseInsensitive)) return name;
    const QString text = viewDefinition(name);
    const int from = text.indexOf(QLatin1String("FROM "));
    if (from < 0) return name;
    // 5 is the length of "FROM ". The name then runs to the next space or line break, and a second
    // space right after FROM leaves it empty, which falls back to the view's own name.
    int start = from + 5;
    int end = start;
    while (end < text.size() && text[end] != QLatin1Char(' ') && text[end] != QLatin1Char('\r') &&
           text[end] != QLatin1Char('\n'))
        ++end;
    const QString base = text.mid(start, end - start);
    return base.isEmpty() ? name : base;
}

bool IsAutoIncrement(const QString& table) {
    switch (Dialect()) {
    case dlSqlServer:
        // IDENT_INCR is null for a table without an identity column, and null converts to 0, hence
        // false.
        return LookupValue(QString(), QStringLiteral("IDENT_INCR(") +
                                          QuoteText(ViewBaseTable(table)) + QStringLiteral(")"))
                   .toLongLong() > 0;
    case dlSqlite: {
        // A table whose key is its row id numbers its rows itself; a view does not.
        const QString base = ViewBaseTable(table);
        if (!RecordExists(QStringLiteral("sqlite_master"),
                          QStringLiteral("(type = 'table') AND (name = ") + QuoteText(base) +
                              QStringLiteral(" COLLATE NOCASE)")))
            return false;
        TOneOffQuery d(QStringLiteral("SELECT type, pk FROM pragma_table_info(") + QuoteText(base) +
                       QStringLiteral(") WHERE pk > 0"));
        // Only a single-column key declared exactly INTEGER is an alias of the row id in SQLite. A
        // key of two columns gives two rows here, and a type such as INT does not number itself.
        return d->recordCount() == 1 &&
               d->fieldByName(QStringLiteral("type"))
                       .asString()
                       .compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    }
    default:
        return false;
    }
}

// Appends to list, without clearing it, one "table;column" entry for each column that refers to
// table, such as "OrderItems;OrderID". A key of two columns therefore adds two entries.
void ForeignKeys(const QString& table, QStringList& list) {
    QString statement;
    switch (Dialect()) {
    case dlSqlServer:
        AddLine(statement, QStringLiteral("SELECT FK.TABLE_NAME, CU.COLUMN_NAME"));
        AddLine(statement, QStringLiteral("FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS C"));
        AddLine(statement, QStringLiteral("JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS FK ON "
                                          "FK.CONSTRAINT_NAME = C.CONSTRAINT_NAME"));
        // PK is the key being referred to and FK the constraint that refers to it, so the filter
        // is on PK's table while the result names FK's.
        AddLine(statement, QStringLiteral("JOIN INFORMATION_SCHEMA.TABLE_CONSTRAINTS PK ON "
                                          "PK.CONSTRAINT_NAME = C.UNIQUE_CONSTRAINT_NAME"));
        AddLine(statement, QStringLiteral("JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE CU ON "
                                          "CU.CONSTRAINT_NAME = C.CONSTRAINT_NAME"));
        AddLine(statement, QStringLiteral("WHERE PK.TABLE_NAME = ") + QuoteText(table));
        AddLine(statement, QStringLiteral("ORDER BY FK.TABLE_NAME, CU.ORDINAL_POSITION"));
        break;
    case dlSqlite:
        AddLine(statement, QStringLiteral("SELECT M.name, F.\"from\""));
        AddLine(statement,
                QStringLiteral("FROM sqlite_master M, pragma_foreign_key_list(M.name) F"));
        AddLine(statement, QStringLiteral("WHERE (M.type = 'table') AND (F.\"table\" = ") +
                               QuoteText(table) + QStringLiteral(" COLLATE NOCASE)"));
        AddLine(statement, QStringLiteral("ORDER BY M.name, F.seq"));
        break;
    default:
        return;
    }
    TOneOffQuery d(statement);
    for (d->first(); !d->eof(); d->next())
        list << d->field(0).asString() + QStringLiteral(";") + d->field(1).asString();
}

QStringList PrimaryKeyFields(const QString& table) {
    QString statement;
    switch (Dialect()) {
    case dlSqlServer:
        AddLine(statement, QStringLiteral("SELECT CU.COLUMN_NAME"));
        AddLine(statement, QStringLiteral("FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS T"));
        AddLine(statement, QStringLiteral("JOIN INFORMATION_SCHEMA.KEY_COLUMN_USAGE CU ON "
                                          "CU.CONSTRAINT_NAME = T.CONSTRAINT_NAME"));
        AddLine(statement, QStringLiteral("WHERE (T.TABLE_NAME = ") + QuoteText(table) +
                               QStringLiteral(") AND (T.CONSTRAINT_TYPE = 'PRIMARY KEY')"));
        AddLine(statement, QStringLiteral("ORDER BY CU.ORDINAL_POSITION"));
        break;
    case dlSqlite:
        // pk is 0 for a column outside the key and otherwise its position in the key counted from
        // 1, so the filter picks the key's columns and the sort keeps them in key order.
        statement = QStringLiteral("SELECT name FROM pragma_table_info(") + QuoteText(table) +
                    QStringLiteral(") WHERE pk > 0 ORDER BY pk");
        break;
    default:
        return {};
    }
    QStringList fields;
    TOneOffQuery d(statement);
    for (d->first(); !d->eof(); d->next())
        fields << d->field(0).asString();
    return fields;
}

qint64 LastIdentity() {
    switch (Dialect()) {
    case dlSqlServer: {
        TDataSet* d =
            OpenCachedQuery(LastIdentitySlot(), QVariant(), QStringLiteral("SELECT @@IDENTITY"));
        d->first();
        return d->eof() ? 0 : d->field(0).asInt64();
    }
    case dlSqlite:
        // The engine's own last id of this connection.
        if (sqlite3* h = Session().sqliteHandle()) return sqlite3_last_insert_rowid(h);
        // Reached when the session has no native handle; the SQL function reports the same value
        // as the call above.
        return LookupValue(QString(), QStringLiteral("last_insert_rowid()")).toLongLong();
    default:
        return 0;
    }
}

TDateTime ServerNow() {
    const int dialect = Dialect();
    if (dialect != dlSqlServer && dialect != dlSqlite)
        RaiseSorry(QStringLiteral("não implementado para este banco de dados."));
    // Both dialects get the same text. SQLite has no GETDATE of its own, so this relies on the
    // layers below to supply it.
    TDataSet* d = OpenCachedQuery(ServerNowSlot(), QVariant(), QStringLiteral("SELECT GETDATE()"));
    d->first();
    return d->field(0).asDateTime();
}
