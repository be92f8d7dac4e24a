// The filters of the datasets: what an expression keeps, in memory and as a statement whose
// values are bound, and what it refuses.
#include "Lib/Db/DataSetFilter.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/Table.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own database and an open vwProdutos, so a filter set by one test does not
// reach the next. The helpers run one filter by two routes, record by record in the dataset and as
// the WHERE of a statement.
class DataSetFilterTest : public ::testing::Test {
protected:
    // The row goes in before the open so that the dataset holds it. Its quote, accents, rate of
    // 7.5 and date are what several cases below look for.
    void SetUp() override {
        ExecuteSQL(QStringLiteral(
            "INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Aliquota, Venda, SetorID, "
            "FabricacaoData) VALUES (300, 'PÃO D''ÁGUA', 7.5, 1, 1, '2024-03-05 00:00:00.000')"));
        products.setTableName(QStringLiteral("vwProdutos"));
        products.open();
    }
    // The codes of the products the filter keeps, read in memory.
    QList<qint64> kept(const TDataSetFilter& filter) {
        // The filter stays on products until the next call replaces it. The codes are sorted
        // because the walk follows the dataset's own order, while the expected lists are
        // ascending.
        products.setRecordFilter(filter);
        QList<qint64> ids;
        for (products.first(); !products.eof(); products.next())
            ids << products.dataFieldByName(QStringLiteral("ProdutoID")).asInteger();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The same through a statement with the filter's condition.
    QList<qint64> selected(const TDataSetFilter& filter) {
        // One call to sqlCondition returns the text and fills params, so the two must reach the
        // statement together.
        QVariantList params;
        const QString where = filter.sqlCondition(products, params);
        TStatement s(db.connection(), QStringLiteral("SELECT ProdutoID FROM vwProdutos\nWHERE ") +
                                          where + QStringLiteral("\nORDER BY ProdutoID"));
        s.execute(params);
        QList<qint64> ids;
        for (s.result().first(); !s.result().eof(); s.result().next())
            ids << s.result().field(0).asInt64();
        return ids;
    }

    // Must stay declared before products: the table takes the address of this database's
    // connection, and members are destroyed in reverse order, so the table goes first.
    TestDatabase db{true};
    TTable products{&db.connection()};
};

} // namespace

TEST_F(DataSetFilterTest, AnExpressionKeepsTheSameRecordsInMemoryAndInAStatement) {
    struct Case {
        const char* expression;
        QList<qint64> ids;
    };
    // 7,5 and '7,5' and 7.5 all read as the same number, and 05/03/2024 is day first, matching the
    // stored 2024-03-05. AND binds before OR: in the 'X*' case product 100 is kept by the last
    // comparison alone.
    for (const Case& c : std::vector<Case>{
             {"[ProdutoNome] = 'PÃO D''ÁGUA'", {300}},
             {"ProdutoNome = 'P*'", {101, 110, 300, 900}},
             {"[ProdutoNome] <> 'P*' AND [Venda] = 0", {102, 103}},
             {"[Aliquota] > 18 OR [Aliquota] < 6", {201, 900, 901}},
             {"[Aliquota] = 7,5", {300}},
             {"[Aliquota] >= '7,5' AND [Aliquota] <= 7.5", {300}},
             {"([SetorID] = 2 OR [SetorID] = 1) AND [Venda] = 0", {101, 102, 103}},
             {"[FabricacaoData] = '05/03/2024'", {300}},
             {"[FabricacaoData] <> NULL", {300}},
             {"[ProdutoNome] = 'X*' AND [Venda] = 0 OR [ProdutoID] = 100", {100}},
             // Text that would close the quote and add a condition is only a name.
             {"[ProdutoNome] = 'x'' OR ''1''=''1'", {}},
             {"[ProdutoNome] = '%'", {}},
         }) {
        SCOPED_TRACE(c.expression);
        const TDataSetFilter filter = TDataSetFilter::Parse(QString::fromUtf8(c.expression));
        EXPECT_EQ(kept(filter), c.ids);
        EXPECT_EQ(selected(filter), c.ids);
        // Written back as text, it reads the same.
        EXPECT_EQ(kept(TDataSetFilter::Parse(filter.text())), c.ids) << filter.text().toStdString();
    }
}

