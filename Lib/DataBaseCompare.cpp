/*
 * Brings the tables, columns, indexes and foreign keys of a live SQL Server or SQLite database up
 * to the structure that a file describes. The live structure is read into datasets laid out like
 * the file's, the same readers turn both into records, and their differences become statements.
 * SQL Server is altered column by column; SQLite may need its table rebuilt, so its changes are
 * gathered first. Tables must be synchronised before relationships, because a key to a table not
 * yet there is passed over. A failed statement goes to the report and the work goes on.
 */
#include "Lib/DataBaseCompare.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/SqliteTableRebuild.h"
#include "Lib/SyncSchemaFile.h"
#include "platform/Errors.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace {

bool digitsOnly(const QString& s) {
    if (s.isEmpty()) return false;
    for (const QChar c : s)
        if (!c.isDigit()) return false;
    return true;
}

// SQL Server reports a default of zero as "((0))"; each turn takes one pair off, giving "(0)" and
// then "0". Only the first and last characters are looked at, not whether they belong together, so
// the result suits a test such as digitsOnly and is not meant to be run as an expression.
QString withoutParentheses(QString s) {
    s = s.trimmed();
    while (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')')))
        s = s.mid(1, s.size() - 2).trimmed();
    return s;
}

QString joinQuoted(int dialect, const QString& fieldNames) {
    QStringList names;
    for (const QString& n : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << QuoteName(dialect, n);
    return names.join(QStringLiteral(", "));
}

// A default as SQLite writes it in a definition: a literal as it stands, an expression in
// parentheses (the engine reports expressions without them).
QString sqliteDefault(const QString& value) {
    const QString t = value.trimmed();
    static const QRegularExpression literal(
        QStringLiteral(
            "^([-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?|'([^']|'')*'|[xX]'[0-9a-fA-F]*'|"
            "NULL|TRUE|FALSE|CURRENT_TIME|CURRENT_DATE|CURRENT_TIMESTAMP)$"),
        QRegularExpression::CaseInsensitiveOption);
    // 0, 'x' and CURRENT_DATE pass unchanged, while datetime('now') becomes (datetime('now')). A
    // text that already opens with a parenthesis is left alone, and an empty one stays empty,
    // which means no default.
    if (t.isEmpty() || t.startsWith(QLatin1Char('(')) || literal.match(t).hasMatch()) return t;
    return QLatin1Char('(') + t + QLatin1Char(')');
}

// What ALTER TABLE ADD COLUMN takes as a default: a constant.
bool constantDefault(const QString& value) {
    // Expects the text sqliteDefault made, where an expression begins with a parenthesis. SQLite
    // also refuses the CURRENT_ words when a column is added to an existing table, though they are
    // valid in CREATE TABLE.
    return !value.startsWith(QLatin1Char('(')) &&
           !value.startsWith(QLatin1String("CURRENT_"), Qt::CaseInsensitive);
}

bool isIntegerFamily(TTypeFamily f) {
    return f == TTypeFamily::SmallInteger || f == TTypeFamily::Integer ||
           f == TTypeFamily::UnsignedSmall || f == TTypeFamily::BigInteger;
}

// A dataset with the columns of a file's section and the given ones of the live structure,
// to be filled row by row.
void prepare(TDataSet& out, const QString& section, std::vector<TFieldDef> extra = {}) {
    // Rows are later filled by position, so the order here is a contract: first the section's
    // fields, then the extra ones at the end.
    std::vector<TFieldDef> fields = SyncSchemaFile::SectionFields(section);
    fields.insert(fields.end(), extra.begin(), extra.end());
    out.clear();
    out.setFields(std::move(fields));
}

// The column flags a schema reports: an identity column has exactly the fixed-length flag.
int columnFlags(const TInfoColumn& c, bool identity) {
    if (identity) return IdentityColumnFlags;
    const TTypeFamily f = TypeFamily(c.DataType);
    const bool fixed = f != TTypeFamily::Text && f != TTypeFamily::LongText &&
                       f != TTypeFamily::Binary && f != TTypeFamily::Variant;
    // This bit is set for every column that gets here, so an ordinary column can't be taken for an
    // identity one. A nullable integer gives 0x08 + 0x10 + 0x60 = 0x78, a required one 0x18, and a
    // nullable text without limit 0x08 + 0x60 + 0x80 = 0xE8.
    int flags = 0x08; // may be written
    if (fixed) flags |= 0x10;
    if (!c.Required) flags |= 0x20 | 0x40;
    if (c.MaxLength >= LongTextLength) flags |= 0x80;
    return flags;
}

void appendColumn(TDataSet& out, const TInfoColumn& c, int ordinal) {
    // Values go by position, the collation last because it is the extra field that
    // TLiveSchema::columns asks for. An empty default or collation and a zero length or precision
    // are stored as null, and the scale is kept only where there is a precision.
    out.appendRow({c.TableName, c.FieldName, c.Default.isEmpty() ? QVariant() : QVariant(c.Default),
                   !c.Required, c.DataType, c.MaxLength > 0 ? QVariant(c.MaxLength) : QVariant(),
                   c.Precision ? QVariant(int(c.Precision)) : QVariant(),
                   c.Precision ? QVariant(int(c.Scale)) : QVariant(), c.ColumnFlags, ordinal,
                   c.Collation.isEmpty() ? QVariant() : QVariant(c.Collation)});
}

} // namespace

// ---- Column texts ---------------------------------------------------------------------------

TTypeFamily TypeFamily(int typeCode, int dialect) {
    // Codes of one family are interchangeable for the comparison. 129 and 130 both give Text, so
    // VARCHAR against NVARCHAR is no difference, while 2 and 3 are in separate families. A code
    // that is in no list answers Unknown.
    static const struct {
        TTypeFamily family;
        std::initializer_list<int> codes;
    } families[] = {
        {TTypeFamily::SmallInteger, {2, 16}},
        {TTypeFamily::Integer, {3, 10, 19}},
        {TTypeFamily::UnsignedSmall, {17, 18}},
        {TTypeFamily::BigInteger, {20, 21}},
        {TTypeFamily::Float, {4, 5}},
        {TTypeFamily::Decimal, {6, 14, 131, 139}},
        {TTypeFamily::DateTime, {7, 64, 133, 134, 135, 137}},
        {TTypeFamily::Text, {8, 129, 130, 200, 202}},
        {TTypeFamily::LongText, {201, 203}},
        {TTypeFamily::Boolean, {11}},
        {TTypeFamily::Guid, {72}},
        {TTypeFamily::Binary, {128}},
        {TTypeFamily::VarBinary, {204}},
        {TTypeFamily::LongBinary, {205}},
        {TTypeFamily::Variant, {12, 138}},
        {TTypeFamily::Interface, {13}},
        {TTypeFamily::Dispatch, {9}},
        {TTypeFamily::Chapter, {136}},
    };
    for (const auto& f : families)
        if (std::find(f.codes.begin(), f.codes.end(), typeCode) != f.codes.end())
            // Access has no big integers: they are floats there.
            return f.family == TTypeFamily::BigInteger && dialect == dlAccess ? TTypeFamily::Float
                                                                              : f.family;
    return TTypeFamily::Unknown;
}

bool SameType(int dialect, int fileType, int liveType) {
    const TTypeFamily a = TypeFamily(fileType, dialect);
    const TTypeFamily b = TypeFamily(liveType, dialect);
    // SQLite stores integers of any declared size alike, so BIGINT in the file against INTEGER in
    // the table asks for no rebuild. Elsewhere the families must match; two codes outside the
    // table are both Unknown and so count as equal.
    if (dialect == dlSqlite && isIntegerFamily(a) && isIntegerFamily(b)) return true;
    return a == b;
}

// The closing character is doubled inside the name, or it would end the identifier early: a]b
// becomes [a]]b], and a"b becomes "a""b" in SQLite. Pass the raw name, since quoting twice would
// quote the quotes.
QString QuoteName(int dialect, const QString& name) {
    if (dialect == dlSqlite)
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) +
               QLatin1Char('"');
    return QLatin1Char('[') + QString(name).replace(QLatin1Char(']'), QLatin1String("]]")) +
           QLatin1Char(']');
}

