// The listing of a dataset on pages of characters: how many records a page takes, how a
// column's text is placed, and a listing of 60 products written as PDF and read back.
#include "Lib/Listagem.h"
#include "Lib/Db/Table.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"
#include "tests/support/Documentos.h"

#include <QPageSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Products in memory: code, name and price, as a register window would list them.
class Produtos {
public:
    explicit Produtos(int count, int nameWidth = 30) {
        table.addField(QStringLiteral("ProdutoID"), TFieldType::Integer)
            .setDisplayLabel(QStringLiteral("Código"));
        TDataField& nome = table.addField(QStringLiteral("ProdutoNome"), TFieldType::String, 120);
        nome.setDisplayLabel(QStringLiteral("Descrição"));
        nome.displayWidth = nameWidth;
        TDataField& preco = table.addField(QStringLiteral("Preco"), TFieldType::Float);
        preco.setDisplayLabel(QStringLiteral("Preço"));
        preco.displayFormat = QStringLiteral(",0.00");
        table.open();
        for (int i = 1; i <= count; ++i) {
            table.insert();
            table.dataFieldByName(QStringLiteral("ProdutoID")).setValue(i);
            table.dataFieldByName(QStringLiteral("ProdutoNome"))
                .setValue(QStringLiteral("PRODUTO %1 AÇAÍ").arg(i, 2, 10, QLatin1Char('0')));
            table.dataFieldByName(QStringLiteral("Preco")).setValue(i * 1.5);
            table.post();
        }
    }
    TMemoryTable table;
};

} // namespace

TEST(ListagemTest, APageTakesTheRecordsItsLinesHoldAndThereIsAlwaysOne) {
    struct Case {
        int records;
        int lines, columns, nameWidth;
        int recordLines, first, others, pages;
    };
    for (const Case& c : std::vector<Case>{
             {0, 66, 89, 30, 1, 57, 60, 1},
             {57, 66, 89, 30, 1, 57, 60, 1},
             {58, 66, 89, 30, 1, 57, 60, 2},
             {117, 66, 89, 30, 1, 57, 60, 2},
             {118, 66, 89, 30, 1, 57, 60, 3},
             // A record wider than a line takes two, each with its titles: two grid lines per
             // record line.
             {30, 66, 70, 50, 2, 14, 15, 3},
             // A page too small for a record still takes one.
             {3, 8, 89, 30, 1, 1, 2, 2},
         }) {
        SCOPED_TRACE(c.records);
        Produtos p(c.records, c.nameWidth);
        TListTabela listing(p.table, QStringLiteral("Relatório de Produtos"));
        listing.setGrid(c.lines, c.columns);
        EXPECT_EQ(int(listing.RecordLines().size()), c.recordLines);
        EXPECT_EQ(listing.RowsPerPage(1), c.first);
        EXPECT_EQ(listing.RowsPerPage(2), c.others);
        EXPECT_EQ(listing.PageCount(), c.pages);
    }
}