TEST_F(DataSetFilterTest, TextsCompareWithoutCaseAndByTheirBeginningUnlessTold) {
    TDataSetFilter filter = TDataSetFilter::Parse(QStringLiteral("[ProdutoNome] = 'pão d''água'"));
    EXPECT_EQ(kept(filter), QList<qint64>{300});
    // The option is changed on the filter already parsed, and takes effect because kept hands the
    // filter to the dataset again.
    filter.caseSensitive = true;
    EXPECT_TRUE(kept(filter).isEmpty());

    TDataSetFilter prefix = TDataSetFilter::Parse(QStringLiteral("[ProdutoNome] = 'CERV*'"));
    EXPECT_EQ(kept(prefix), QList<qint64>{201});
    prefix.partialCompare = false; // the asterisk is a character like the others
    EXPECT_TRUE(kept(prefix).isEmpty());
    EXPECT_TRUE(selected(prefix).isEmpty());
}

TEST_F(DataSetFilterTest, WhatCannotBeReadIsRefusedWithWhy) {
    struct Case {
        const char* expression;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"[ProdutoNome] = 'abc", "Expressão de filtro inválida: falta fechar um texto entre "
                                      "aspas."},
             {"[Aliquota] >", "Expressão de filtro inválida: falta um valor no fim."},
             {"[ProdutoNome] = 'a' AND", "Expressão de filtro inválida: falta um campo no fim."},
             {"([Venda] = 1", "Expressão de filtro inválida: falta fechar um parêntese."},
             {"[Venda] 1", "Expressão de filtro inválida: uma comparação era esperada em \"1\"."},
             {"[Venda] > NULL", "Expressão de filtro inválida: NULL só pode ser comparado com = "
                                "ou <>."},
             {"[Nada] = 1", "Campo 'Nada' não encontrado."},
             {"[Aliquota] = 'abc'", "'abc' não é um valor válido para o campo 'Aliquota'."},
         }) {
        SCOPED_TRACE(c.expression);
        try {
            // Parse never sees the dataset, so an unknown field or a value that does not suit its
            // field can only be found once the filter meets products. Hence kept wraps the call,
            // and both kinds of refusal land in the same catch.
            kept(TDataSetFilter::Parse(QString::fromUtf8(c.expression)));
            ADD_FAILURE() << "accepted";
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST_F(DataSetFilterTest, EqualitiesOfTheFormPageReadBackAsThemselves) {
    const TDataSetFilter form = TDataSetFilter::Equalities(
        {{QStringLiteral("ProdutoNome"), QStringLiteral("PÃO D'ÁGUA")},
         {QStringLiteral("SetorID"), QString()}, // an empty box adds nothing
         {QStringLiteral("Venda"), QStringLiteral("1")}});
    EXPECT_TRUE(form.isEqualities());
    // Three pairs go in and two comparisons come out. Each value is quoted, the 1 of Venda too,
    // and the quote inside the name is doubled so that Parse can read the text back.
    EXPECT_EQ(form.text(), QStringLiteral("[ProdutoNome] = 'PÃO D''ÁGUA' AND [Venda] = '1'"));
    EXPECT_EQ(form.equalities().size(), 2);
    EXPECT_EQ(kept(form), QList<qint64>{300});

    EXPECT_TRUE(TDataSetFilter::Parse(form.text()).isEqualities());
    // Three ways to stop being a list of equalities: a comparison other than =, an OR, and a field
    // that appears twice.
    for (const char* other : {"[Venda] = 1 AND [Aliquota] > 2", "[Venda] = 1 OR [SetorID] = 1",
                              "[Venda] = 1 AND [Venda] = 0"})
        EXPECT_FALSE(TDataSetFilter::Parse(QString::fromUtf8(other)).isEqualities()) << other;
    EXPECT_TRUE(TDataSetFilter().isEmpty());
    // The empty filter replaces the one left by the kept call above. The 12 includes the row added
    // by SetUp.
    EXPECT_EQ(kept(TDataSetFilter()).size(), 12); // every product again
}