QString ColumnType(int dialect, const TInfoColumn& c) {
    const int n = c.MaxLength;
    const auto sized = [](const char* type, int length) {
        return QLatin1String(type) + QLatin1Char('(') + QString::number(length) + QLatin1Char(')');
    };
    const bool sqlite = dialect == dlSqlite;
    const bool limited = n > 0 && n < LongTextLength;
    switch (c.DataType) {
    case 2:
    case 18:
        return QStringLiteral("SMALLINT");
    case 3:
        // Only SQL Server gets its identity from the type. SQLite needs plain INTEGER here,
        // because createTable adds PRIMARY KEY AUTOINCREMENT, which the engine accepts on no other
        // type name.
        return dialect == dlSqlServer && c.ColumnFlags == IdentityColumnFlags
                   ? QStringLiteral("INTEGER IDENTITY (1, 1)")
                   : QStringLiteral("INTEGER");
    case 4:
        return QStringLiteral("REAL");
    case 5:
        return QStringLiteral("FLOAT");
    case 6:
        return QStringLiteral("MONEY");
    case 7:
    case 133:
    case 134:
    case 135:
        return QStringLiteral("DATETIME");
    case 11:
        return QStringLiteral("BIT");
    case 17:
        return QStringLiteral("TINYINT");
    case 20:
        return dialect == dlAccess ? QStringLiteral("FLOAT") : QStringLiteral("BIGINT");
    case 72:
        return QStringLiteral("UNIQUEIDENTIFIER");
    case 128:
        return sqlite ? QStringLiteral("BLOB") : QStringLiteral("IMAGE");
    case 129:
    case 200:
        if (dialect == dlAccess) return n <= 255 ? sized("CHAR", n) : QStringLiteral("TEXT");
        if (sqlite) return limited ? sized("VARCHAR", n) : QStringLiteral("TEXT");
        return n <= 2400 ? sized("VARCHAR", n) : QStringLiteral("TEXT");
    case 130:
        if (dialect == dlAccess) return n <= 255 ? sized("CHAR", n) : QStringLiteral("TEXT");
        if (sqlite) return limited ? sized("NVARCHAR", n) : QStringLiteral("TEXT");
        return n <= 2400 ? sized("NVARCHAR", n) : QStringLiteral("NTEXT");
    case 131:
        // SetColumnType leaves the precision zero when a declaration gives none; the bare name is
        // written so that no size is made up.
        if (sqlite && c.Precision == 0) return QStringLiteral("NUMERIC");
        return QLatin1String(sqlite ? "NUMERIC(" : "DECIMAL(") + QString::number(c.Precision) +
               QStringLiteral(", ") + QString::number(c.Scale) + QLatin1Char(')');
    default:
        if (sqlite) {
            // The long types of the embedded edition.
            if (c.DataType == 201 || c.DataType == 202 || c.DataType == 203)
                return QStringLiteral("TEXT");
            if (c.DataType == 204 || c.DataType == 205) return QStringLiteral("BLOB");
        }
        return QString();
    }
}

