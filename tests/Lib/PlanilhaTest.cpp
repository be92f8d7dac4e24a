// The spreadsheet export: the file unzipped and its sheet read back, cell by cell.
#include "Lib/Planilha.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/Table.h"
#include "platform/UserInterface.h"
#include "tests/support/Documentos.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// A cell as the sheet stores it: its type attribute ("" number, "s" shared text, "b"
// boolean), its style and its value (texts resolved).
struct TCell {
    QString type;
    // An index into the list that styleFormats returns.
    int style = 0;
    QString value;
};

// The cells of the first sheet by reference ("A1"), texts read from the shared strings.
QMap<QString, TCell> sheetCells(const QString& file) {
    // A text cell stores only its position in this list, so the order of the file must be kept.
    // One entry is added per "t" element, which holds while each shared text is written as a
    // single run; a text split into runs would shift all the indexes after it.
    QStringList shared;
    QXmlStreamReader strings(ZipMember(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement &&
            strings.name() == QLatin1String("t"))
            shared << strings.readElementText();
    QMap<QString, TCell> cells;
    QXmlStreamReader sheet(ZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Kept from the "c" element for the "v" inside it, which does not name its cell.
    QString ref;
    while (!sheet.atEnd()) {
        if (sheet.readNext() != QXmlStreamReader::StartElement) continue;
        if (sheet.name() == QLatin1String("c")) {
            ref = sheet.attributes().value(QLatin1String("r")).toString();
            // The entry is created as soon as the cell appears, with or without a value, so a
            // reference absent from the map has no cell in the sheet at all. A missing type reads
            // as an empty string, that is a number, and a missing style as 0.
            cells[ref].type = sheet.attributes().value(QLatin1String("t")).toString();
            cells[ref].style = sheet.attributes().value(QLatin1String("s")).toInt();
        } else if (sheet.name() == QLatin1String("v")) {
            TCell& c = cells[ref];
            c.value = sheet.readElementText();
            // Replaces the index by its text: a stored "0" becomes the first shared string. An
            // index beyond the list gives an empty text.
            if (c.type == QLatin1String("s")) c.value = shared.value(c.value.toInt());
        }
    }
    return cells;
}

// The number format of each cell style of the workbook ("0", "#,##0.00", ...).
QStringList styleFormats(const QString& file) {
    QMap<int, QString> custom;
    QStringList formats;
    QXmlStreamReader styles(ZipMember(file, QStringLiteral("xl/styles.xml")));
    // The styles part has "xf" elements in cellStyleXfs too. Only those inside cellXfs are
    // numbered by the cells, and counting the others would shift each format.
    bool inCells = false;
    while (!styles.atEnd()) {
        const auto token = styles.readNext();
        if (token == QXmlStreamReader::EndElement && styles.name() == QLatin1String("cellXfs"))
            inCells = false;
        if (token != QXmlStreamReader::StartElement) continue;
        const auto a = styles.attributes();
        // The custom formats stand before cellXfs in the part, so one pass is enough to have them
        // at hand.
        if (styles.name() == QLatin1String("numFmt"))
            custom[a.value(QLatin1String("numFmtId")).toInt()] =
                a.value(QLatin1String("formatCode")).toString();
        if (styles.name() == QLatin1String("cellXfs")) inCells = true;
        // An id with no custom format is given as General, even if it is one of the built-in
        // number formats. The formats the tests expect must therefore be written in the file as
        // custom ones.
        if (inCells && styles.name() == QLatin1String("xf"))
            formats << custom.value(a.value(QLatin1String("numFmtId")).toInt(),
                                    QStringLiteral("General"));
    }
    return formats;
}

} // namespace

TEST(PlanilhaTest, TheSheetHoldsTheTitlesAndEachValueInItsType) {
    TMemoryTable t;
    t.addField(QStringLiteral("ProdutoID"), TFieldType::Integer)
        .setDisplayLabel(QStringLiteral("Código"));
    t.addField(QStringLiteral("ProdutoNome"), TFieldType::String, 60)
        .setDisplayLabel(QStringLiteral("Descrição"));
    t.addField(QStringLiteral("Preco"), TFieldType::Currency)
        .setDisplayLabel(QStringLiteral("Preço"));
    t.addField(QStringLiteral("Validade"), TFieldType::Date)
        .setDisplayLabel(QStringLiteral("Validade"));
    // Without a display label, the title in the sheet is the field's own name.
    t.addField(QStringLiteral("Ativo"), TFieldType::Boolean);
    // Hidden and placed last, so exporting it would show up as column F.
    t.addField(QStringLiteral("Interno"), TFieldType::String, 10).visible = false;
    t.open();
    // Values go in by position, in the order the fields were added, the hidden one included.
    const auto add = [&](const QVariantList& row) {
        t.insert();
        for (int i = 0; i < row.size(); ++i)
            t.fields()[size_t(i)]->setValue(row[i]);
        t.post();
    };
    // The name has an accent, an apostrophe and angle brackets, so it comes back whole only if the
    // XML is encoded and escaped properly.
    add({130, QStringLiteral("PÃO D'ÁGUA <ESPECIAL>"), 18.5, QDateTime(QDate(2024, 3, 5), QTime()),
         true, QStringLiteral("x")});
    // The invalid variant is the empty date, which must leave D3 without a cell, while the false
    // beside it must still write a 0.
    add({131, QStringLiteral("DESCONTO"), -2.25, QVariant(), false, QStringLiteral("y")});

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("produtos.xlsx"));
    WriteSpreadsheet(file, QStringLiteral("Produtos"), SpreadsheetColumns(t), t.recordCount());
    const QMap<QString, TCell> cells = sheetCells(file);
    const QStringList formats = styleFormats(file);

    struct Expected {
        const char* ref;
        const char* type;
        QString value;
        const char* format;
    };
    // Excel counts 1 January 2024 as day 45292; 5 March is 64 days later, which gives the 45356 in
    // D2. The titles and texts are shared strings in the General format.
    for (const Expected& e : std::vector<Expected>{
             {"A1", "s", QStringLiteral("Código"), "General"},
             {"B1", "s", QStringLiteral("Descrição"), "General"},
             {"C1", "s", QStringLiteral("Preço"), "General"},
             {"D1", "s", QStringLiteral("Validade"), "General"},
             {"E1", "s", QStringLiteral("Ativo"), "General"},
             {"A2", "", QStringLiteral("130"), "0"},
             {"B2", "s", QStringLiteral("PÃO D'ÁGUA <ESPECIAL>"), "General"},
             {"C2", "", QStringLiteral("18.5"), "#,##0.00"},
             {"D2", "", QStringLiteral("45356"), "dd/mm/yyyy"}, // 05/03/2024 as a day count
             {"E2", "b", QStringLiteral("1"), "General"},
             {"C3", "", QStringLiteral("-2.25"), "#,##0.00"},
             {"E3", "b", QStringLiteral("0"), "General"},
         }) {
        SCOPED_TRACE(e.ref);
        ASSERT_TRUE(cells.contains(QString::fromLatin1(e.ref)));
        const TCell& c = cells[QString::fromLatin1(e.ref)];
        EXPECT_EQ(c.type, QString::fromLatin1(e.type));
        EXPECT_EQ(c.value, e.value);
        // The style number differs from file to file, so the cell is checked by the format that
        // number leads to.
        EXPECT_EQ(formats.value(c.style), QString::fromLatin1(e.format));
    }
    EXPECT_FALSE(cells.contains(QStringLiteral("D3"))) << "an empty date is an empty cell";
    EXPECT_FALSE(cells.contains(QStringLiteral("F1"))) << "a hidden field is not exported";
    // The titles are under an auto-filter.
    EXPECT_TRUE(ZipMember(file, QStringLiteral("xl/worksheets/sheet1.xml"))
                    .contains("<autoFilter ref=\"A1:E3\"/>"));
}

