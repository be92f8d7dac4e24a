/*
 * Converts between the text of a synchronisation file and datasets, in both directions. Reading
 * starts with ReadLines, whose lines serve HeaderValue for the header and ExtractSection for the
 * sections; ExtractSection cuts the XML out between two marker lines and passes it to
 * LoadRecordset, which fills the dataset. Writing goes the other way: FileText puts the header
 * lines first and then, between markers, what RecordsetXml makes of each dataset. The two
 * directions meet in the type and value helpers: what dtTypeOf and textOf write, fieldTypeOf and
 * valueOf must be able to read back. Apart from constants nothing is kept between calls.
 */
#include "Lib/SyncSchemaFile.h"

#include "Lib/Db/DialectCode.h"
#include "platform/Errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace SyncSchemaFile {

namespace {

// The reader compares elements and attributes with these addresses and not with prefixes, so a
// file that binds other prefixes to them loads just as well.
const QString kSchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
const QString kTypesNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
const QString kRowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
const QString kRowNs = QStringLiteral("#RowsetSchema");

// Drops the opening bracket and puts "[/" in its place: "[TABLES]" gives "[/TABLES]".
QString closingMarker(const QString& marker) {
    return QStringLiteral("[/") + marker.mid(1);
}

bool isMarker(const QString& line, const QString& marker) {
    return line.trimmed().compare(marker, Qt::CaseInsensitive) == 0;
}

// The whole trimmed line has to be a marker, in any letter case; a line that merely contains one
// is ordinary text.
bool isAnyMarker(const QString& line) {
    for (const QString& m : {Scripts, Tables, Columns, Indexes, ForeignKeys})
        if (isMarker(line, m) || isMarker(line, closingMarker(m))) return true;
    return false;
}

// Yields just six types: Boolean, LargeInt, Integer, Float, DateTime and String. valueOf has a
// case for each of them, so a new result here needs one there. An unknown or absent type name
// becomes String, which keeps the text as it stands.
TFieldType fieldTypeOf(const QString& dtType) {
    const QString t = dtType.toLower();
    if (t == QLatin1String("boolean")) return TFieldType::Boolean;
    if (t == QLatin1String("i8") || t == QLatin1String("ui8")) return TFieldType::LargeInt;
    if (t == QLatin1String("int") || t == QLatin1String("i4") || t == QLatin1String("i2") ||
        t == QLatin1String("i1") || t == QLatin1String("ui1") || t == QLatin1String("ui2") ||
        t == QLatin1String("ui4"))
        return TFieldType::Integer;
    if (t == QLatin1String("number") || t == QLatin1String("float") || t == QLatin1String("r4") ||
        t == QLatin1String("r8") || t == QLatin1String("fixed.14.4"))
        return TFieldType::Float;
    if (t.startsWith(QLatin1String("datetime")) || t == QLatin1String("date") ||
        t == QLatin1String("time"))
        return TFieldType::DateTime;
    return TFieldType::String;
}

// Several types share a name, so a round trip keeps the value's kind but not the exact type: a
// Smallint is written as "int" and comes back as Integer, a Date is written as "dateTime" and
// comes back as DateTime.
QString dtTypeOf(TFieldType type) {
    switch (type) {
    case TFieldType::Boolean:
        return QStringLiteral("boolean");
    case TFieldType::Smallint:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::AutoInc:
        return QStringLiteral("int");
    case TFieldType::LargeInt:
        return QStringLiteral("i8");
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD:
        return QStringLiteral("float");
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        return QStringLiteral("dateTime");
    default:
        return QStringLiteral("string");
    }
}

QVariant valueOf(const QString& text, TFieldType type) {
    switch (type) {
    case TFieldType::Boolean: {
        const QString t = text.trimmed();
        // "True" in any letter case and any whole number other than zero are true, so "1" and "-1"
        // both count. Text that is neither converts to 0 and is therefore false.
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || (t.toLongLong() != 0);
    }
    case TFieldType::Integer:
    case TFieldType::LargeInt:
        // Text that is no whole number gives 0, not null; null comes from an attribute that is
        // absent, which LoadRecordset handles before calling here.
        return text.trimmed().toLongLong();
    case TFieldType::Float:
        return text.trimmed().toDouble();
    case TFieldType::DateTime: {
        QString t = text.trimmed();
        // Without the "Z" the time is taken as local time, exactly as written. Left in place, it
        // would mark the value as UTC and shift it when shown locally.
        if (t.endsWith(QLatin1Char('Z'))) t.chop(1);
        QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
        if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
        // The last attempt takes a date alone, as midnight or the first moment of that day. Text
        // that no attempt can read becomes null and does not stop the load.
        if (!dt.isValid()) dt = QDate::fromString(t, Qt::ISODate).startOfDay();
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    default:
        return text;
    }
}

QString textOf(const QVariant& v, TFieldType type) {
    switch (type) {
    case TFieldType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::Date:
    case TFieldType::Time:
    case TFieldType::DateTime:
        // Written to the second, without milliseconds or time zone; valueOf reads it back as the
        // same local time.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case TFieldType::Float:
        // Seventeen significant digits are enough to get the identical double back; fewer could
        // change the last bits.
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

// The XML name under which a column's values are written (rs:name keeps the real one).
QString xmlNameOf(const QString& column, int number) {
    // isLetter also accepts accented letters; the test against 127 in the loop is what limits the
    // name to ASCII. As third column, "Código" is therefore written as "c3", while "TABLE_NAME"
    // stays as it is.
    bool plain = !column.isEmpty() && (column[0].isLetter() || column[0] == QLatin1Char('_'));
    for (const QChar c : column)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127) plain = false;
    return plain ? column : QStringLiteral("c") + QString::number(number);
}

} // namespace

// The marker is compared exactly here, letter case included, so callers pass the constants of the
// header and not a line of the file. A size of 0 states no length, and RecordsetXml then writes no
// maxLength.
std::vector<TFieldDef> SectionFields(const QString& marker) {
    const auto text = [](const char* name, int size = 0) {
        return TFieldDef{QLatin1String(name), TFieldType::String, size};
    };
    const auto number = [](const char* name) {
        return TFieldDef{QLatin1String(name), TFieldType::Integer, 0};
    };
    const auto flag = [](const char* name) {
        return TFieldDef{QLatin1String(name), TFieldType::Boolean, 0};
    };
    if (marker == Scripts)
        return {number("SCRIPTID"),
                text("SCRIPT_NAME", 128),
                text("SCRIPT_SYSTEMS", 60),
                {QStringLiteral("SCRIPT_MODIFIED"), TFieldType::DateTime, 0},
                text("SCRIPT_CONSTRAINT"),
                text("SCRIPT_COMMAND")};
    if (marker == Tables) return {text("TABLE_NAME", 128), text("TABLE_TYPE", 32)};
    if (marker == Columns)
        return {text("TABLE_NAME", 128),     text("COLUMN_NAME", 128),
                text("COLUMN_DEFAULT"),      flag("IS_NULLABLE"),
                number("DATA_TYPE"),         number("CHARACTER_MAXIMUM_LENGTH"),
                number("NUMERIC_PRECISION"), number("NUMERIC_SCALE"),
                number("COLUMN_FLAGS"),      number("ORDINAL_POSITION")};
    if (marker == Indexes)
        return {text("TABLE_NAME", 128), text("INDEX_NAME", 128), number("ORDINAL_POSITION"),
                flag("PRIMARY_KEY"),     flag("UNIQUE"),          text("COLUMN_NAME", 128)};
    if (marker == ForeignKeys)
        return {text("FK_TABLE_NAME", 128), text("FK_NAME", 128),
                number("ORDINAL"),          text("FK_COLUMN_NAME", 128),
                text("PK_TABLE_NAME", 128), text("PK_COLUMN_NAME", 128)};
    return {};
}

QStringList ReadLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        RaiseSorry(QStringLiteral("não foi possível ler o arquivo de sincronização \"") + path +
                   QStringLiteral("\"."));
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QString text = QString::fromUtf8(bytes);
    // The pair has to be replaced before the single carriage return; the other way round "a\r\nb"
    // would become three lines with an empty one in the middle.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), '\n');
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end that closes the file leaves one empty piece after the split. Only that one is
    // dropped, so an empty file gives an empty list and other blank lines stay.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString HeaderValue(const QStringList& lines, const QString& name) {
    bool inSection = false;
    for (const QString& line : lines) {
        if (isAnyMarker(line)) {
            // Any opening marker starts the skipping and any closing marker ends it; whether the
            // two belong together is left to ExtractSection.
            inSection = !line.trimmed().startsWith(QLatin1String("[/"));
            continue;
        }
        if (inSection) continue;
        // The value starts after the first "=" and may contain more of them:
        // "Provider=Provider=SQLite;Data Source=x" yields "Provider=SQLite;Data Source=x". A line
        // that begins with "=" has no name and is passed over. An absent header and an empty one
        // both give an empty string.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

int FileDialect(const QString& provider) {
    const int dialect = DialectOf(provider.trimmed());
    // DialectOf may answer with other dialects too; whatever is not one of these three is reported
    // as 0.
    return dialect == dlAccess || dialect == dlSqlServer || dialect == dlSqlite ? dialect : 0;
}

QString ShownDate(const QString& value) {
    QString digits;
    // Separators are skipped, so "20240131120000" and "2024-01-31" both give "20240131", shown as
    // 31/01/2024.
    for (const QChar c : value)
        if (c.isDigit() && digits.size() < 8) digits += c;
    if (value.trimmed().isEmpty()) return QStringLiteral("?");
    const QDate d = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    // Text that holds no valid date is shown as it was written, so the user still sees what the
    // file says.
    if (!d.isValid()) return value.trimmed();
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(d, QStringLiteral("dd/MM/yyyy"));
}

void ExtractSection(const QStringList& lines, const QString& marker, TDataSet& target) {
    int first = -1;
    for (int i = 0; i < lines.size() && first < 0; ++i)
        if (isMarker(lines[i], marker)) first = i;
    if (first < 0)
        RaiseSorry(QStringLiteral("arquivo inválido, sessão ") + marker +
                   QStringLiteral(" não encontrada."));
    const QString closing = closingMarker(marker);
    int last = -1;
    // The search starts after the opening line, so a closing marker that stands earlier in the
    // file is not taken.
    for (int i = first + 1; i < lines.size() && last < 0; ++i)
        if (isMarker(lines[i], closing)) last = i;
    if (last < 0)
        RaiseSorry(QStringLiteral("arquivo inválido, sessão ") + closing +
                   QStringLiteral(" não finalizada."));
    // Only the lines strictly between the markers go on: with the opening at index 4 and the
    // closing at 9, four lines from index 5 are joined.
    LoadRecordset(lines.mid(first + 1, last - first - 1).join(QLatin1Char('\n')), target);
}

// Reads the XML in one pass, collecting columns and rows locally. The target is changed only after
// the whole text has been read without error, so a failed load leaves it with what it held.
void LoadRecordset(const QString& xml, TDataSet& target) {
    QXmlStreamReader reader(xml);
    std::vector<TFieldDef> fields;
    QStringList xmlNames;
    std::vector<QVariantList> rows;
    bool inData = false;
    int skipDepth = 0; // inside rs:original or rs:delete: rows there are not current
    bool sawSchema = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto ns = reader.namespaceUri();
            const auto name = reader.name();
            if (ns == kSchemaNs && name == QLatin1String("Schema")) {
                sawSchema = true;
            } else if (ns == kSchemaNs && name == QLatin1String("AttributeType")) {
                const auto attributes = reader.attributes();
                const QString xmlName = attributes.value(QStringLiteral("name")).toString();
                // fields and xmlNames grow together: the same index gives a column's real name and
                // the attribute name its values are stored under.
                QString column = attributes.value(kRowsetNs, QStringLiteral("name")).toString();
                if (column.isEmpty()) column = xmlName;
                xmlNames << xmlName;
                fields.push_back(
                    {column,
                     fieldTypeOf(attributes.value(kTypesNs, QStringLiteral("type")).toString()),
                     0});
            } else if (ns == kSchemaNs && name == QLatin1String("datatype") && !fields.empty()) {
                // The datatype element is a child of its AttributeType, so it completes the column
                // added last. A type given on the AttributeType itself is kept when this element
                // has none; a missing maxLength gives size 0.
                const auto attributes = reader.attributes();
                if (attributes.hasAttribute(kTypesNs, QStringLiteral("type")))
                    fields.back().type =
                        fieldTypeOf(attributes.value(kTypesNs, QStringLiteral("type")).toString());
                fields.back().size =
                    attributes.value(kTypesNs, QStringLiteral("maxLength")).toInt();
            } else if (ns == kRowsetNs && name == QLatin1String("data")) {
                inData = true;
            } else if (ns == kRowsetNs &&
                       (name == QLatin1String("original") || name == QLatin1String("delete"))) {
                ++skipDepth;
            } else if (ns == kRowNs && name == QLatin1String("row") && inData && !skipDepth) {
                QVariantList row;
                row.reserve(qsizetype(fields.size()));
                const auto attributes = reader.attributes();
                for (size_t i = 0; i < fields.size(); ++i) {
                    // One value is appended per column, in column order, so that a row always
                    // lines up with the fields. An absent attribute must give a null and not be
                    // skipped.
                    const QString key = xmlNames[qsizetype(i)];
                    if (!attributes.hasAttribute(key))
                        row.append(QVariant());
                    else
                        row.append(valueOf(attributes.value(key).toString(), fields[i].type));
                }
                rows.push_back(std::move(row));
            }
        } else if (reader.isEndElement()) {
            const auto ns = reader.namespaceUri();
            const auto name = reader.name();
            if (ns == kRowsetNs && name == QLatin1String("data")) inData = false;
            if (ns == kRowsetNs &&
                (name == QLatin1String("original") || name == QLatin1String("delete")))
                --skipDepth;
        }
    }
    // Well-formed XML without a Schema element is refused as well; otherwise it would load as a
    // dataset without columns.
    if (reader.hasError() || !sawSchema)
        RaiseSorry(QStringLiteral("arquivo de sincronização inválido: ") +
                   (reader.hasError() ? reader.errorString()
                                      : QStringLiteral("a seção não contém um esquema.")));
    target.clear();
    target.setFields(std::move(fields));
    for (auto& row : rows)
        target.appendRow(std::move(row));
    target.setActive(true);
}

QString RecordsetXml(TDataSet& data) {
    QString xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    // Declared before the first element, the four namespaces land on the root with these prefixes.
    // The attribute value "rs:rowbase" further down is plain text and relies on the prefix being
    // "rs".
    w.writeNamespace(kSchemaNs, QStringLiteral("s"));
    w.writeNamespace(kTypesNs, QStringLiteral("dt"));
    w.writeNamespace(kRowsetNs, QStringLiteral("rs"));
    w.writeNamespace(kRowNs, QStringLiteral("z"));
    w.writeStartElement(QStringLiteral("xml"));
    w.writeStartElement(kSchemaNs, QStringLiteral("Schema"));
    w.writeAttribute(QStringLiteral("id"), QStringLiteral("RowsetSchema"));
    w.writeStartElement(kSchemaNs, QStringLiteral("ElementType"));
    w.writeAttribute(QStringLiteral("name"), QStringLiteral("row"));
    w.writeAttribute(QStringLiteral("content"), QStringLiteral("eltOnly"));
    QStringList names;
    for (int i = 0; i < data.fieldCount(); ++i) {
        const TFieldDef& f = data.fieldDef(i);
        const QString xmlName = xmlNameOf(f.name, i + 1);
        names << xmlName;
        w.writeStartElement(kSchemaNs, QStringLiteral("AttributeType"));
        w.writeAttribute(QStringLiteral("name"), xmlName);
        // The real name is added only where xmlNameOf had to replace it; LoadRecordset falls back
        // to the XML name otherwise.
        if (xmlName != f.name) w.writeAttribute(kRowsetNs, QStringLiteral("name"), f.name);
        w.writeAttribute(kRowsetNs, QStringLiteral("number"), QString::number(i + 1));
        w.writeAttribute(kRowsetNs, QStringLiteral("nullable"), QStringLiteral("true"));
        w.writeStartElement(kSchemaNs, QStringLiteral("datatype"));
        w.writeAttribute(kTypesNs, QStringLiteral("type"), dtTypeOf(f.type));
        if (f.size > 0)
            w.writeAttribute(kTypesNs, QStringLiteral("maxLength"), QString::number(f.size));
        w.writeEndElement();
        w.writeEndElement();
    }
    w.writeEmptyElement(kSchemaNs, QStringLiteral("extends"));
    w.writeAttribute(QStringLiteral("type"), QStringLiteral("rs:rowbase"));
    w.writeEndElement(); // ElementType
    w.writeEndElement(); // Schema
    w.writeStartElement(kRowsetNs, QStringLiteral("data"));
    // The loop below moves the dataset's cursor; the position is kept here and restored after it,
    // so the caller finds the record it was on.
    const int recNo = data.recNo();
    for (data.first(); !data.eof(); data.next()) {
        w.writeEmptyElement(kRowNs, QStringLiteral("row"));
        for (int i = 0; i < data.fieldCount(); ++i) {
            const QVariant v = data.value(i);
            // A null writes no attribute at all, which is how LoadRecordset recognises it. An
            // empty text that is not null is written as an empty attribute and stays distinct.
            if (!v.isNull()) w.writeAttribute(names[i], textOf(v, data.fieldDef(i).type));
        }
    }
    data.setRecNo(recNo);
    w.writeEndElement(); // data
    w.writeEndElement(); // xml
    return xml;
}

QString FileText(const THeader& header, const TSections& sections) {
    QStringList lines;
    lines << QStringLiteral("Layout=") + header.layout
          << QStringLiteral("Database=") + header.database
          << QStringLiteral("DateTime=") + header.dateTime
          << QStringLiteral("Provider=") + header.provider;
    const std::pair<QString, TDataSet*> parts[] = {{Scripts, sections.scripts},
                                                   {Tables, sections.tables},
                                                   {Columns, sections.columns},
                                                   {Indexes, sections.indexes},
                                                   {ForeignKeys, sections.foreignKeys}};
    for (const auto& [marker, data] : parts) {
        // A section without a dataset is left out with its markers, so ExtractSection would raise
        // for it on reading.
        if (!data) continue;
        // Splitting the XML gives the whole file the same CRLF line ends. Line breaks inside
        // values do not add lines, because the XML writer escapes them in attributes; a script of
        // many lines thus cannot put a marker line into the section.
        lines << marker << RecordsetXml(*data).trimmed().split(QLatin1Char('\n'))
              << closingMarker(marker);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

} // namespace SyncSchemaFile