// Goes the other way from ColumnType: "VARCHAR(20)" sets code 129 and length 20, "NUMERIC(10, 2)"
// sets 131 with precision 10 and scale 2. A size written in the name wins over the arguments,
// which serve callers that have the parts separately. Just the type, length, precision and scale
// of the record are changed.
void SetColumnType(TInfoColumn& c, const QString& typeName, int length, int precision, int scale) {
    static const QRegularExpression declaration(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_ "
                       "]*?)\\s*(?:\\(\\s*(\\d+|MAX)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QString name = typeName.trimmed().toUpper();
    const QRegularExpressionMatch m = declaration.match(typeName);
    bool sizeGiven = length != 0;
    if (m.hasMatch()) {
        name = m.captured(1).simplified().toUpper();
        if (m.capturedLength(2)) {
            sizeGiven = true;
            if (m.captured(2).compare(QLatin1String("MAX"), Qt::CaseInsensitive) == 0) {
                length = -1;
            } else {
                length = m.captured(2).toInt();
                // The kind of type isn't known yet, so the first number is kept both as length and
                // as precision; the branch chosen below uses the one that applies. Without a
                // second number the scale becomes 0.
                precision = length;
                scale = m.captured(3).toInt();
            }
        }
    }
    // A text type without a size, with MAX or with a negative length gets LongTextLength: VARCHAR
    // alone is treated like VARCHAR(MAX), and NVARCHAR(50) keeps 50.
    const auto text = [&](int code, bool long_) {
        c.DataType = code;
        c.MaxLength = long_ || length < 0 || !sizeGiven ? LongTextLength : length;
    };
    c.MaxLength = 0;
    c.Precision = 0;
    c.Scale = 0;
    // The order of the tests matters. The exact names come before the test for INT, which would
    // take BIGINT and SMALLINT too, and the national character types come before the general test
    // for CHAR. The later partial tests follow SQLite's affinity rules, under which a declared
    // type can be almost any text.
    if (name == QLatin1String("BIGINT")) {
        c.DataType = 20;
    } else if (name == QLatin1String("SMALLINT")) {
        c.DataType = 2;
    } else if (name == QLatin1String("TINYINT")) {
        c.DataType = 17;
    } else if (name.contains(QLatin1String("INT"))) {
        c.DataType = 3;
    } else if (name == QLatin1String("BIT") || name.startsWith(QLatin1String("BOOL"))) {
        c.DataType = 11;
    } else if (name == QLatin1String("REAL")) {
        c.DataType = 4;
    } else if (name == QLatin1String("FLOAT") || name.startsWith(QLatin1String("DOUBLE"))) {
        c.DataType = 5;
    } else if (name.endsWith(QLatin1String("MONEY"))) {
        c.DataType = 6;
    } else if (name == QLatin1String("NUMERIC") || name == QLatin1String("DECIMAL")) {
        c.DataType = 131;
        c.Precision = quint8(qBound(0, precision, 255));
        c.Scale = quint8(qBound(0, scale, 255));
    } else if (name.contains(QLatin1String("DATE")) || name.startsWith(QLatin1String("TIME"))) {
        c.DataType = 135;
    } else if (name == QLatin1String("NTEXT")) {
        text(130, true);
    } else if (name.startsWith(QLatin1Char('N')) && name.contains(QLatin1String("CHAR"))) {
        text(130, false);
    } else if (name == QLatin1String("TEXT") || name == QLatin1String("CLOB")) {
        text(129, true);
    } else if (name.contains(QLatin1String("CHAR"))) {
        text(129, false);
    } else if (name == QLatin1String("UNIQUEIDENTIFIER") || name == QLatin1String("GUID") ||
               name == QLatin1String("UUID")) {
        c.DataType = 72;
    } else if (name == QLatin1String("BLOB") || name == QLatin1String("IMAGE") ||
               name.contains(QLatin1String("BINARY")) || name == QLatin1String("ROWVERSION")) {
        c.DataType = 128;
    } else if (name.isEmpty() || name == QLatin1String("SQL_VARIANT")) {
        // A SQLite column may be declared with no type at all. Code 12 keeps that: ColumnType has
        // no text for it, so the column is written without a type again.
        c.DataType = 12;
    } else if (name.contains(QLatin1String("CLOB")) || name.contains(QLatin1String("TEXT"))) {
        text(129, true);
    } else if (name.contains(QLatin1String("REAL")) || name.contains(QLatin1String("FLOA")) ||
               name.contains(QLatin1String("DOUB"))) {
        c.DataType = 5;
    } else {
        c.DataType = 131;
    }
}

// Unless forced, a default is kept only when it is made of digits alone under its parentheses:
// "((0))" gives "0", while "(getdate())", "'x'" and "(-1)" give nothing. Forced, it comes back as
// written, just trimmed. The callers take an empty result for no default.
QString CarriedDefault(bool forceDefault, const QString& defaultValue) {
    if (defaultValue.trimmed().isEmpty()) return QString();
    if (forceDefault) return defaultValue.trimmed();
    const QString plain = withoutParentheses(defaultValue);
    return digitsOnly(plain) ? plain : QString();
}

// The parameters choose how much is written. Without withConstraints it stops after the name, type
// and collation, so that the caller can put NULL or NOT NULL itself. With inlineDefault a SQL
// Server default stands in the definition, as CREATE TABLE takes it; otherwise it follows as
// further ALTER TABLE statements in the same text, which fit only after an ALTER COLUMN.
QString ColumnDefinition(int dialect, bool forceDefault, const TInfoColumn& c, bool inlineDefault,
                         bool withConstraints,
                         const std::function<bool(const QString&)>& objectExists) {
    QString s = QuoteName(dialect, c.FieldName);
    const QString type = ColumnType(dialect, c);
    if (!type.isEmpty()) s += QLatin1Char(' ') + type;
    if (dialect == dlSqlite && !c.Collation.isEmpty())
        s += QStringLiteral(" COLLATE ") + c.Collation;
    if (!withConstraints) return s;
    if (c.Required) s += QStringLiteral(" NOT NULL");
    const QString def = CarriedDefault(forceDefault, c.Default);
    if (def.isEmpty() || dialect == dlAccess) return s;
    if (dialect == dlSqlite) return s + QStringLiteral(" DEFAULT ") + sqliteDefault(def);
    // The name is built from table and column, such as DF_Itens_Quantidade, so that a later step
    // can find the constraint by it and replace it.
    const QString name = QStringLiteral("DF_") + c.TableName + QLatin1Char('_') + c.FieldName;
    if (inlineDefault)
        return s + QStringLiteral(" CONSTRAINT ") + QuoteName(dialect, name) +
               QStringLiteral(" DEFAULT ") + def;
    const QString table = QuoteName(dialect, c.TableName);
    // SQL Server allows one default per column, so a constraint of this name has to go before the
    // new one is added. Without objectExists nothing is asked and nothing dropped.
    if (objectExists && objectExists(name))
        s += QStringLiteral("\nALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT ") +
             QuoteName(dialect, name);
    s += QStringLiteral("\nALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") +
         QuoteName(dialect, name) + QStringLiteral(" DEFAULT ") + def + QStringLiteral(" FOR ") +
         QuoteName(dialect, c.FieldName);
    return s;
}

// Gives, as an SQL expression, the value written over the nulls of a column that is to become NOT
// NULL. Numbers and booleans get 0, texts an asterisk, dates the present time, and identifiers
// NEWID() outside Access. For other types, the binary ones among them, the text is empty and there
// is no fill to apply.
QString NullFillValue(int dialect, const TInfoColumn& c) {
    static const std::initializer_list<int> numbers = {2, 3, 4, 5, 6, 11, 17, 18, 20, 131};
    static const std::initializer_list<int> dates = {7, 133, 134, 135};
    static const std::initializer_list<int> texts = {129, 130, 200};
    const auto in = [&](std::initializer_list<int> codes) {
        return std::find(codes.begin(), codes.end(), c.DataType) != codes.end();
    };
    if (in(numbers)) return QStringLiteral("0");
    if (in(texts)) return QStringLiteral("'*'");
    if (in(dates)) {
        if (dialect == dlAccess) return QStringLiteral("NOW()");
        if (dialect == dlSqlite)
            return QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
        return QStringLiteral("GETDATE()");
    }
    if (c.DataType == OleDbType::Guid && dialect != dlAccess) return QStringLiteral("NEWID()");
    return QString();
}

// ---- Readers ----------------------------------------------------------------------------------

namespace {
// Leaves the rows of one table visible, in the order the comparison reads them.
void selectTable(TDataSet& d, const char* field, const QString& table, const char* sort) {
    const QString name = QLatin1String(field);
    // The filter stays on the dataset after this call, so the lambda holds its own copies of both
    // texts. Names are compared exactly, case included; the next reader replaces filter and order.
    d.setFilter(
        [name, table](const TDataSet& row) { return row.fieldByName(name).asString() == table; });
    d.setSort(QLatin1String(sort));
}
} // namespace

TAInfoTable ReadTables(TDataSet& tables) {
    TAInfoTable result;
    tables.clearFilter();
    for (tables.first(); !tables.eof(); tables.next()) {
        if (tables.fieldByName(QStringLiteral("TABLE_TYPE"))
                .asString()
                .trimmed()
                .compare(QLatin1String("TABLE"), Qt::CaseInsensitive) != 0)
            continue;
        result.push_back({tables.fieldByName(QStringLiteral("TABLE_NAME")).asString(), 1});
    }
    return result;
}

TAInfoColumn ReadColumns(TDataSet& d, const QString& table) {
    selectTable(d, "TABLE_NAME", table, "TABLE_NAME;ORDINAL_POSITION");
    const bool collations = d.hasField(QStringLiteral("COLLATION_NAME"));
    TAInfoColumn result;
    for (d.first(); !d.eof(); d.next()) {
        TInfoColumn c;
        c.TableName = d[QStringLiteral("TABLE_NAME")].asString();
        c.FieldName = d[QStringLiteral("COLUMN_NAME")].asString();
        c.Required = !d[QStringLiteral("IS_NULLABLE")].asBoolean();
        c.Default = d[QStringLiteral("COLUMN_DEFAULT")].asString();
        c.DataType = d[QStringLiteral("DATA_TYPE")].asInteger();
        // Read as 64 bits and bounded before the cast, so a length beyond int can't overflow. -1
        // becomes 0, and anything above LongTextLength becomes LongTextLength.
        c.MaxLength = int(qBound<qint64>(0, d[QStringLiteral("CHARACTER_MAXIMUM_LENGTH")].asInt64(),
                                         qint64(LongTextLength)));
        c.Precision = quint8(d[QStringLiteral("NUMERIC_PRECISION")].asInteger());
        c.Scale = quint8(d[QStringLiteral("NUMERIC_SCALE")].asInteger());
        c.ColumnFlags = d[QStringLiteral("COLUMN_FLAGS")].asInteger();
        if (collations) c.Collation = d[QStringLiteral("COLLATION_NAME")].asString();
        result.push_back(c);
    }
    return result;
}

namespace {
// Consecutive rows of one name make one record; a row at ordinal 1 or less after the first
// starts another.
template <class Record, class Start, class Extend>
std::vector<Record> grouped(TDataSet& d, const char* nameField, const char* ordinalField,
                            Start start, Extend extend) {
    std::vector<Record> result;
    QString last;
    for (d.first(); !d.eof(); d.next()) {
        const QString name = d[QLatin1String(nameField)].asString();
        // Needs the rows sorted by name and then ordinal. (IX_A, 1), (IX_A, 2), (IX_B, 1) give two
        // records, the first extended once. The test for an empty result covers a first row
        // without a name, which would equal the initial value of last and have no record to
        // extend.
        if (result.empty() || name != last || d[QLatin1String(ordinalField)].asInteger() <= 1)
            result.push_back(start(d));
        else
            extend(result.back(), d);
        last = name;
    }
    return result;
}
} // namespace

// Primary keys sort first, so the key leads the result. The columns of an index are joined by
// semicolons in ordinal order, for example "A;B", and this text is what the comparison matches
// indexes by.
TAInfoIndex ReadIndexes(TDataSet& d, const QString& table) {
    selectTable(d, "TABLE_NAME", table, "TABLE_NAME;PRIMARY_KEY DESC;INDEX_NAME;ORDINAL_POSITION");
    const bool implicit = d.hasField(QStringLiteral("INDEX_IMPLICIT"));
    return grouped<TInfoIndex>(
        d, "INDEX_NAME", "ORDINAL_POSITION",
        [implicit](const TDataSet& row) {
            TInfoIndex i;
            i.TableName = row[QStringLiteral("TABLE_NAME")].asString();
            i.Name = row[QStringLiteral("INDEX_NAME")].asString();
            i.FieldNames = row[QStringLiteral("COLUMN_NAME")].asString();
            i.PrimaryKey = row[QStringLiteral("PRIMARY_KEY")].asBoolean();
            i.Unique = row[QStringLiteral("UNIQUE")].asBoolean();
            i.Implicit = implicit && row[QStringLiteral("INDEX_IMPLICIT")].asBoolean();
            return i;
        },
        [](TInfoIndex& i, const TDataSet& row) {
            i.FieldNames += QLatin1Char(';') + row[QStringLiteral("COLUMN_NAME")].asString();
        });
}

TAInfoRelationship ReadRelationships(TDataSet& d, const QString& table) {
    // By name too: the columns of two keys of one table must not interleave.
    selectTable(d, "FK_TABLE_NAME", table, "FK_TABLE_NAME;FK_NAME;ORDINAL");
    return grouped<TInfoRelationship>(
        d, "FK_NAME", "ORDINAL",
        [](const TDataSet& row) {
            TInfoRelationship r;
            r.TableName = row[QStringLiteral("FK_TABLE_NAME")].asString();
            r.Name = row[QStringLiteral("FK_NAME")].asString();
            r.FieldNames = row[QStringLiteral("FK_COLUMN_NAME")].asString();
            r.PK_TableName = row[QStringLiteral("PK_TABLE_NAME")].asString();
            r.PK_FieldNames = row[QStringLiteral("PK_COLUMN_NAME")].asString();
            return r;
        },
        [](TInfoRelationship& r, const TDataSet& row) {
            // Both lists grow together, so the nth name of one refers to the nth of the other. The
            // REFERENCES clause depends on that pairing.
            r.FieldNames += QLatin1Char(';') + row[QStringLiteral("FK_COLUMN_NAME")].asString();
            r.PK_FieldNames += QLatin1Char(';') + row[QStringLiteral("PK_COLUMN_NAME")].asString();
        });
}

// ---- Live structure
// ------------------------------------------------------------------------------

TLiveSchema::TLiveSchema(TConnection& connection)
    : m_connection(connection), m_dialect(connection.dialect()) {
    if (m_dialect != dlSqlServer && m_dialect != dlSqlite)
        RaiseSorry(QStringLiteral("a sincronização de estruturas não está disponível para este "
                                  "banco de dados."));
}

void TLiveSchema::tables(TDataSet& out) {
    prepare(out, SyncSchemaFile::Tables);
    // The underscore is a wildcard in LIKE, so it is escaped: names beginning with sqlite_ are the
    // engine's own and stay out, but a table called sqliteX stays in. On SQL Server, is_ms_shipped
    // does the same for system objects.
    const QString statement =
        m_dialect == dlSqlite
            ? QStringLiteral("SELECT name, upper(type) FROM sqlite_master\n"
                             "WHERE (type IN ('table', 'view')) AND (name NOT LIKE 'sqlite!_%' "
                             "ESCAPE '!')\nORDER BY name")
            : QStringLiteral("SELECT O.name, CASE O.type WHEN 'U' THEN 'TABLE' ELSE 'VIEW' END\n"
                             "FROM sys.objects O\n"
                             "WHERE (O.type IN ('U', 'V')) AND (O.is_ms_shipped = 0)\n"
                             "ORDER BY O.name");
    TOneOffQuery q(m_connection, statement);
    for (q->first(); !q->eof(); q->next())
        out.appendRow({q->field(0).asString(), q->field(1).asString()});
    out.setActive(true);
}

// Both engines end in the same rows: SetColumnType turns the engine's type name into a code and
// columnFlags derives the flags. The name given by the caller is stored as TABLE_NAME, so
// ReadColumns with that same name finds the rows even where SQLite spells the table in another
// case.
void TLiveSchema::columns(const QString& table, TDataSet& out) {
    prepare(out, SyncSchemaFile::Columns,
            {{QStringLiteral("COLLATION_NAME"), TFieldType::String, 0}});
    if (m_dialect == dlSqlite) {
        const QString sql =
            LookupValue(m_connection, QStringLiteral("sqlite_master"), QString(), QString(),
                        QStringLiteral("(type = 'table') AND (name = ") + QuoteText(table) +
                            QStringLiteral(" COLLATE NOCASE)"),
                        QStringLiteral("sql"), QVariant())
                .toString();
        TOneOffQuery q(m_connection,
                       QStringLiteral("SELECT cid, name, type, \"notnull\", dflt_value, pk\n"
                                      "FROM pragma_table_xinfo(:Tabela)\n"
                                      "WHERE hidden = 0\nORDER BY cid"),
                       table);
        sqlite3* h = m_connection.sqliteHandle();
        // pk holds the column's position in the key, from 1, or 0 outside it. Counting comes first
        // because only a key of a single column can be the identity, and that isn't known until
        // all rows are seen.
        int keyColumns = 0;
        for (q->first(); !q->eof(); q->next())
            if (q->field(5).asInteger() > 0) ++keyColumns;
        for (q->first(); !q->eof(); q->next()) {
            TInfoColumn c;
            c.TableName = table;
            c.FieldName = q->field(1).asString();
            SetColumnType(c, q->field(2).asString());
            c.Required = q->field(3).asInteger() != 0;
            c.Default = q->field(4).asString();
            if (h) {
                const char* collation = nullptr;
                if (sqlite3_table_column_metadata(
                        h, "main", table.toUtf8().constData(), c.FieldName.toUtf8().constData(),
                        nullptr, &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
                    collation && qstricmp(collation, "BINARY") != 0)
                    c.Collation = QString::fromUtf8(collation);
            }
            // The row id numbered by the table itself without reuse is its identity.
            const bool identity = keyColumns == 1 && q->field(5).asInteger() == 1 &&
                                  c.DataType == OleDbType::Integer &&
                                  sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
            c.ColumnFlags = columnFlags(c, identity);
            appendColumn(out, c, q->field(0).asInteger() + 1);
        }
    } else {
        TOneOffQuery q(m_connection,
                       QStringLiteral("SELECT C.name, C.column_id, C.is_nullable, "
                                      "TYPE_NAME(C.system_type_id) AS type_name,\n"
                                      "  C.max_length, C.precision, C.scale, C.is_identity,\n"
                                      "  OBJECT_DEFINITION(C.default_object_id) AS column_default\n"
                                      "FROM sys.columns C\n"
                                      "WHERE C.object_id = OBJECT_ID(QUOTENAME(:Tabela))\n"
                                      "ORDER BY C.column_id"),
                       table);
        for (q->first(); !q->eof(); q->next()) {
            TInfoColumn c;
            c.TableName = table;
            c.FieldName = q->field(0).asString();
            QString type = q->field(3).asString().toLower();
            // SetColumnType reads names beginning with TIME as dates, but this type is a binary
            // row version; the other name leads it to the binary code.
            if (type == QLatin1String("timestamp")) type = QStringLiteral("rowversion");
            // Lengths in characters (the server counts bytes; -1: no limit).
            const int bytes = q->field(4).asInteger();
            int length = 0;
            if (type.contains(QLatin1String("char")))
                length = bytes < 0 ? -1 : (type.startsWith(QLatin1Char('n')) ? bytes / 2 : bytes);
            SetColumnType(c, type, length, q->field(5).asInteger(), q->field(6).asInteger());
            c.Required = !q->field(2).asBoolean();
            c.Default = q->field(8).asString();
            c.ColumnFlags = columnFlags(c, q->field(7).asBoolean());
            appendColumn(out, c, q->field(1).asInteger());
        }
    }
    out.setActive(true);
}

// Gives one row per index column. INDEX_IMPLICIT marks what SQLite made for a PRIMARY KEY or
// UNIQUE in the table's definition; IndexStatements leaves those in place, because the engine
// refuses to drop them on their own.
void TLiveSchema::indexes(const QString& table, TDataSet& out) {
    prepare(out, SyncSchemaFile::Indexes,
            {{QStringLiteral("INDEX_IMPLICIT"), TFieldType::Boolean, 0}});
    if (m_dialect == dlSqlite) {
        TOneOffQuery q(m_connection,
                       QStringLiteral("SELECT L.name, L.\"unique\", L.origin, I.seqno, I.name\n"
                                      "FROM pragma_index_list(:Tabela) L\n"
                                      "JOIN pragma_index_info(L.name) I\n"
                                      "ORDER BY L.name, I.seqno"),
                       table);
        QStringList skipped; // indexes on expressions: nothing here can describe them
        // A separate pass, because an expression may come after named columns: the whole index has
        // to be known as unfit before its first row is written. An index left out here is neither
        // matched nor dropped later.
        for (q->first(); !q->eof(); q->next())
            if (q->field(4).isNull()) skipped << q->field(0).asString();
        bool key = false;
        for (q->first(); !q->eof(); q->next()) {
            const QString name = q->field(0).asString();
            if (skipped.contains(name)) continue;
            const QString origin = q->field(2).asString();
            const bool primary = origin == QLatin1String("pk");
            key = key || primary;
            out.appendRow({table, primary ? QStringLiteral("PK_") + table : name,
                           q->field(3).asInteger() + 1, primary, q->field(1).asInteger() != 0,
                           q->field(4).asString(), origin != QLatin1String("c")});
        }
        if (!key) {
            // A key on the row id has no index of its own.
            TOneOffQuery pk(m_connection,
                            QStringLiteral("SELECT name, pk FROM pragma_table_info(:Tabela)\n"
                                           "WHERE pk > 0\nORDER BY pk"),
                            table);
            for (pk->first(); !pk->eof(); pk->next())
                out.appendRow({table, QStringLiteral("PK_") + table, pk->field(1).asInteger(), true,
                               true, pk->field(0).asString(), true});
        }
    } else {
        // key_ordinal is 0 for columns that are merely included, so just the key columns take part
        // in the comparison. Hypothetical indexes, which hold no data, are left out.
        TOneOffQuery q(
            m_connection,
            QStringLiteral(
                "SELECT I.name, IC.key_ordinal, I.is_primary_key, I.is_unique, C.name\n"
                "FROM sys.indexes I\n"
                "JOIN sys.index_columns IC ON (IC.object_id = I.object_id) AND (IC.index_id = "
                "I.index_id)\n"
                "JOIN sys.columns C ON (C.object_id = IC.object_id) AND (C.column_id = "
                "IC.column_id)\n"
                "WHERE (I.object_id = OBJECT_ID(QUOTENAME(:Tabela))) AND (IC.key_ordinal > 0) AND "
                "(I.is_hypothetical = 0)\n"
                "ORDER BY I.is_primary_key DESC, I.name, IC.key_ordinal"),
            table);
        for (q->first(); !q->eof(); q->next())
            out.appendRow({table, q->field(0).asString(), q->field(1).asInteger(),
                           q->field(2).asBoolean(), q->field(3).asBoolean(), q->field(4).asString(),
                           false});
    }
    out.setActive(true);
}

void TLiveSchema::foreignKeys(const QString& table, TDataSet& out) {
    prepare(out, SyncSchemaFile::ForeignKeys);
    if (m_dialect == dlSqlite) {
        TOneOffQuery q(m_connection,
                       QStringLiteral("SELECT id, seq, \"table\", \"from\", \"to\"\n"
                                      "FROM pragma_foreign_key_list(:Tabela)\n"
                                      "ORDER BY id, seq"),
                       table);
        // The engine keeps no names of foreign keys: each is named by the tables it joins.
        QHash<int, QString> names;
        QStringList used;
        for (q->first(); !q->eof(); q->next()) {
            const int id = q->field(0).asInteger();
            if (names.contains(id)) continue;
            // The first key from Itens to Pedidos is FK_Itens_Pedidos and the second
            // FK_Itens_Pedidos2. A name is given once per id, so the columns of a composite key
            // share theirs and ReadRelationships joins them in one record.
            const QString base =
                QStringLiteral("FK_") + table + QLatin1Char('_') + q->field(2).asString();
            QString name = base;
            for (int n = 2; used.contains(name, Qt::CaseInsensitive); ++n)
                name = base + QString::number(n);
            used << name;
            names.insert(id, name);
        }
        for (q->first(); !q->eof(); q->next()) {
            const QString referenced = q->field(2).asString();
            QString to = q->field(4).asString();
            if (q->field(4).isNull()) {
                // A reference to the key of the other table.
                TOneOffQuery key(m_connection,
                                 QStringLiteral("SELECT name FROM pragma_table_info(:Tabela) "
                                                "WHERE pk = :Posicao"),
                                 QVariantList{referenced, q->field(1).asInteger() + 1});
                // The referenced column is found by its place in the key: seq 0 asks for pk 1.
                // Without such a key the name is empty.
                to = key.empty() ? QString() : key->field(0).asString();
            }
            out.appendRow({table, names.value(q->field(0).asInteger()), q->field(1).asInteger() + 1,
                           q->field(3).asString(), referenced, to});
        }
    } else {
        TOneOffQuery q(
            m_connection,
            QStringLiteral(
                "SELECT FK.name, FKC.constraint_column_id, PC.name, "
                "OBJECT_NAME(FK.referenced_object_id), RC.name\n"
                "FROM sys.foreign_keys FK\n"
                "JOIN sys.foreign_key_columns FKC ON FKC.constraint_object_id = FK.object_id\n"
                "JOIN sys.columns PC ON (PC.object_id = FKC.parent_object_id) AND (PC.column_id = "
                "FKC.parent_column_id)\n"
                "JOIN sys.columns RC ON (RC.object_id = FKC.referenced_object_id) AND "
                "(RC.column_id = FKC.referenced_column_id)\n"
                "WHERE FK.parent_object_id = OBJECT_ID(QUOTENAME(:Tabela))\n"
                "ORDER BY FK.name, FKC.constraint_column_id"),
            table);
        for (q->first(); !q->eof(); q->next())
            out.appendRow({table, q->field(0).asString(), q->field(1).asInteger(),
                           q->field(2).asString(), q->field(3).asString(), q->field(4).asString()});
    }
    out.setActive(true);
}

// SQLite keeps tables, indexes, views and triggers in one list, so any of them makes a name count
// as taken. On SQL Server OBJECT_ID finds tables and constraints but no plain indexes, which is
// why IndexStatements also looks at the live index names.
bool TLiveSchema::objectExists(const QString& name) {
    if (m_dialect == dlSqlite)
        return !LookupValue(m_connection, QStringLiteral("sqlite_master"), QString(), QString(),
                            QStringLiteral("name = ") + QuoteText(name) +
                                QStringLiteral(" COLLATE NOCASE"),
                            QStringLiteral("1"), QVariant())
                    .isNull();
    return !LookupValue(m_connection, QString(), QString(), QString(), QString(),
                        QStringLiteral("OBJECT_ID(QUOTENAME(:Nome))"), name)
                .isNull();
}

// ---- Failure report ----------------------------------------------------------------------------

QStringList WrapText(const QString& text, int width) {
    // Breaks at spaces and keeps the text's own line ends; an empty line stays an empty line. Runs
    // of spaces shrink to one. width must be at least 1, or the cutting of a long word would not
    // end.
    QStringList lines;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), '\n');
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            QString w = word;
            // A word longer than the width is cut in pieces. With width 5, "ab abcdefg" gives
            // "ab", "abcde" and "fg": the waiting line goes out first, and the rest of the word
            // begins the next one.
            while (w.size() > width) {
                if (!line.isEmpty()) lines << line;
                line.clear();
                lines << w.left(width);
                w = w.mid(width);
            }
            if (line.isEmpty())
                line = w;
            else if (line.size() + 1 + w.size() <= width)
                line += QLatin1Char(' ') + w;
            else {
                lines << line;
                line = w;
            }
        }
        lines << line;
    }
    return lines;
}