TEST(ListagemTest, AColumnShowsItsTitleAndTextInItsWidthByItsAlignment) {
    Produtos p(1, 8);
    TDataField& nome = p.table.dataFieldByName(QStringLiteral("ProdutoNome"));
    TDataField& preco = p.table.dataFieldByName(QStringLiteral("Preco"));
    struct Case {
        TDataField* field;
        QString text;
        int width;
        TAlignment alignment;
        QString expected;
    };
    for (const Case& c : std::vector<Case>{
             {&preco, QStringLiteral("1,50"), 8, TAlignment::RightJustify,
              QStringLiteral("    1,50")},
             {&preco, QStringLiteral("12.345,50"), 6, TAlignment::RightJustify,
              QStringLiteral("345,50")},
             {&nome, QStringLiteral("AÇAÍ"), 6, TAlignment::LeftJustify, QStringLiteral("AÇAÍ  ")},
             {&nome, QStringLiteral("AÇAÍ NA TIGELA"), 6, TAlignment::LeftJustify,
              QStringLiteral("AÇAÍ N")},
             {&nome, QStringLiteral("AÇAÍ"), 7, TAlignment::Center, QStringLiteral(" AÇAÍ  ")},
         }) {
        c.field->setAlignment(c.alignment);
        EXPECT_EQ(AlignedText(c.text, c.width, *c.field), c.expected) << c.text.toStdString();
    }
    preco.setAlignment(TAlignment::RightJustify);
    nome.setAlignment(TAlignment::LeftJustify);

    TListTabela listing(p.table, QStringLiteral("Produtos"));
    const TListField& name = listing.FListFields()[1];
    EXPECT_EQ(name.title(), QStringLiteral("Descriçã")); // cut to the column
    EXPECT_EQ(name.text(p.table, 0), QStringLiteral("PRODUTO "));
    EXPECT_EQ(listing.FListFields()[2].text(p.table, 0), QStringLiteral("        1,50"));
    // Hidden fields are not listed; an index order names the listing.
    p.table.dataFieldByName(QStringLiteral("Preco")).visible = false;
    p.table.setIndexFieldNames(QStringLiteral("ProdutoNome"));
    TListTabela byName(p.table, QStringLiteral("Relatório de Produtos"));
    EXPECT_EQ(byName.FListFields().size(), 2u);
    EXPECT_EQ(byName.title(), QStringLiteral("Relatório de Produtos por Descrição"));
}

// The listing as the printer gets it, read back from the PDF by poppler's pdftotext.
TEST(ListagemTest, SixtyProductsOnA4HaveTheTitleOnTheFirstPageAndACounterOnEach) {
    UserInterface::SetApplicationTitle(QStringLiteral("Quirel"));
    Clock::Manual clock(TDateTime::fromQDateTime(QDateTime(QDate(2024, 3, 6), QTime(14, 30))));
    Produtos p(60);
    TListTabela listing(p.table, QStringLiteral("Relatório de Produtos"));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("produtos.pdf"));
    SaveAsPdf(listing, pdf);

    const QStringList pages = PdfPages(pdf);
    ASSERT_EQ(pages.size(), listing.PageCount());
    ASSERT_GE(pages.size(), 2) << "60 rows fill more than one A4 page";
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString& page = pages[i];
        EXPECT_TRUE(page.contains(QStringLiteral("Página %1 de %2").arg(i + 1).arg(pages.size())));
        EXPECT_EQ(page.contains(QStringLiteral("Relatório de Produtos")), i == 0);
        EXPECT_EQ(page.contains(QStringLiteral("qua., 06/mar./2024 14:30")), i == 0);
        // Every page starts with the column titles.
        EXPECT_TRUE(
            page.contains(QRegularExpression(QStringLiteral("Código\\s+Descrição\\s+Preço"))));
    }
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("Quirel")) ||
                pages[0].trimmed().startsWith(QStringLiteral("Quirel")));
    // The records run on from one page to the next, none lost, none twice.
    const int first = listing.RowsPerPage(1);
    const auto row = [](int i) {
        return QStringLiteral("PRODUTO %1 AÇAÍ").arg(i, 2, 10, QLatin1Char('0'));
    };
    EXPECT_TRUE(pages[0].contains(row(first)));
    EXPECT_FALSE(pages[0].contains(row(first + 1)));
    EXPECT_TRUE(pages[1].contains(row(first + 1)));
    EXPECT_TRUE(pages.last().contains(row(60)));
    EXPECT_TRUE(pages.last().contains(
        QRegularExpression(QStringLiteral("60\\s+PRODUTO 60 AÇAÍ\\s+90,00"))));
    int listed = 0;
    for (const QString& page : pages)
        listed += int(page.count(QStringLiteral(" AÇAÍ")));
    EXPECT_EQ(listed, 60);
}
