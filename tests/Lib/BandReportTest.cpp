// The band layout of the designed reports, written as PDF and read back by poppler: what
// each page holds, the totals, the red of negative values and the alternate rows.
#include "Lib/BandReport.h"
#include "Lib/Db/Table.h"
#include "tests/support/Documentos.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Cash movements by sector: a description, its sector and an amount.
class Movimentos {
public:
    // Fields are added before open, and each row then passes through insert, setValue and post.
    // The report is set up last, with the texts the tests look for on the pages.
    explicit Movimentos(const QList<std::tuple<QString, QString, double>>& rows) {
        table.addField(QStringLiteral("Setor"), TFieldType::String, 20)
            .setDisplayLabel(QStringLiteral("Setor"));
        table.addField(QStringLiteral("Descricao"), TFieldType::String, 60);
        // The mask is written with a point for the decimals, but the pages show a comma: 9.9 is
        // printed as 9,90.
        table.addField(QStringLiteral("Valor"), TFieldType::Currency).displayFormat =
            QStringLiteral(",0.00");
        table.open();
        for (const auto& [setor, descricao, valor] : rows) {
            table.insert();
            table.dataFieldByName(QStringLiteral("Setor")).setValue(setor);
            table.dataFieldByName(QStringLiteral("Descricao")).setValue(descricao);
            table.dataFieldByName(QStringLiteral("Valor")).setValue(valor);
            table.post();
        }
        report.Titulo = QStringLiteral("Movimento do caixa");
        report.Descricao = QStringLiteral("Período: 01/03/2024 a 06/03/2024");
        report.CabecalhoEsquerda = QStringLiteral("202403061430  Quirel - ADMIN");
        report.CabecalhoDireita = QStringLiteral("06/mar/2024 14:30");
        report.Colunas = {{QStringLiteral("Descrição"), QStringLiteral("Descricao"), 4},
                          {QStringLiteral("Valor"), QStringLiteral("Valor"), 1, true}};
        // Tests that want a plain list clear this field before they call pdf().
        report.CampoDoGrupo = QStringLiteral("Setor");
    }
    // Changes to report have to be made before this call. The path returned is good only while
    // this object lives, because dir removes its folder when it is destroyed.
    QString pdf() {
        const QString path = dir.filePath(QStringLiteral("relatorio.pdf"));
        SaveAsPdf(report, path);
        return path;
    }
    TMemoryTable table;
    // Members are initialised in the order they are declared, so table has to stay above report.
    TBandReport report{table};
    QTemporaryDir dir;
};

// Takes the first word equal to the text, so a text printed twice gives the earlier box. "9,90"
// does not match "-9,90", since whole words are compared. A missing word marks the test as failed
// but does not stop it.
TPdfWord wordOf(const QList<TPdfWord>& words, const QString& text) {
    for (const TPdfWord& w : words)
        if (w.text == text) return w;
    ADD_FAILURE() << "no word " << text.toStdString();
    return {};
}

// Black text fails the first limit and white paper the other two; the margins leave room for the
// blended edges of drawn letters.
bool red(const QColor& c) {
    return c.red() > 150 && c.green() < 90 && c.blue() < 90;
}

} // namespace

// The bar adds up to 9.9 - 9.9 + 8 = 8,00 over 3 records, and the kitchen's 89.9 brings the grand
// total to 97,90 over 4.
TEST(BandReportTest, GroupsCarryTheirHeaderAndTotalsAndTheSummaryTheGrandTotal) {
    Movimentos m({{QStringLiteral("BAR"), QStringLiteral("CERVEJA LONG NECK"), 9.9},
                  {QStringLiteral("BAR"), QStringLiteral("ESTORNO DE CERVEJA"), -9.9},
                  {QStringLiteral("BAR"), QStringLiteral("SUCO DE LARANJA"), 8},
                  {QStringLiteral("COZINHA"), QStringLiteral("PICANHA NA CHAPA"), 89.9}});
    const QStringList pages = PdfPages(m.pdf());
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    // simplified() joins runs of spaces, so the two spaces inside the left header are expected
    // here as one.
    for (const char* expected :
         {"Movimento do caixa", "Período: 01/03/2024 a 06/03/2024", "202403061430 Quirel - ADMIN",
          "06/mar/2024 14:30", "Setor: BAR", "Setor: COZINHA", "ESTORNO DE CERVEJA", "-9,90",
          "3 registros", "8,00", "1 registro", "Total: 4 registros", "97,90", "Página 1."})
        EXPECT_TRUE(page.simplified().contains(QString::fromUtf8(expected))) << expected;
    // The group of the bar closes before the kitchen's begins.
    EXPECT_LT(page.indexOf(QStringLiteral("3 registros")),
              page.indexOf(QStringLiteral("Setor: COZINHA")));
    EXPECT_EQ(m.report.DetailCount(), 4 + 2 + 2); // records, group headers and footers
}

