// The order and order line records: reading, inserting, updating, confirming and
// cancelling lines.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Gives each test one stored sale to hang its orders on. posta writes through IncluirPedidoProduto
// without opening a transaction itself, while tests that call Insert or Update on the records
// directly must open one first.
class PedidoTest : public LedgerTest {
protected:
    void SetUp() override {
        LedgerTest::SetUp();
        // The member venda hides the fixture's function of the same name, so the call has to be
        // qualified with LedgerTest::.
        venda = insere(LedgerTest::venda(17, 3));
    }
    // Posts an order with lines and answers its id.
    qint64 posta(TPAFInfoPedidoProdutos itens, qint16 status = 512) {
        // The record is kept in a local because IncluirPedidoProduto writes the new PedidoID back
        // into it, and that is what the caller gets. The lines are a copy, so nothing written to
        // them reaches the caller.
        TPAFInfoPedido p = pedido(venda);
        p.Status = status;
        lancamento->IncluirPedidoProduto(venda, p, itens);
        return p.PedidoID;
    }
    qint64 venda = 0;
};

} // namespace

TEST_F(PedidoTest, AnOrderIsStoredAndReadBack) {
    TPAFPedido& pedidos = lancamento->PAFPedido();
    TPAFInfoPedido p = pedido(venda);
    p.VendedorID = 2;
    p.VendedorComissao = 12.5;
    // Four decimals on purpose: the amount must come back exactly, with no rounding to cents.
    p.VendedorComissaoValor = money("1.2537");
    p.CorretorID = 9;
    p.CorretorComissao = 2.25;
    p.LancamentoOrigemID = 12345; // not written on the session connection
    connection().beginTrans();
    pedidos.Insert(p);
    connection().commitTrans();
    ASSERT_GT(p.PedidoID, 0);
    // Insert leaves the new id in two places, the record passed in and the object itself.
    EXPECT_EQ(pedidos.PedidoID(), p.PedidoID);

    TPAFInfoPedido lido;
    ASSERT_TRUE(pedidos.SelectByPedidoID(p.PedidoID, lido));
    EXPECT_EQ(lido.PedidoID, p.PedidoID);
    EXPECT_EQ(lido.LancamentoID, venda);
    EXPECT_EQ(lido.Status, 512);
    EXPECT_EQ(lido.Natureza, -1);
    EXPECT_EQ(lido.ConexaoID, Conexao);
    EXPECT_EQ(lido.AmbienteID, 1);
    EXPECT_EQ(lido.Requisicao, p.Requisicao);
    EXPECT_EQ(lido.VendedorID, 2);
    EXPECT_EQ(lido.VendedorComissao, 12.5);
    EXPECT_EQ(lido.VendedorComissaoValor, money("1.2537"));
    EXPECT_EQ(lido.CorretorID, 9);
    EXPECT_EQ(lido.CorretorComissao, 2.25);
    // The 12345 given above was dropped. The column is NULL and reads back as 0, so only the count
    // below can tell NULL from a stored zero.
    EXPECT_EQ(lido.LancamentoOrigemID, 0);
    EXPECT_EQ(pedidos.VendedorComissao, money("12.5")); // percent as currency on the object
    EXPECT_EQ(
        count(QStringLiteral("vwPedidos"),
              QStringLiteral("(PedidoID = %1) AND (LancamentoOrigemID IS NULL)").arg(p.PedidoID)),
        1);

    // The previous read filled both lido and the object. A lookup that finds nothing must reset
    // both, or a caller that ignores the result would go on with the earlier order's values.
    EXPECT_FALSE(pedidos.SelectByPedidoID(p.PedidoID + 1, lido));
    EXPECT_EQ(lido.PedidoID, 0);
    EXPECT_EQ(lido.LancamentoID, 0);
    EXPECT_EQ(lido.VendedorComissao, 0);
    EXPECT_EQ(pedidos.PedidoID(), 0);
    EXPECT_EQ(pedidos.LancamentoID, 0);
}

TEST_F(PedidoTest, AnotherConnectionAlsoWritesTheOriginSale) {
    std::unique_ptr<TConnection> outra = db->openSecond();
    // Declared after outra so that it is destroyed first and does not outlive the connection it
    // was built on.
    TPAFPedido pedidos(*outra);
    TPAFInfoPedido p = pedido(venda);
    p.LancamentoOrigemID = 12345;
    outra->beginTrans();
    pedidos.Insert(p);
    outra->commitTrans();
    EXPECT_EQ(
        count(QStringLiteral("vwPedidos"),
              QStringLiteral("(PedidoID = %1) AND (LancamentoOrigemID = 12345)").arg(p.PedidoID)),
        1);
    TPAFInfoPedido lido;
    ASSERT_TRUE(pedidos.SelectByPedidoID(p.PedidoID, lido));
    EXPECT_EQ(lido.LancamentoOrigemID, 12345);
}