void TFailureReport::addStatement(const QString& title, const QString& statement,
                                  const QString& error) {
    m_lines << QString(80, QLatin1Char('-')) << title << QStringLiteral("COMANDO:") << QString();
    m_lines << QString(statement).replace(QLatin1String("\r\n"), QLatin1String("\n")).split('\n');
    m_lines << QString() << QStringLiteral("ERRO:") << QString() << WrapText(error);
}

void TFailureReport::addError(const QString& title, const QString& error) {
    m_lines << QString(80, QLatin1Char('-')) << title << WrapText(error);
}

QStringList TFailureReport::lines() const {
    if (m_lines.isEmpty()) return {};
    return QStringList{Heading} + m_lines;
}

// ---- Synchronisation
// ------------------------------------------------------------------------------

QStringList ScriptBatches(const QString& script) {
    // GO is a separator of client tools and not SQL, so the server must not see it. The lines "A",
    // "GO", a blank one, "GO", "B" give two batches, A and B. The last close() takes the text
    // after the final GO; blank lines inside a kept batch remain.
    QString text = script;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), '\n');
    QStringList batches;
    QStringList current;
    const auto close = [&] {
        const QString batch = current.join(QLatin1Char('\n'));
        if (!batch.trimmed().isEmpty()) batches << batch;
        current.clear();
    };
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            close();
        else
            current << line;
    }
    close();
    return batches;
}