// A query of the session exported: values only, nothing of the connection.
TEST(PlanilhaTest, AnExportedQueryKeepsNoTraceOfTheConnection) {
    TestDatabase db(true);
    // Takes the place of opening the finished file, so the test starts no spreadsheet program. It
    // is removed right after the export.
    UserInterface::SetOpenHandler([](const QString&) { return true; });
    TOneOffQuery q(
        db.connection(),
        QStringLiteral("SELECT ProdutoID, ProdutoNome FROM vwProdutos ORDER BY ProdutoID"));
    const QString file = ExportToSpreadsheet(*q, QStringLiteral("Produtos à venda"));
    UserInterface::SetOpenHandler({});
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(TempFolder()).absolutePath());
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("Produtos à venda_")));
    const QMap<QString, TCell> cells = sheetCells(file);
    EXPECT_EQ(cells.value(QStringLiteral("A1")).value, QStringLiteral("ProdutoID"));
    EXPECT_EQ(cells.value(QStringLiteral("B2")).value, QStringLiteral("X-BÚRGUER"));
    // Row 1 has the titles, so row 12 is the eleventh product in order of id.
    EXPECT_EQ(cells.value(QStringLiteral("A12")).value, QStringLiteral("901"));

    // A workbook tied to a data source keeps it in parts of its own, so the names of the members
    // are searched as well as their contents.
    const QStringList members = ZipMembers(file);
    EXPECT_FALSE(members.isEmpty());
    for (const QString& m : members) {
        SCOPED_TRACE(m.toStdString());
        EXPECT_FALSE(m.contains(QLatin1String("connection"), Qt::CaseInsensitive));
        const QByteArray content = ZipMember(file, m);
        // The connection string and the path of the database are looked for as they are, then the
        // words that would betray a part of them or a query table.
        for (const QByteArray& trace :
             {db.connectionString().toUtf8(), db.path().toUtf8(), QByteArray("Provider"),
              QByteArray("Data Source"), QByteArray("ODBC"), QByteArray("Password"),
              QByteArray("queryTable")})
            EXPECT_FALSE(content.contains(trace)) << trace.toStdString();
    }
    // The export went to the program's temporary folder and not to one owned by the test, so it
    // has to be deleted here.
    QFile::remove(file);
}