TEST(BandReportTest, ANegativeValueIsDrawnRedAndAPositiveOneIsNot) {
    Movimentos m({{QStringLiteral("BAR"), QStringLiteral("CERVEJA LONG NECK"), 9.9},
                  {QStringLiteral("BAR"), QStringLiteral("ESTORNO"), -12.5}});
    // With the group kept, its footer would print -2,60 as well as the summary, and wordOf would
    // find only the first of them.
    m.report.CampoDoGrupo.clear();
    const QString pdf = m.pdf();
    const QList<TPdfWord> words = PdfWords(pdf);
    // Word boxes are in points, so the resolution used here must also be given to PixelsWhere.
    const QImage page = PdfPageImage(pdf, 1, 150);
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(PixelsWhere(page, wordOf(words, QStringLiteral("-12,50")).box, 150, red), 10);
    EXPECT_EQ(PixelsWhere(page, wordOf(words, QStringLiteral("9,90")).box, 150, red), 0);
    // The description beside the negative value stays black: the red belongs to the value, not to
    // its row.
    EXPECT_EQ(PixelsWhere(page, wordOf(words, QStringLiteral("ESTORNO")).box, 150, red), 0);
    // The total is negative too.
    EXPECT_GT(PixelsWhere(page, wordOf(words, QStringLiteral("-2,60")).box, 150, red), 10);
}

TEST(BandReportTest, RowsAlternateGreyOnPaperStartingWhiteOnEveryPage) {
    EXPECT_EQ(TBandReport::AlternateColorFor(300), QColor(232, 232, 232));
    EXPECT_EQ(TBandReport::AlternateColorFor(96), QColor(Qt::white));

    QList<std::tuple<QString, QString, double>> rows;
    for (int i = 1; i <= 150; ++i)
        rows.append({QStringLiteral("BAR"),
                     QStringLiteral("ITEM%1").arg(i, 3, 10, QLatin1Char('0')), double(i)});
    Movimentos m(rows);
    m.report.CampoDoGrupo.clear();
    const QString pdf = m.pdf();
    const QStringList pages = PdfPages(pdf);
    ASSERT_GE(pages.size(), 2);
    ASSERT_EQ(pages.size(), m.report.PageCount());
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The period stands on the first page only, while the column titles are repeated on each
        // page.
        EXPECT_EQ(pages[i].contains(QStringLiteral("Período:")), i == 0);
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Descrição")));
        const bool last = i + 1 == pages.size();
        EXPECT_TRUE(
            pages[i].contains(QStringLiteral("Página %1%2").arg(i + 1).arg(last ? '.' : '>')));
    }
    const QList<TPdfWord> words = PdfWords(pdf);
    // White, at 255, is 23 away from the grey and stays out.
    const auto grey = [](const QColor& c) {
        return std::abs(c.red() - 232) < 4 && c.red() == c.green() && c.green() == c.blue();
    };
    // The first row of each page is white, the second grey.
    for (int p = 1; p <= 2; ++p) {
        SCOPED_TRACE(p);
        const QImage image = PdfPageImage(pdf, p, 100);
        QList<TPdfWord> items;
        for (const TPdfWord& w : words)
            if (w.page == p && w.text.startsWith(QStringLiteral("ITEM"))) items << w;
        ASSERT_GE(items.size(), 2);
        // The strip spans the whole page at the height of the word, in points: an image 827 pixels
        // wide at 100 dpi gives about 595.
        const auto rowArea = [&](const TPdfWord& w) {
            return QRectF(0, w.box.top(), image.width() * 72.0 / 100, w.box.height());
        };
        // (a white row has only the edges of its letters in that grey)
        EXPECT_LT(PixelsWhere(image, rowArea(items[0]), 100, grey), 100);
        EXPECT_GT(PixelsWhere(image, rowArea(items[1]), 100, grey), 2000);
    }
}