TDataBaseCompare::TDataBaseCompare(TConnection& connection, int fileDialect, TFailureReport& report)
    : m_connection(connection), m_live(connection), m_fileDialect(fileDialect), m_report(report) {}

// Runs one statement and turns an EError into a report entry and false, so that callers can go on
// or skip what depends on it. EAbort is passed on and stops the work. The statement is recorded
// before it runs, so m_executed holds the failed ones too.
bool TDataBaseCompare::run(const QString& title, const QString& statement, bool reportStatement) {
    m_executed << statement;
    try {
        ExecuteSQL(m_connection, statement, 0, false);
        return true;
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        if (reportStatement)
            m_report.addStatement(title, statement, e.message());
        else
            m_report.addError(title, e.message());
        return false;
    }
}

bool TDataBaseCompare::sameName(const QString& a, const QString& b) const {
    return a.compare(b, m_live.dialect() == dlSqlite ? Qt::CaseInsensitive : Qt::CaseSensitive) ==
           0;
}

QString TDataBaseCompare::uniqueName(const QString& base,
                                     const std::function<bool(const QString&)>& taken) {
    QString name = base;
    for (int n = 2; taken(name) || m_live.objectExists(name); ++n)
        name = base + QString::number(n);
    return name;
}

// Columns come before indexes, since an index of the file may cover a column that is only now
// added. The live tables are read again on each call, so a table made by an earlier call is seen.
// A table without columns in the file is left alone.
void TDataBaseCompare::SyncTable(const QString& table, TDataSet& fileIndexes,
                                 TDataSet& fileColumns) {
    const TAInfoColumn columns = ReadColumns(fileColumns, table);
    if (columns.empty()) return;
    const TAInfoIndex indexes = ReadIndexes(fileIndexes, table);
    TDataSet live;
    m_live.tables(live);
    bool exists = false;
    for (const TInfoTable& t : ReadTables(live))
        exists = exists || sameName(t.TableName, table);
    if (!exists) {
        createTable(table, columns, indexes);
    } else {
        TDataSet liveColumns;
        m_live.columns(table, liveColumns);
        const TAInfoColumn current = ReadColumns(liveColumns, table);
        if (liveDialect() == dlSqlite)
            syncColumnsSqlite(table, columns, current, indexes);
        else
            syncColumnsServer(table, columns, current);
    }
    syncIndexes(table, indexes);
}