// The same unset sector is stored in two ways: Insert turns it into NULL and Update writes the
// plain 0. A query for orders without a sector therefore has to accept both.
TEST_F(PedidoTest, TheSectorIsNullOnInsertButZeroOnUpdate) {
    TPAFPedido& pedidos = lancamento->PAFPedido();
    TPAFInfoPedido p = pedido(venda);
    connection().beginTrans();
    pedidos.Insert(p);
    const QString where = QStringLiteral("PedidoID = %1").arg(p.PedidoID);
    EXPECT_EQ(count(QStringLiteral("vwPedidos"), where + QStringLiteral(" AND SetorID IS NULL")),
              1);
    // Update takes its values from the object's fields, not from p, and finds the row through the
    // id Insert left there. 512 | 16384 is the 16896 expected below.
    pedidos.Status = 512 | 16384;
    pedidos.Update();
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                    where + QStringLiteral(" AND SetorID = 0 AND Status = 16896")),
              1);
}

TEST_F(PedidoTest, OptionalLineColumnsAreNullOnInsert) {
    TPAFInfoPedidoProdutos itens{item(1, 0, 200, 2, "13")};
    const qint64 pedidoID = posta(itens);
    TPAFPedidoProduto& produtos = lancamento->PAFPedidoProduto();
    // The object holds the id of the line inserted last, which identifies the right row here
    // because the order has a single line.
    const qint64 linha = produtos.PedidoProdutoID();
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(PedidoProdutoID = %1) AND (PedidoID = %2) AND "
                                   "(Bonificacao IS NULL) AND (BonificacaoConclusao IS NULL) AND "
                                   "(Observacoes IS NULL) AND (ProdutoOrigemID IS NULL) AND "
                                   "(SetorID = 0) AND (PrecoTotal = 13)")
                        .arg(linha)
                        .arg(pedidoID)),
              1);

    // An update writes them as values, but the bonus stays NULL when it is 0.
    ASSERT_TRUE(produtos.SelectByPedidoProduto(linha));
    EXPECT_EQ(produtos.QDE, 2);
    EXPECT_EQ(produtos.PrecoTotal, money("13"));
    // The cleared text must reach the row as an empty string, where the insert had stored NULL.
    produtos.Observacoes.clear();
    produtos.Fator = 0;
    connection().beginTrans();
    produtos.Update();
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(PedidoProdutoID = %1) AND (Bonificacao IS NULL) AND "
                                   "(Observacoes = '') AND (ProdutoOrigemID = 0) AND (Fator = 0)")
                        .arg(linha)),
              1);

    // The posted line is the only one in the table, so the next id is free. As with orders, a miss
    // clears what the object held.
    EXPECT_FALSE(produtos.SelectByPedidoProduto(linha + 1));
    EXPECT_EQ(produtos.PedidoProdutoID(), 0);
    EXPECT_EQ(produtos.ProdutoID, 0);
}

TEST_F(PedidoTest, InsertsAndUpdatesNeedATransaction) {
    TPAFPedido& pedidos = lancamento->PAFPedido();
    TPAFPedidoProduto& produtos = lancamento->PAFPedidoProduto();
    TPAFInfoPedido p = pedido(venda);
    // The four writes run with no transaction open and must all stop with the same message. The
    // zero counts afterwards show that the inserts failed before leaving a row.
    for (const auto& write : std::initializer_list<std::function<void()>>{
             [&] { pedidos.Insert(p); }, [&] { pedidos.Update(); },
             [&] { produtos.Insert(item(1, 0, 200, 1, "6.5")); }, [&] { produtos.Update(); }})
        EXPECT_EQ(errorOf(write), QStringLiteral("Desculpe, transação requerida."));
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos")), 0);

    // An update that finds no row is an assertion.
    connection().beginTrans();
    // The transaction gets past the check tested above. The orders table is still empty, so the
    // update affects no row and that alone raises the error.
    EXPECT_TRUE(
        errorOf([&] { pedidos.Update(); }).startsWith(QStringLiteral("não foi possível incluir.")));
    connection().rollbackTrans();
}

TEST_F(PedidoTest, CancellingAnItemStopsItsMainLineAndItsSubLines) {
    const qint64 pedidoID =
        posta({item(1, 0, 120, 1, "15"), item(2, 0, 200, 1, "6.5"), item(3, 0, 100, 1, "24.9"),
               item(3, 1, 101, 1, "0"), item(3, 2, 102, 1, "0"), item(4, 0, 201, 1, "9.9")});
    // A second order with the same item number and product, so that a cancellation filtering by
    // item alone would also stop this line.
    const qint64 outro = posta({item(3, 0, 100, 1, "24.9")});
    lancamento->PAFPedidoProduto().CancelaItem(pedidoID, 3);
    // Counted over both orders first: three stopped lines in all, the main line of item 3 and its
    // two sub-lines. The next count shows that all three belong to the first order.
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("Fator = 0")), 3);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(Fator = 0) AND (PedidoID = %1) AND (Item = 3)").arg(pedidoID)),
              3);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"),
                    QStringLiteral("(Fator = 1) AND (PedidoID = %1)").arg(outro)),
              1);
}

