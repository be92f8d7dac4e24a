/*
 * Checks how a composed product is broken down into order lines for its components: the quantity
 * arithmetic, the numbering of the lines, the depth limit and the reuse of component data already
 * read. Each fixture test builds a small product tree in a fresh test database, expands it and
 * compares the returned lines. The product at the root gets no line of its own, while a composed
 * product below it gets one followed by its parts.
 */
#include "service/Composicoes.h"
#include "Lib/DadosGuardados.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"
#include "reference/Referencias.h"
#include "tests/support/TestDatabase.h"

#include <algorithm>

namespace {

class ComposicoesTest : public ::testing::Test {
protected:
    // Tests reuse product ids (both chains start at 9000, with different lengths), so anything
    // cached by id has to go before the new database is opened and again after the old one is
    // closed.
    void SetUp() override {
        ForgetReferenceCaches();
        db = std::make_unique<TestDatabase>(true);
    }
    void TearDown() override {
        db.reset();
        ForgetReferenceCaches();
    }
    void product(qint64 id, const char* tipo2, double perda = 0) {
        ExecuteWithParams(
            QStringLiteral("INSERT INTO vwProdutos (ProdutoID, ProdutoNome, Tipo2, Perda, UN) "
                           "VALUES (:ID, :Nome, :Tipo2, :Perda, 'UN')"),
            QVariantList{id, QStringLiteral("PRODUTO %1").arg(id), QLatin1String(tipo2), perda});
    }
    // The quantity is per single unit of the parent, so it multiplies down the tree.
    void component(qint64 parent, qint64 child, double qde) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwProdutosComposicoes (ProdutoID, "
                                         "Produto2ID, QDE) VALUES (:P, :C, :Q)"),
                          QVariantList{parent, child, qde});
    }
    // A chain of composed products 9000 → 9001 → … → 9000 + levels, the last one plain.
    void chain(int levels) {
        // Inclusive bound: there is one product more than there are links. chain(3) creates 9000
        // to 9003, and expanding 9000 gives three lines.
        for (int i = 0; i <= levels; ++i)
            product(9000 + i, i < levels ? "C" : "M");
        for (int i = 0; i < levels; ++i)
            component(9000 + i, 9001 + i, 1);
    }
    TPAFInfoPedidoProdutos expand(qint64 produto, double qde, qint16 item = 1) {
        TPAFInfoPedidoProdutos itens;
        // The counter starts afresh at 1 on each call and moves on before a line is numbered, so
        // the first component gets SubItem 2.
        qint16 sub = 1;
        ExpandirComposicao(itens, item, sub, 1, 1.0, qde, 7, produto, 64, 0);
        return itens;
    }
    std::unique_ptr<TestDatabase> db;
};

} // namespace

// Loss is a percentage added to the product of the quantities. The result is cut, not rounded, to
// four decimals: rounding would turn 0.00009 into 0.0001 and keep the line.
TEST(QuantidadeDoComponente, LossAndTruncation) {
    EXPECT_DOUBLE_EQ(QuantidadeDoComponente(0.5, 3, 1, 10, false), 1.65);
    EXPECT_DOUBLE_EQ(QuantidadeDoComponente(1, 2, 1, 0, false), 2);
    EXPECT_DOUBLE_EQ(QuantidadeDoComponente(0.00003, 3, 1, 0, false),
                     0.0000); // 0.00009 truncates to 0
    EXPECT_DOUBLE_EQ(QuantidadeDoComponente(0.33333, 1, 1, 0, false), 0.3333);
}

TEST_F(ComposicoesTest, ComponentsWithLossAndNumbering) {
    product(8000, "C");
    product(8001, "M", 10);
    product(8002, "M");
    product(8003, "P");
    product(8004, "M");
    component(8000, 8001, 0.5);     // 0.5 × 3 + 10 % = 1.65
    component(8000, 8002, 0.00003); // 0.00009: skipped, takes no number
    component(8000, 8003, 1);       // composed itself: its parts follow it
    component(8003, 8004, 2);
    const TPAFInfoPedidoProdutos itens = expand(8000, 3, 4);
    ASSERT_EQ(itens.size(), 3u);
    EXPECT_EQ(itens[0].ProdutoID, 8001);
    EXPECT_DOUBLE_EQ(itens[0].QDE, 1.65);
    EXPECT_EQ(itens[0].SubItem, 2);
    EXPECT_EQ(itens[1].ProdutoID, 8003);
    EXPECT_EQ(itens[1].SubItem, 3);
    EXPECT_EQ(itens[2].ProdutoID, 8004);
    // 2 per unit of 8003, times the 3 units of 8003 that the order needs.
    EXPECT_DOUBLE_EQ(itens[2].QDE, 6);
    EXPECT_EQ(itens[2].SubItem, 4);
    for (const auto& i : itens) {
        EXPECT_EQ(i.Item, 4);
        EXPECT_EQ(i.Status, 64);
        EXPECT_EQ(i.SetorID, 7) << "a component without a sector of its own takes the parent's";
        EXPECT_EQ(i.Preco.units(), 0);
    }
}

TEST_F(ComposicoesTest, SevenLevelsFailAndTheNextOrderExpandsAgain) {
    chain(8); // 9000 expands at depth 0, …, 9007 would expand at depth 7
    // Caught by hand because the message matters too: it names 9006, the parent of the 9007 that
    // would go too deep.
    try {
        expand(9000, 1);
        FAIL() << "seven levels must fail";
    } catch (const EError& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Desculpe, o número máximo de consultas aninhadas foi alcançado para o "
                           "produto \"'PRODUTO 9006'\"."));
    }
    // Down to depth 6 still expands, and the depth was restored by the failure.
    const TPAFInfoPedidoProdutos six = expand(9001, 1);
    EXPECT_EQ(six.size(), 7u);
    EXPECT_EQ(six.back().ProdutoID, 9008);
}

TEST_F(ComposicoesTest, TheComponentsAreReadOnceUntilTheDatabaseSaysTheyChanged) {
    chain(3);
    DadosGuardados::Verificar(Session()); // notes where the counter of changes is
    int statements = 0;
    // Installed after the check above so that its own queries are not counted.
    Session().willExecute = [&](const QString&) { ++statements; };
    expand(9000, 1);
    EXPECT_GE(statements, 3); // one read per level
    statements = 0;
    // A different quantity still needs no query, so what is kept is the composition and not the
    // computed lines.
    EXPECT_EQ(expand(9000, 2).size(), 3u);
    EXPECT_EQ(statements, 0);
    // The hook holds a reference to a local variable and must not outlive this test body.
    Session().willExecute = nullptr;

    // A component added to the middle level is in the next expansion once the cycle's check
    // has seen the change.
    product(9100, "M");
    component(9001, 9100, 2);
    // Still three lines: the insert alone does not refresh what was kept.
    EXPECT_EQ(expand(9000, 1).size(), 3u);
    EXPECT_TRUE(DadosGuardados::Verificar(Session()));
    const TPAFInfoPedidoProdutos itens = expand(9000, 1);
    ASSERT_EQ(itens.size(), 4u);
    EXPECT_TRUE(std::any_of(itens.begin(), itens.end(), [](const TPAFInfoPedidoProduto& i) {
        return i.ProdutoID == 9100 && i.QDE == 2;
    }));
}