// Writes the columns with their defaults in place. On SQL Server the key is not part of the
// statement: syncIndexes, which SyncTable calls next, finds it missing and adds it.
void TDataBaseCompare::createTable(const QString& table, const TAInfoColumn& columns,
                                   const TAInfoIndex& fileIndexes) {
    const int d = liveDialect();
    const TInfoIndex* key = nullptr;
    for (const TInfoIndex& i : fileIndexes)
        if (i.PrimaryKey && !key) key = &i;
    QStringList definitions;
    bool keyInline = false;
    for (const TInfoColumn& c : columns) {
        QString definition = ColumnDefinition(d, forceDefault(), c, true, true);
        // The embedded database numbers an identity column as the table's row id.
        if (d == dlSqlite && key && key->FieldNames == c.FieldName &&
            c.DataType == OleDbType::Integer && c.ColumnFlags == IdentityColumnFlags) {
            // Comparing the whole field list with one name holds just for a key of a single
            // column. SQLite accepts AUTOINCREMENT nowhere but in the column's own definition, so
            // keyInline keeps the table constraint below from declaring the key twice.
            definition += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            keyInline = true;
        }
        definitions << definition;
    }
    // The embedded database takes its key only with the table.
    if (d == dlSqlite && key && !keyInline)
        definitions << QStringLiteral("CONSTRAINT ") + QuoteName(d, QStringLiteral("PK_") + table) +
                           QStringLiteral(" PRIMARY KEY (") + joinQuoted(d, key->FieldNames) +
                           QLatin1Char(')');
    run(table,
        QStringLiteral("CREATE TABLE ") + QuoteName(d, table) + QStringLiteral("\n(\n") +
            definitions.join(QStringLiteral(", ")) + QStringLiteral("\n)"),
        false);
}