// Confirming flips bit 16384 with an exclusive or, so running it on a row without the bit would
// set it. Only the condition on the bit makes a repeated confirmation harmless.
TEST_F(PedidoTest, ConfirmingClearsTheWaitOnlyWhereItIsSet) {
    const int espera = 16384;
    const qint64 pedidoID =
        posta({item(1, 0, 120, 1, "15", 64 | espera), item(2, 0, 200, 1, "6.5", espera),
               item(3, 0, 201, 1, "9.9", 64)},
              512 | espera);
    // Moves Natureza away from -1, so that the -1 expected below can only come from Confirma.
    ExecuteSQL(
        QStringLiteral("UPDATE vwPedidos SET Natureza = 0 WHERE PedidoID = %1").arg(pedidoID));
    // A cancelled line keeps its wait.
    ExecuteSQL(QStringLiteral("UPDATE vwPedidosProdutos SET Fator = 0 WHERE Item = 2"));
    // The second pass must change nothing. Item 1 goes from 16448 to 64 in the first pass and
    // would return to 16448 in the second if the bit were not checked.
    for (int vez = 0; vez < 2; ++vez) {
        lancamento->PAFPedido().Confirma(pedidoID);
        lancamento->PAFPedidoProduto().Confirma(pedidoID);
        EXPECT_EQ(count(QStringLiteral("vwPedidos"),
                        QStringLiteral("(PedidoID = %1) AND (Status = 512) AND (Natureza = -1)")
                            .arg(pedidoID)),
                  1)
            << vez;
        // The inner ORDER BY puts the lines in item order before they are joined. Item 2 keeps
        // 16384 because it is cancelled, and item 3 never had the bit.
        EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(Status, ',') FROM "
                                        "(SELECT Status FROM vwPedidosProdutos ORDER BY Item)"))
                      .toString(),
                  QStringLiteral("64,16384,64"))
            << vez;
    }
}

TEST(PedidoSQL, ConfirmingAndCancellingTexts) {
    // SQLite has no ^ operator, so the dialect is an argument and the SQL Server text is pinned
    // here without a connection.
    EXPECT_EQ(TPAFPedido::ConfirmaSQL(dlSqlServer, 42),
              QStringLiteral("UPDATE vwPedidos SET\nEdicao = GETDATE(),\nStatus = Status ^ 16384,\n"
                             "Natureza = -1\nWHERE\n(PedidoID = 42) AND\n((Status & 16384) > 0)"));
    // Unlike the order's text, this one also asks for Fator <> 0, which is what leaves the wait on
    // cancelled lines.
    EXPECT_EQ(
        TPAFPedidoProduto::ConfirmaSQL(dlSqlServer, 42),
        QStringLiteral("UPDATE vwPedidosProdutos SET\nEdicao = GETDATE(),\n"
                       "Status = Status ^ 16384\nWHERE\n(PedidoID = 42) AND\n(Fator <> 0) AND\n"
                       "((Status & 16384) > 0)"));
    EXPECT_EQ(TPAFPedidoProduto::CancelaItemSQL(42, 3),
              QStringLiteral("UPDATE vwPedidosProdutos SET\nEdicao = GETDATE(),\nFator = 0\nWHERE\n"
                             "(PedidoID = 42) AND\n(Item = 3);"));
    EXPECT_EQ(TPAFPedido::SelectSQL(),
              QStringLiteral("SELECT *\nFROM vwPedidos\nWHERE PedidoID = :PedidoID"));
}

TEST(PedidoSQL, TheOriginSaleColumnOnlyOffTheSessionConnection) {
    EXPECT_FALSE(
        TPAFPedido::InsertSQL(dlSqlServer, false).contains(QStringLiteral("LancamentoOrigemID")));
    // The values of an INSERT match its columns by position, so the extra parameter must stand at
    // the same place in both lists.
    EXPECT_TRUE(TPAFPedido::InsertSQL(dlSqlServer, true)
                    .contains(QStringLiteral(":LancamentoID, :LancamentoOrigemID, :Natureza")));
    EXPECT_TRUE(
        TPAFPedido::InsertSQL(dlSqlServer, false)
            .startsWith(QStringLiteral(
                "INSERT INTO vwPedidos\n(Inclusao, Edicao, Status, ConexaoID, LancamentoID, "
                "Natureza, UnidadeID, AmbienteID, SetorID, Requisicao, Entrega, VendedorID, "
                "VendedorComissao, VendedorComissaoValor, CorretorID, CorretorComissao)\n"
                "VALUES\n(GETDATE(), GETDATE(), :Status, :ConexaoID,")));
    // The row count is selected in the same batch as the update. Update needs such a count to
    // notice that no row was found.
    EXPECT_TRUE(TPAFPedido::UpdateSQL(false).endsWith(
        QStringLiteral("CorretorComissao = :CorretorComissao\nWHERE\n(PedidoID = :PedidoID);\n"
                       "SELECT @@ROWCOUNT RowsAffected;")));
    EXPECT_TRUE(TPAFPedidoProduto::UpdateSQL().startsWith(
        QStringLiteral("UPDATE vwPedidosProdutos SET\nEdicao = GETDATE(),\nStatus = :Status,\n")));
}
