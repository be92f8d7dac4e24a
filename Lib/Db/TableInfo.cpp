/*
 * Reads the column and index definitions of a table from the catalogue of a SQLite or SQL Server
 * database and brings both to one form. TableColumns turns each catalogue row into a declaration
 * text and lets DeclaredFieldType work out the type, size and scale, so both databases share one
 * set of type rules. TableIndexes folds the rows, one per indexed field, into one entry per index,
 * and UniqueIndexes filters its result. For any other dialect the lists come back empty.
 */
#include "Lib/Db/TableInfo.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// The rows of a catalogue query run on the connection (bound values, never pasted).
TDataSet& catalogue(TStatement& statement, const QVariantList& values) {
    // The rows are reached through the statement, so callers keep it in a local variable until
    // they have read them.
    statement.execute(values);
    return statement.result();
}

} // namespace

// The tests run from top to bottom and the first match wins. Either pointer may be null when the
// caller does not want that value.
TFieldType DeclaredFieldType(const QString& declared, int* size, int* scale) {
    // Splits "NUMERIC(18,2)" into the name, 18 and 2. The name may hold letters and blanks only,
    // so "DATETIME2" does not match and is used whole, with no numbers.
    static const QRegularExpression shape(
        QStringLiteral(
            "^\\s*([A-Za-z ]+?)\\s*(?:\\(\\s*(\\d+|MAX)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = shape.match(declared);
    const QString type = m.hasMatch() ? m.captured(1).toUpper() : declared.trimmed().toUpper();
    // A missing group and the word MAX both convert to 0, so "VARCHAR(MAX)" reports size 0, the
    // same as a text column without a limit.
    const int first = m.captured(2).toInt();
    const int second = m.captured(3).toInt();
    if (size) *size = 0;
    if (scale) *scale = 0;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT")) ||
        type.contains(QLatin1String("CLOB"))) {
        if (size) *size = first;
        // The leading N tells national text apart: "NVARCHAR(40)" gives WideString with size 40,
        // "VARCHAR(40)" gives String.
        return type.startsWith(QLatin1Char('N')) ? TFieldType::WideString : TFieldType::String;
    }
    if (type == QLatin1String("INTEGER") || type == QLatin1String("INT"))
        return TFieldType::Integer;
    if (type == QLatin1String("BIGINT")) return TFieldType::LargeInt;
    if (type == QLatin1String("SMALLINT") || type == QLatin1String("TINYINT"))
        return TFieldType::Smallint;
    if (type == QLatin1String("BIT") || type.startsWith(QLatin1String("BOOL")))
        return TFieldType::Boolean;
    if (type == QLatin1String("REAL") || type == QLatin1String("FLOAT") ||
        type.startsWith(QLatin1String("DOUBLE")))
        return TFieldType::Float;
    if (type == QLatin1String("MONEY") || type == QLatin1String("SMALLMONEY")) {
        if (scale) *scale = 4;
        return TFieldType::Currency;
    }
    // Three cases: "NUMERIC" is Currency with scale 4, "NUMERIC(18,2)" is BCD with scale 2, and
    // "DECIMAL(10)" is BCD with scale 0.
    if (type == QLatin1String("NUMERIC") || type == QLatin1String("DECIMAL")) {
        // The embedded schema writes its money columns as plain NUMERIC.
        if (scale) *scale = m.captured(2).isEmpty() ? 4 : second;
        return m.captured(2).isEmpty() ? TFieldType::Currency : TFieldType::BCD;
    }
    if (type == QLatin1String("DATE")) return TFieldType::Date;
    if (type == QLatin1String("TIME")) return TFieldType::Time;
    // The prefix test also takes in "DATETIME2", with or without a precision. DATE and TIME are
    // compared whole above, so they do not catch these names.
    if (type.startsWith(QLatin1String("DATETIME")) || type == QLatin1String("SMALLDATETIME") ||
        type == QLatin1String("TIMESTAMP"))
        return TFieldType::DateTime;
    if (type.contains(QLatin1String("BLOB")) || type.contains(QLatin1String("BINARY")) ||
        type == QLatin1String("IMAGE"))
        return TFieldType::Blob;
    if (type == QLatin1String("UNIQUEIDENTIFIER")) return TFieldType::Guid;
    // An empty declaration ends here too; SQLite gives one for a column declared without a type.
    return TFieldType::Unknown;
}

std::vector<TColumnInfo> TableColumns(TConnection& connection, const QString& table) {
    std::vector<TColumnInfo> columns;
    TStatement s(connection);
    switch (connection.dialect()) {
    case dlSqlite:
        s.setText(QStringLiteral("SELECT name, type, \"notnull\" FROM pragma_table_info(:T)"));
        break;
    case dlSqlServer:
        s.setText(QStringLiteral(
            "SELECT COLUMN_NAME, DATA_TYPE, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_SCALE\n"
            "FROM INFORMATION_SCHEMA.COLUMNS\n"
            "WHERE TABLE_NAME = :T\n"
            "ORDER BY ORDINAL_POSITION"));
        break;
    default:
        return columns;
    }
    TDataSet& d = catalogue(s, {table});
    const bool server = connection.dialect() == dlSqlServer;
    for (d.first(); !d.eof(); d.next()) {
        TColumnInfo c;
        c.name = d.field(0).asString();
        QString declared = d.field(1).asString();
        // SQL Server gives the type name and its numbers apart, so the declaration is put together
        // again: varchar and 60 become "varchar(60)". A max column reports -1 and stays bare. The
        // 18 in the decimal form is a filler, as DeclaredFieldType takes only the scale from it.
        // The server test must come first, because the SQLite query returns just three fields.
        if (server && !d.field(3).isNull() && d.field(3).asInteger() > 0)
            declared += QStringLiteral("(%1)").arg(d.field(3).asInteger());
        else if (server && !d.field(4).isNull() && d.field(4).asInteger() > 0 &&
                 !declared.contains(QLatin1String("money"), Qt::CaseInsensitive))
            declared += QStringLiteral("(18,%1)").arg(d.field(4).asInteger());
        c.type = DeclaredFieldType(declared, &c.size, &c.scale);
        c.currency = c.type == TFieldType::Currency;
        // SQL Server answers "YES" or "NO" to whether nulls are allowed, while SQLite gives a flag
        // with the opposite sense.
        c.required =
            server ? d.field(2).asString().compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0
                   : d.field(2).asBoolean();
        columns.push_back(c);
    }
    return columns;
}

std::vector<TIndexDef> UniqueIndexes(TConnection& connection, const QString& table) {
    std::vector<TIndexDef> indexes = TableIndexes(connection, table);
    // Erasing keeps the order TableIndexes set, and a primary key cannot be dropped because it is
    // marked unique there.
    std::erase_if(indexes, [](const TIndexDef& i) { return !i.unique; });
    return indexes;
}

std::vector<TIndexDef> TableIndexes(TConnection& connection, const QString& table) {
    std::vector<TIndexDef> indexes;
    // Compares with the last entry only, so the rows of one index must arrive together and in key
    // order; both queries sort by index name first for this. Rows (IX, A) and (IX, B) become one
    // index IX with fields A, B.
    const auto add = [&](const QString& name, const QString& field, bool primary, bool unique) {
        if (indexes.empty() || indexes.back().name != name)
            indexes.push_back({name, {}, primary, unique || primary});
        indexes.back().fields << field;
    };
    TStatement s(connection);
    switch (connection.dialect()) {
    case dlSqlite: {
        s.setText(QStringLiteral("SELECT L.name, L.origin, I.name, L.\"unique\"\n"
                                 "FROM pragma_index_list(:T) L, pragma_index_info(L.name) I\n"
                                 "ORDER BY L.name, I.seqno"));
        TDataSet& d = catalogue(s, {table});
        for (d.first(); !d.eof(); d.next())
            add(d.field(0).asString(), d.field(2).asString(),
                d.field(1).asString() == QLatin1String("pk"), d.field(3).asBoolean());
        const bool keyed = std::any_of(indexes.begin(), indexes.end(),
                                       [](const TIndexDef& i) { return i.primary; });
        // Without this step a SQLite table with an INTEGER PRIMARY KEY would seem to have no key.
        // The pk column holds the position within the key, from 1, and 0 for other columns. A
        // table with no key at all gets no entry.
        if (!keyed) {
            // A key that is the row id has no index of its own.
            TStatement key(connection, QStringLiteral("SELECT name FROM pragma_table_info(:T) "
                                                      "WHERE pk > 0 ORDER BY pk"));
            TDataSet& k = catalogue(key, {table});
            TIndexDef primary{QStringLiteral("PRIMARY"), {}, true, true};
            for (k.first(); !k.eof(); k.next())
                primary.fields << k.field(0).asString();
            if (!primary.fields.isEmpty()) indexes.push_back(primary);
        }
        break;
    }
    case dlSqlServer: {
        // Included columns are left out because they are stored with the index but are not part of
        // its key. A table without a clustered index has a nameless row in sys.indexes, which the
        // join to its columns drops.
        s.setText(QStringLiteral(
            "SELECT I.name, I.is_primary_key, C.name, I.is_unique\n"
            "FROM sys.indexes I\n"
            "JOIN sys.index_columns IC ON (IC.object_id = I.object_id) AND (IC.index_id = "
            "I.index_id)\n"
            "JOIN sys.columns C ON (C.object_id = IC.object_id) AND (C.column_id = IC.column_id)\n"
            "WHERE (I.object_id = OBJECT_ID(:T)) AND (IC.is_included_column = 0)\n"
            "ORDER BY I.name, IC.key_ordinal"));
        TDataSet& d = catalogue(s, {table});
        for (d.first(); !d.eof(); d.next())
            add(d.field(0).asString(), d.field(2).asString(), d.field(1).asBoolean(),
                d.field(3).asBoolean());
        break;
    }
    default:
        break;
    }
    // The databases sort names by their own collation, so the final order is set here and is the
    // same for both.
    std::stable_sort(indexes.begin(), indexes.end(), [](const TIndexDef& a, const TIndexDef& b) {
        if (a.primary != b.primary) return a.primary;
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return indexes;
}