namespace {

// The pointer is into the list passed, so that list must outlive its use. Null means no such
// column; a semicolon list such as "A;B" finds nothing, which syncColumnsSqlite uses to recognise
// a composite key.
const TInfoColumn* findColumn(const TAInfoColumn& columns, const QString& name, bool anyCase) {
    for (const TInfoColumn& c : columns)
        if (c.FieldName.compare(name, anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0)
            return &c;
    return nullptr;
}

// Compares the nullability, the type family and the length, not the default, the precision or the
// collation. A live length of 50 against 80 in the file differs, 80 against 50 does not. For a
// boolean column the nullability alone is no difference.
bool columnDiffers(int dialect, const TInfoColumn& file, const TInfoColumn& live) {
    if (file.Required != live.Required &&
        TypeFamily(live.DataType, dialect) != TTypeFamily::Boolean)
        return true;
    if (!SameType(dialect, file.DataType, live.DataType)) return true;
    return live.MaxLength > 0 && file.MaxLength > live.MaxLength;
}

// The file's column as it is applied: never shorter than the live one of the same type.
TInfoColumn widened(int dialect, const TInfoColumn& file, const TInfoColumn& live) {
    // With 40 in the file and 60 in the table the target takes 60, so a change made for another
    // reason, such as NOT NULL, cuts no stored text.
    TInfoColumn target = file;
    if (SameType(dialect, file.DataType, live.DataType) && live.MaxLength > file.MaxLength)
        target.MaxLength = live.MaxLength;
    return target;
}

} // namespace

// Plans the first of two steps for one column and runs nothing. An empty statement means that the
// column needs no change; notNullFollows tells the caller to run ServerNotNullStatements after
// this one has succeeded.
TServerColumnChange ServerColumnChange(const QString& table, const TInfoColumn& file,
                                       const TInfoColumn* live, bool forceDefault) {
    const int d = dlSqlServer;
    const QString t = QuoteName(d, table);
    TServerColumnChange change;
    change.target = file;
    if (!live) {
        // A new column is nullable first; its default comes with it.
        change.statement = QStringLiteral("ALTER TABLE ") + t + QStringLiteral("\nADD ") +
                           ColumnDefinition(d, forceDefault, file, false, false) +
                           QStringLiteral(" NULL");
        // For a plain integer column Quantidade of Itens with the default ((0)), not forced, the
        // text is ALTER TABLE [Itens] ADD [Quantidade] INTEGER NULL CONSTRAINT
        // [DF_Itens_Quantidade] DEFAULT 0. The default is named here so that the second step finds
        // it.
        const QString def = CarriedDefault(forceDefault, file.Default);
        if (!def.isEmpty())
            change.statement +=
                QStringLiteral(" CONSTRAINT ") +
                QuoteName(d, QStringLiteral("DF_") + table + QLatin1Char('_') + file.FieldName) +
                QStringLiteral(" DEFAULT ") + def;
        change.notNullFollows = file.Required;
    } else if (columnDiffers(d, file, *live)) {
        change.target = widened(d, file, *live);
        // ALTER COLUMN without NULL or NOT NULL makes the column nullable: always say it.
        const bool stayRequired = file.Required && live->Required;
        change.statement = QStringLiteral("ALTER TABLE ") + t + QStringLiteral("\nALTER COLUMN\n") +
                           ColumnDefinition(d, forceDefault, change.target, false, false) +
                           (stayRequired ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
        // A column that becomes required was written as NULL above, because its nulls have yet to
        // be filled; the second step makes it NOT NULL.
        change.notNullFollows = file.Required && !live->Required;
    }
    return change;
}

// The order is essential: the server refuses NOT NULL while a null remains, so the UPDATE comes
// first. Where NullFillValue has nothing, just the ALTER is given, and it succeeds only if there
// are no nulls. column should be the widened target of the first step, or the ALTER could shorten
// it again.
QStringList ServerNotNullStatements(const QString& table, const TInfoColumn& column,
                                    bool forceDefault,
                                    const std::function<bool(const QString&)>& objectExists) {
    const int d = dlSqlServer;
    const QString t = QuoteName(d, table);
    const QString name = QuoteName(d, column.FieldName);
    QStringList statements;
    const QString fill = NullFillValue(d, column);
    if (!fill.isEmpty())
        statements << QStringLiteral("UPDATE ") + t + QStringLiteral(" SET\n") + name +
                          QStringLiteral(" = ") + fill + QStringLiteral("\nWHERE ") + name +
                          QStringLiteral(" IS NULL");
    statements << QStringLiteral("ALTER TABLE ") + t + QStringLiteral("\nALTER COLUMN\n") +
                      ColumnDefinition(d, forceDefault, column, false, true, objectExists);
    return statements;
}

// Walks the file's columns, so a column that only the live table has is neither changed nor
// dropped. When the first step fails the second is skipped, since it builds on the column that
// step makes or alters.
void TDataBaseCompare::syncColumnsServer(const QString& table, const TAInfoColumn& fileColumns,
                                         const TAInfoColumn& liveColumns) {
    const auto exists = [this](const QString& name) { return m_live.objectExists(name); };
    for (const TInfoColumn& file : fileColumns) {
        const TServerColumnChange change = ServerColumnChange(
            table, file, findColumn(liveColumns, file.FieldName, false), forceDefault());
        if (change.statement.isEmpty() || !run(table, change.statement, false) ||
            !change.notNullFollows)
            continue;
        // Asked after the first statement ran: the new column's default exists by now.
        for (const QString& statement :
             ServerNotNullStatements(table, change.target, forceDefault(), exists))
            run(table, statement, false);
    }
}

void TDataBaseCompare::syncColumnsSqlite(const QString& table, const TAInfoColumn& fileColumns,
                                         const TAInfoColumn& liveColumns,
                                         const TAInfoIndex& fileIndexes) {
    // SQLite can't alter the type of a column in place. The loop therefore gathers new columns in
    // added and changed ones in rebuild, and just at the end is it decided whether plain ALTER
    // TABLE statements are enough.
    const int d = dlSqlite;
    TSqliteTableRebuild rebuild(m_connection, table);
    // New columns, in the file's order: what ALTER TABLE ADD COLUMN can do, or the rebuild.
    struct NewColumn {
        QString name, definition, fill;
        bool simple;
    };
    std::vector<NewColumn> added;
    bool rebuilt = false;
    for (const TInfoColumn& file : fileColumns) {
        const TInfoColumn* live = findColumn(liveColumns, file.FieldName, true);
        const QString def = sqliteDefault(CarriedDefault(forceDefault(), file.Default));
        if (!live) {
            // ALTER TABLE takes a constant default only, and NOT NULL only with one.
            const bool simple = def.isEmpty() ? !file.Required : constantDefault(def);
            // A nullable column without a default is simple, and so is NOT NULL with DEFAULT 0;
            // NOT NULL without a default, or a default of (datetime('now')), is not. A fill is
            // given just where the column is required and no default can supply the value for the
            // existing rows.
            added.push_back({file.FieldName, ColumnDefinition(d, forceDefault(), file, true, true),
                             file.Required && def.isEmpty() ? NullFillValue(d, file) : QString(),
                             simple});
            rebuilt = rebuilt || !simple;
        } else if (columnDiffers(d, file, *live)) {
            const TInfoColumn target = widened(d, file, *live);
            // columnDiffers ignores the nullability of booleans, so a boolean that comes here for
            // another reason keeps the one it has.
            const bool boolean = TypeFamily(live->DataType, d) == TTypeFamily::Boolean;
            const bool required = boolean ? live->Required : file.Required;
            const bool becomesRequired = required && !live->Required;
            // Retyped or widened; otherwise the type stays as declared.
            const bool retyped = !SameType(d, file.DataType, live->DataType) ||
                                 (live->MaxLength > 0 && file.MaxLength > live->MaxLength);
            rebuilt = true;
            rebuild.changeColumn(file.FieldName, retyped ? ColumnType(d, target) : QString(),
                                 required, becomesRequired ? NullFillValue(d, target) : QString(),
                                 becomesRequired ? def : QString());
        }
    }
    const TInfoIndex* fileKey = nullptr;
    for (const TInfoIndex& i : fileIndexes)
        if (i.PrimaryKey && !fileKey) fileKey = &i;
    // The key is handled here and not in syncIndexes because SQLite changes it only with the
    // table. When the file has no key the live one stays.
    if (fileKey) {
        TDataSet liveIndexes;
        m_live.indexes(table, liveIndexes);
        QString liveKey;
        for (const TInfoIndex& i : ReadIndexes(liveIndexes, table))
            if (i.PrimaryKey) liveKey = i.FieldNames;
        if (liveKey.compare(fileKey->FieldNames, Qt::CaseInsensitive) != 0) {
            const TInfoColumn* only = findColumn(fileColumns, fileKey->FieldNames, true);
            rebuild.setPrimaryKey(fileKey->FieldNames.split(QLatin1Char(';')),
                                  QStringLiteral("PK_") + table,
                                  only && only->DataType == OleDbType::Integer &&
                                      only->ColumnFlags == IdentityColumnFlags);
        }
    }
    // A changed key fills the rebuild without setting rebuilt, hence both tests. On the simple way
    // each column is a statement of its own, so one failure doesn't keep the others from being
    // added.
    if (!rebuilt && rebuild.empty()) {
        for (const NewColumn& c : added)
            run(table,
                QStringLiteral("ALTER TABLE ") + QuoteName(d, table) +
                    QStringLiteral(" ADD COLUMN ") + c.definition,
                false);
        return;
    }
    // One rebuild makes every change of the table.
    for (const NewColumn& c : added)
        rebuild.addColumn(c.name, c.definition, c.fill);
    try {
        rebuild.run();
        m_executed << rebuild.statements();
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        m_executed << rebuild.statements();
        m_report.addError(table, e.message());
    }
}

// Plans the index changes without running them. An index is matched by its list of columns, in
// order; its name and uniqueness play no part, so a live index over the same columns is kept as it
// is. live is a copy that follows the plan: what is to be dropped is taken out and what is to be
// made is put in, so later tests see the result of earlier decisions.
TIndexStatements IndexStatements(int dialect, const QString& table, const TAInfoIndex& fileIndexes,
                                 TAInfoIndex live,
                                 const std::function<bool(const QString&)>& objectExists) {
    const Qt::CaseSensitivity cs = dialect == dlSqlite ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString t = QuoteName(dialect, table);
    const auto sameFields = [cs](const TInfoIndex& a, const TInfoIndex& b) {
        return a.FieldNames.compare(b.FieldNames, cs) == 0;
    };
    const auto present = [&](const TInfoIndex& f) {
        return std::any_of(live.begin(), live.end(),
                           [&](const TInfoIndex& l) { return sameFields(f, l); });
    };
    const TInfoIndex* fileKey = nullptr;
    for (const TInfoIndex& f : fileIndexes)
        if (f.PrimaryKey && !fileKey) fileKey = &f;
    const bool fileKeyMissing = fileKey && !present(*fileKey);
    TIndexStatements plan;
    for (auto it = live.begin(); it != live.end();) {
        const bool inFile = std::any_of(fileIndexes.begin(), fileIndexes.end(),
                                        [&](const TInfoIndex& f) { return sameFields(f, *it); });
        // The embedded database's key and the indexes of its table's definition go only with
        // the table.
        if (inFile || it->Implicit || (dialect == dlSqlite && it->PrimaryKey)) {
            ++it;
            continue;
        }
        const QString drop =
            it->PrimaryKey ? QStringLiteral("ALTER TABLE ") + t +
                                 QStringLiteral("\nDROP CONSTRAINT ") + QuoteName(dialect, it->Name)
                           : QStringLiteral("DROP INDEX ") + QuoteName(dialect, it->Name) +
                                 (dialect == dlSqlite ? QString() : QStringLiteral(" ON ") + t);
        // A key that gets a successor is kept apart, so that syncIndexes can replace it in one
        // transaction. A key without one is dropped like an index.
        if (it->PrimaryKey && fileKeyMissing)
            plan.keyDrop = drop;
        else
            plan.drops << drop;
        it = live.erase(it);
    }
    for (const TInfoIndex& f : fileIndexes) {
        // The embedded database's key comes with the table's rebuild.
        if (present(f) || (f.PrimaryKey && dialect == dlSqlite)) continue;
        const QString base = f.PrimaryKey
                                 ? QStringLiteral("PK_") + table
                                 : QStringLiteral("IX_") + table + QLatin1Char('_') +
                                       QString(f.FieldNames).replace(QLatin1Char(';'), '_');
        // The columns PedidoID;Linha of Itens give IX_Itens_PedidoID_Linha. The database is asked
        // before the drops have run, so a key constraint that is about to go still holds its name:
        // replacing PK_Itens on SQL Server gives PK_Itens2.
        QString name = base;
        for (int n = 2;
             std::any_of(live.begin(), live.end(),
                         [&](const TInfoIndex& l) { return l.Name.compare(name, cs) == 0; }) ||
             (objectExists && objectExists(name));
             ++n)
            name = base + QString::number(n);
        const QString columns = joinQuoted(dialect, f.FieldNames);
        if (f.PrimaryKey)
            plan.keyAdd = QStringLiteral("ALTER TABLE ") + t + QStringLiteral("\nADD CONSTRAINT ") +
                          QuoteName(dialect, name) + QStringLiteral(" PRIMARY KEY CLUSTERED(") +
                          columns + QLatin1Char(')');
        else
            plan.creates << QStringLiteral("CREATE ") +
                                (f.Unique ? QStringLiteral("UNIQUE ") : QString()) +
                                QStringLiteral("INDEX ") + QuoteName(dialect, name) +
                                QStringLiteral("\nON ") + t + QStringLiteral(" (") + columns +
                                QLatin1Char(')');
        TInfoIndex added = f;
        added.Name = name;
        live.push_back(added);
    }
    return plan;
}

void TDataBaseCompare::syncIndexes(const QString& table, const TAInfoIndex& fileIndexes) {
    // The live indexes are read after the columns were synchronised, so a key set by a rebuild is
    // seen. Drops run before creates, which frees names that the plan uses again.
    TDataSet liveData;
    m_live.indexes(table, liveData);
    const TIndexStatements plan =
        IndexStatements(liveDialect(), table, fileIndexes, ReadIndexes(liveData, table),
                        [this](const QString& name) { return m_live.objectExists(name); });
    for (const QString& drop : plan.drops)
        run(table, drop, false);
    if (!plan.keyDrop.isEmpty()) {
        // Dropped and added in one transaction: a failure leaves the old key in place.
        m_connection.beginTrans();
        const bool replaced = run(table, plan.keyDrop, false) && run(table, plan.keyAdd, false);
        try {
            if (replaced)
                m_connection.commitTrans();
            else
                m_connection.rollbackTrans();
        } catch (const EError& e) {
            // A commit or rollback can fail as well. A transaction still open is ended here, or
            // the statements that follow would run inside it.
            m_report.addError(table, e.message());
            if (m_connection.inTransaction()) m_connection.rollbackTrans();
        }
    } else if (!plan.keyAdd.isEmpty()) {
        run(table, plan.keyAdd, false);
    }
    for (const QString& create : plan.creates)
        run(table, create, false);
}

// Adds the file's foreign keys that are missing and drops none. The tables they refer to should
// have gone through SyncTable before this, since a key whose referenced table doesn't exist is
// passed over without a report.
void TDataBaseCompare::SyncRelationships(const QString& table, TDataSet& fileForeignKeys) {
    const TAInfoRelationship wanted = ReadRelationships(fileForeignKeys, table);
    if (wanted.empty()) return;
    const int d = liveDialect();
    TDataSet liveData;
    m_live.foreignKeys(table, liveData);
    TAInfoRelationship live = ReadRelationships(liveData, table);
    TDataSet tablesData;
    m_live.tables(tablesData);
    const TAInfoTable tables = ReadTables(tablesData);
    TSqliteTableRebuild rebuild(m_connection, table);
    QStringList constraints;
    for (const TInfoRelationship& r : wanted) {
        // A key counts as present when its table, its columns in order and the table it refers to
        // are the same; the name and the referenced columns aren't compared.
        if (std::any_of(live.begin(), live.end(), [&](const TInfoRelationship& l) {
                return sameName(l.TableName, r.TableName) && sameName(l.FieldNames, r.FieldNames) &&
                       sameName(l.PK_TableName, r.PK_TableName);
            }))
            continue;
        if (std::none_of(tables.begin(), tables.end(), [&](const TInfoTable& t) {
                return sameName(t.TableName, r.PK_TableName);
            }))
            continue;
        const QString name = uniqueName(
            QStringLiteral("FK_") + table + QLatin1Char('_') + r.PK_TableName,
            [&](const QString& n) {
                return std::any_of(live.begin(), live.end(),
                                   [&](const TInfoRelationship& l) { return sameName(l.Name, n); });
            });
        const QString clause = QStringLiteral("FOREIGN KEY (") + joinQuoted(d, r.FieldNames) +
                               QStringLiteral(")\nREFERENCES ") + QuoteName(d, r.PK_TableName) +
                               QStringLiteral(" (") + joinQuoted(d, r.PK_FieldNames) +
                               QLatin1Char(')');
        // The record is kept under its new name so that a later key between the same tables gets
        // another one, and a repeated key is found as present.
        TInfoRelationship added = r;
        added.Name = name;
        if (d == dlSqlite) {
            // Foreign keys of the embedded database live in the table's definition.
            const QString constraint = QStringLiteral("CONSTRAINT ") + QuoteName(d, name) +
                                       QLatin1Char(' ') + QString(clause).replace('\n', ' ');
            rebuild.addConstraint(constraint);
            constraints << constraint;
            // Counted as live at once, though nothing has run yet: one rebuild at the end makes
            // them all.
            live.push_back(added);
        } else if (run(table,
                       QStringLiteral("ALTER TABLE ") + QuoteName(d, table) +
                           QStringLiteral("\nADD CONSTRAINT ") + QuoteName(d, name) +
                           QLatin1Char('\n') + clause,
                       true)) {
            live.push_back(added);
        }
    }
    // Empty when nothing was missing, and on SQL Server, where the keys were added in the loop.
    if (rebuild.empty()) return;
    try {
        rebuild.run();
        m_executed << rebuild.statements();
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        m_executed << rebuild.statements();
        m_report.addStatement(table, constraints.join(QLatin1Char('\n')), e.message());
    }
}

// The batches run in order, even after one that failed, and the answer is true only if all
// succeeded; run() stands before && because the other order would skip them after a failure. A
// script without batches answers true.
bool TDataBaseCompare::RunScript(const QString& name, const QString& script) {
    bool all = true;
    for (const QString& batch : ScriptBatches(script))
        all = run(name, batch, true) && all;
    return all;
}
