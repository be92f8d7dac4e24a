// The sale record: the sale-number rule, finding and loading a sale, inserting it with its
// companion rows and writing a record over it.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFPreVenda.h"
#include "reference/Referencias.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Raw Currency units are ten-thousandths. The figures give 100 - 10 + 9 = 99.00, and the freight
// sits in Frete2, so a total that took it in would show up as 104.00.
TPAFInfoLancamento valores() {
    TPAFInfoLancamento info;
    info.Valor = Currency::fromUnits(1000000);     // 100.00
    info.Abatimento = Currency::fromUnits(100000); // 10.00
    info.Encargos = Currency::fromUnits(90000);    // 9.00
    info.Frete2 = Currency::fromUnits(50000);      // 5.00
    return info;
}

} // namespace

// ---- The sale-number rule -----------------------------------------------------------------

TEST_F(LedgerTest, SaleNumbersStartAtTheFirstSaleIdNeverBelow10000) {
    // One row is the stored LancamentoInicial, the number asked about, and whether that number
    // must count as a sale id.
    struct Case {
        qint64 stored;
        qint64 numero;
        bool lancamento;
    };
    // The limit that applies is the larger of the stored value and 10000. With 5000 stored, 5000
    // and 9999 are still refused and 10000 is accepted; with 20000 stored, 19999 is refused even
    // though it is above 10000.
    const Case cases[] = {
        {10000, 10000, true}, {10000, 9999, false},  {5000, 9999, false},  {5000, 5000, false},
        {5000, 10000, true},  {20000, 19999, false}, {20000, 20000, true}, {10000, 0, false},
    };
    for (const Case& c : cases) {
        ExecuteSQL(QStringLiteral("UPDATE vwParametros SET LancamentoInicial = %1 "
                                  "WHERE ParametroID = 1")
                       .arg(c.stored));
        // The UPDATE goes straight to the table, so cached parameters are dropped before each
        // check; otherwise a row could be judged by the value of an earlier one.
        ForgetReferenceCaches();
        EXPECT_EQ(TPAFLancamento::IsLancamento(c.numero), c.lancamento)
            << c.numero << " com LancamentoInicial " << c.stored;
    }
}

// ---- Inserting ----------------------------------------------------------------------------

TEST_F(LedgerTest, EachKindGetsItsCompanionRows) {
    // The two flags say which companion rows the kind must get besides its row in vwLancamentos.
    struct Case {
        quint8 tipo;
        bool vendas;
        bool apartamento;
    };
    // Among these kinds only 18 gets a room row, and it gets a sales row as well. Kinds 65, 180
    // and 0 have the main row alone, so code that reads a sale can't count on a companion row
    // being there.
    const Case cases[] = {{16, true, false},  {17, true, false},  {18, true, true},
                          {64, true, false},  {65, false, false}, {180, false, false},
                          {210, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        // The same attendance number serves for every kind, so each check must go by the new id; a
        // count by attendance would pick up the sales of earlier rounds.
        const qint64 id = insere(venda(c.tipo, 3));
        const QString where = QStringLiteral("LancamentoID = %1").arg(id);
        // The cast to int makes a failure print the kind as a number; a quint8 would be streamed
        // as a character.
        EXPECT_EQ(count(QStringLiteral("vwLancamentos"), where), 1) << int(c.tipo);
        EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"), where), c.vendas ? 1 : 0)
            << int(c.tipo);
        EXPECT_EQ(count(QStringLiteral("vwLancamentosApartamentos"), where), c.apartamento ? 1 : 0)
            << int(c.tipo);
    }
}

// A round trip: what goes in through the record must come back through the object's own fields.
// The insert is written out here because insere works on a copy, and this test checks that the
// caller's record receives the id.
TEST_F(LedgerTest, InsertGivesTheNewIdAndStoresTheRecord) {
    TPAFInfoLancamento info = venda(17, 4);
    info.Memorando = QStringLiteral("aniversário");
    info.StatusVenda = 3;
    info.Bloqueado = true;
    info.VendedorID = 2;
    info.Homens = 3;
    info.Criancas = 1;
    info.Credito = money("12.5");
    info.ReservaDeCartaoResponsavel = true;
    connection().beginTrans();
    lancamento->Insert(info);
    connection().commitTrans();
    // An assertion that stops the test, since the reads below depend on this id. New ids start at
    // 10000, which keeps them apart from attendance numbers.
    ASSERT_GE(info.LancamentoID, 10000);
    EXPECT_EQ(lancamento->LancamentoID(), info.LancamentoID);

    // Loading again replaces the fields of the object with what the database holds, so the checks
    // below are on stored values and not on leftovers of the insert.
    ASSERT_TRUE(lancamento->SelectByLancamentoID(info.LancamentoID));
    EXPECT_EQ(lancamento->Tipo, 17);
    EXPECT_EQ(lancamento->Atendimento, 4);
    EXPECT_EQ(lancamento->UnidadeID, 1);
    // Status belongs to the main row and StatusVenda to the sales row. The different values, 64
    // and 3, would reveal a mix-up of the two.
    EXPECT_EQ(lancamento->Status, 64);
    EXPECT_EQ(lancamento->ConexaoID, Conexao);
    EXPECT_EQ(lancamento->HistoricoID, QStringLiteral("10101"));
    EXPECT_EQ(lancamento->Memorando, QStringLiteral("aniversário"));
    EXPECT_EQ(lancamento->StatusVenda, 3);
    EXPECT_TRUE(lancamento->Bloqueado);
    EXPECT_EQ(lancamento->VendedorID, 2);
    EXPECT_EQ(lancamento->Homens, 3);
    // Mulheres was never set: it is stored as NULL and must read back as zero.
    EXPECT_EQ(lancamento->Mulheres, 0);
    EXPECT_EQ(lancamento->Criancas, 1);
    EXPECT_EQ(lancamento->Credito, money("12.5"));
    EXPECT_TRUE(lancamento->ReservaDeCartaoResponsavel);
    // The record gives no Inclusao; the INSERT statement takes it from the server's clock.
    EXPECT_GT(lancamento->Inclusao.value, 0);
    // Emissao was left empty, so the sale counts as open. Kind 17 is a sale, but not a counter
    // one.
    EXPECT_FALSE(lancamento->Emitido());
    EXPECT_TRUE(lancamento->Venda());
    EXPECT_FALSE(lancamento->Balcao());
}

TEST_F(LedgerTest, TheTotalLeavesTheFreightOut) {
    // The record's ValorTotal stays at zero here, so the 99 found below can only have been
    // computed by Insert.
    TPAFInfoLancamento info = valores();
    info.Tipo = 22;
    info.Atendimento = 5;
    const qint64 id = insere(info);
    EXPECT_EQ(Currency::fromVariant(scalar(
                  QStringLiteral("SELECT ValorTotal FROM vwLancamentos WHERE LancamentoID = %1")
                      .arg(id))),
              money("99"));
    // The object carries the computed total too, without a reload.
    EXPECT_EQ(lancamento->ValorTotal(), money("99"));

    // Update computes it the same way, whatever the record's own total says.
    TPAFInfoLancamento lido;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, lido));
    // The freight is left out of the total but must still be stored and read back.
    EXPECT_EQ(lido.Frete2, money("5"));
    // A wrong total is planted on purpose. Update must ignore the 1 and work out 100 - 10 + 9 + 20
    // = 119, with the consumption now counted in.
    lido.ValorTotal = money("1");
    lido.Consumacao = money("20");
    connection().beginTrans();
    lancamento->Update(lido);
    connection().commitTrans();
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    EXPECT_EQ(lancamento->ValorTotal(), money("119"));
}

TEST_F(LedgerTest, ZerosAreNullOnInsertButUpdateKeepsAZeroFiscalDocument) {
    const qint64 id = insere(venda(17, 6));
    // Each IS NULL or comparison yields 1 or 0 in SQLite, so the sum tells how many conditions
    // hold. A comparison with a NULL column makes the whole sum NULL, which reads as 0 and fails
    // the test as well.
    const auto nulls = [&](const QString& columns) {
        return scalar(QStringLiteral("SELECT %1 FROM vwLancamentos WHERE LancamentoID = %2")
                          .arg(columns)
                          .arg(id))
            .toLongLong();
    };
    // Ten conditions are added up, so 10 means that every one of these columns is NULL.
    EXPECT_EQ(
        nulls(QStringLiteral("(EmissaoConexaoID IS NULL) + (NF IS NULL) + "
                             "(DocumentoFiscalID IS NULL) + (LancamentoOrigemID IS NULL) + "
                             "(Emissao IS NULL) + (Movimento IS NULL) + (Requisicao IS NULL) + "
                             "(FornecedorID IS NULL) + (NFSerie IS NULL) + (Modelo IS NULL)")),
        10);
    // The same rule on the sales row. Homens = 2 is there to show that a value other than zero is
    // kept.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(LancamentoID = %1) AND (VendedorID IS NULL) AND "
                                   "(Mulheres IS NULL) AND (Credito IS NULL) AND "
                                   "(ReservaDeCartaoResponsavel IS NULL) AND (Homens = 2)")
                        .arg(id)),
              1);

    // Loading turns the NULLs into zeros, and the record goes back with no other change. Update
    // then writes the zeros of DocumentoFiscalID, NF and LancamentoOrigemID as they are.
    TPAFInfoLancamento info;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, info));
    connection().beginTrans();
    lancamento->Update(info);
    connection().commitTrans();
    // Emissao has to go back to NULL and not to a zero date, because Update only touches rows
    // where it is NULL: a stored zero would leave the sale closed to later updates.
    EXPECT_EQ(
        nulls(QStringLiteral("(DocumentoFiscalID = 0) + (NF = 0) + (LancamentoOrigemID = 0) + "
                             "(EmissaoConexaoID IS NULL) + (Emissao IS NULL)")),
        5);
}

TEST_F(LedgerTest, TheCardSecurityCodeIsNeverStoredNorTheCardNumberBeyondItsLastDigits) {
    // The record holds the full sixteen digits and a code; the row may keep only the last four
    // digits, 1111, and a NULL code.
    TPAFInfoLancamento info = venda(21, 7);
    info.CartaoID = 3;
    info.CartaoNumero = QStringLiteral("4111111111111111");
    info.CartaoCS = 123;
    const qint64 id = insere(info);
    // The condition is used twice, after the insert and after the update, so both writers are held
    // to the same rule.
    const QString where = QStringLiteral("(LancamentoID = %1) AND (CartaoCS IS NULL) AND "
                                         "(CartaoNumero = '1111')")
                              .arg(id);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"), where), 1);

    // A code left in the table by an older writer is wiped by the next update.
    ExecuteSQL(
        QStringLiteral("UPDATE vwLancamentosVendas SET CartaoCS = 999 WHERE LancamentoID = %1")
            .arg(id));
    TPAFInfoLancamento lido;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, lido));
    // Loading does not filter the code, so the record handed to Update really carries 999. It is
    // the write that must drop it.
    EXPECT_EQ(lido.CartaoCS, 999);
    connection().beginTrans();
    lancamento->Update(lido);
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"), where), 1);
}

TEST_F(LedgerTest, WritesNeedATransactionAndTheOwnTransactionsRefuseOne) {
    // The count is compared at the end to prove that none of the refused calls left a sale behind.
    const qint64 antes = count(QStringLiteral("vwLancamentos"));
    TPAFInfoLancamento info = venda(17, 8);
    // The plain Insert and Update leave the transaction to the caller, because they write more
    // than one table and only the caller can undo it all. With none active they refuse.
    EXPECT_EQ(errorOf([&] { lancamento->Insert(info); }),
              QStringLiteral("Desculpe, transação requerida."));
    EXPECT_EQ(errorOf([&] { lancamento->Update(info); }),
              QStringLiteral("Desculpe, transação requerida."));

    TPAFInfoPedido p = pedido(0);
    TPAFInfoPedidoProdutos itens{item(1, 0, 200, 1, "6.5")};
    TPAFInfoLancamentoFormasDePagamento pagamentos;
    TPAFInfoContas contas;
    // From here on the opposite rule is tested: the calls below open and end a transaction of
    // their own, so they can't run inside one that the caller has open.
    connection().beginTrans();
    EXPECT_EQ(errorOf([&] { lancamento->Insert(info, pagamentos, p, itens, contas); }),
              QStringLiteral("Desculpe, já existe uma transação ativa."));
    EXPECT_EQ(errorOf([&] { lancamento->Insert(info, contas); }),
              QStringLiteral("Desculpe, já existe uma transação ativa."));
    // No sale 10000 exists in this database, yet the complaint is about the transaction, so that
    // check comes before the sale is looked up.
    EXPECT_EQ(errorOf([&] { lancamento->IncluirPedidoProduto(10000, p, itens); }),
              QStringLiteral("Desculpe, já existe uma transação ativa."));
    // Refused before anything was done: the lines were not even valued, and the caller's
    // transaction is still the caller's.
    EXPECT_TRUE(itens[0].Tributacao2.isEmpty());
    EXPECT_TRUE(connection().inTransaction());
    connection().rollbackTrans();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), antes);
    EXPECT_EQ(count(QStringLiteral("vwPedidos")), 0);
}

TEST_F(LedgerTest, AServerErrorOnTheSalesRowNamesTheTableAndLeavesNoSale) {
    // The trigger makes the database refuse the sales row. That row needs the id of the main row,
    // so by then the main row is already written and must be undone.
    ExecuteSQL(QStringLiteral("CREATE TRIGGER Recusa BEFORE INSERT ON vwLancamentosVendas "
                              "BEGIN SELECT RAISE(ABORT, 'venda recusada'); END"));
    // The helper insere rolls back and throws the error again, which lets errorOf read the message
    // after the transaction has ended.
    const QString error = errorOf([&] { insere(venda(17, 9)); });
    // Both parts matter: the prefix names the table for the user, and the server's own text must
    // survive behind it.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Lancamentos : "))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("venda recusada"))) << error.toStdString();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
    EXPECT_TRUE(lancamento->IsNew()); // no id of a sale that was rolled back

    // A room row refused: no sale either, and an error without the prefix.
    ExecuteSQL(QStringLiteral("DROP TRIGGER Recusa"));
    // The first trigger had to go, since kind 18 writes a sales row too and would have failed
    // there. Kind 18 is used because kind 17 gets no room row.
    ExecuteSQL(QStringLiteral("CREATE TRIGGER Recusa BEFORE INSERT ON vwLancamentosApartamentos "
                              "BEGIN SELECT RAISE(ABORT, 'quarto recusado'); END"));
    const QString room = errorOf([&] { insere(venda(18, 101)); });
    EXPECT_TRUE(room.startsWith(QStringLiteral("quarto recusado"))) << room.toStdString();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
}

// ---- Updating -----------------------------------------------------------------------------

TEST_F(LedgerTest, UpdateNeverChangesAClosedSale) {
    // The record is loaded while the sale is still open, so its own Emissao is empty and gives no
    // hint of the closing that follows.
    const qint64 id = insere(venda(17, 1));
    TPAFInfoLancamento info;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, info));
    // Another station closes the sale meanwhile.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Emissao = '2026-03-14 23:00:00.000' "
                              "WHERE LancamentoID = %1")
                   .arg(id));
    // The refusal must therefore come from the stored row: the UPDATE asks for Emissao IS NULL,
    // matches no row, and the missing row is reported as an error.
    info.Memorando = QStringLiteral("tarde demais");
    connection().beginTrans();
    const QString error = errorOf([&] { lancamento->Update(info); });
    // Update raises but does not end the transaction; that stays with the caller, who opened it.
    connection().rollbackTrans();
    EXPECT_TRUE(error.startsWith(QStringLiteral("Desculpe, no momento é impossível gravar")))
        << error.toStdString();
    // The row must be as the other station left it: still closed and without the late memo.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Memorando IS NULL) AND "
                                   "(Emissao IS NOT NULL)")
                        .arg(id)),
              1);

    // Emitting an open sale through Update is what closes it.
    const qint64 outra = insere(venda(17, 2));
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(outra, info));
    // The condition looks at the stored Emissao, which is still NULL, so this write goes through
    // and sets the date. A further Update of the same sale would be refused.
    info.Emissao = TDateTime::fromDate(2026, 3, 14);
    info.EmissaoConexaoID = Conexao;
    connection().beginTrans();
    lancamento->Update(info);
    connection().commitTrans();
    ASSERT_TRUE(lancamento->SelectByLancamentoID(outra));
    EXPECT_TRUE(lancamento->Emitido());
    EXPECT_EQ(lancamento->EmissaoConexaoID, Conexao);
}

TEST_F(LedgerTest, UpdateWritesTheInvoiceDataOfItsOwnSale) {
    const qint64 comNota = insere(venda(17, 1));
    const qint64 semNota = insere(venda(17, 2));
    // The invoice columns are filled by direct SQL, on one of the two sales only.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Modelo = '65', NFEChave = 'CHAVE-1', "
                              "NFE = 'S' WHERE LancamentoID = %1")
                   .arg(comNota));
    // The loading order is what makes the test work: the sale with the invoice is loaded last, so
    // the object holds its data when the other sale is written.
    TPAFInfoLancamento a, b;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(semNota, b));
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(comNota, a));
    EXPECT_EQ(lancamento->Modelo, QStringLiteral("65"));
    EXPECT_EQ(lancamento->NFE, QChar(u'S'));
    // The object holds the invoice data of the sale loaded last; the other record's sale
    // keeps its own.
    connection().beginTrans();
    // Writing the sale without an invoice first tempts the object to put its 65 and CHAVE-1 on the
    // wrong row. The second write then checks that this detour did not lose the data of the sale
    // they belong to.
    lancamento->Update(b);
    lancamento->Update(a);
    connection().commitTrans();
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentos"),
              QStringLiteral("(LancamentoID = %1) AND (Modelo IS NULL) AND (NFEChave IS NULL)")
                  .arg(semNota)),
        1);
    // The invoice columns are part of the UPDATE statement, so they are written again each time; a
    // blank one here would have erased the stored key.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Modelo = '65') AND "
                                   "(NFEChave = 'CHAVE-1') AND (NFE = 'S')")
                        .arg(comNota)),
              1);
}

TEST_F(LedgerTest, UpdateWritesTheSalesRowOfSalesOnly) {
    const qint64 id = insere(venda(17, 1));
    TPAFInfoLancamento info;
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, info));
    // These three fields live in vwLancamentosVendas, so they are saved only if Update writes the
    // companion row as well as the main one.
    info.VendedorID = 1;
    info.Mulheres = 4;
    info.Protocolo = QStringLiteral("P-77");
    connection().beginTrans();
    lancamento->Update(info);
    connection().commitTrans();
    // Homens = 2 was not touched after loading; it checks that the update carries the other fields
    // over unchanged.
    EXPECT_EQ(
        count(QStringLiteral("vwLancamentosVendas"),
              QStringLiteral("(LancamentoID = %1) AND (VendedorID = 1) AND (Mulheres = 4) AND "
                             "(Protocolo = 'P-77') AND (Homens = 2)")
                  .arg(id)),
        1);

    // A sale whose sales row is missing cannot be written half.
    ExecuteSQL(QStringLiteral("DELETE FROM vwLancamentosVendas WHERE LancamentoID = %1").arg(id));
    connection().beginTrans();
    // The main row is still open and could be updated; it is the update of the deleted sales row
    // that matches nothing. The rollback then discards what was written of the main row.
    const QString error = errorOf([&] { lancamento->Update(info); });
    connection().rollbackTrans();
    EXPECT_TRUE(error.startsWith(QStringLiteral("não foi possível incluir.")))
        << error.toStdString();
}

// ---- Finding and loading ------------------------------------------------------------------

TEST_F(LedgerTest, GetPAFInfoLancamentoFillsTheSaleWithItsOrdersAndLines) {
    // The fields set here are spread over the main row, the sales row, two orders and their lines,
    // so the test covers each level that the load has to put together.
    TPAFInfoLancamento nova = venda(17, 4);
    nova.VendedorID = 2;
    nova.Bloqueado = true;
    const qint64 id = insere(nova);
    TPAFInfoPedido p1 = pedido(id);
    p1.VendedorID = 2;
    p1.VendedorComissao = 10;
    // Item and SubItem together place a line in its order: 1/0 is the first item, 1/1 a line under
    // it at no price of its own, and 2/0 the second item.
    TPAFInfoPedidoProdutos i1{item(1, 0, 100, 2, "49.8", 64), item(1, 1, 101, 2, "0"),
                              item(2, 0, 200, 1, "6.5", 64)};
    i1[0].Observacoes = QStringLiteral("sem cebola");
    // IncluirPedidoProduto runs its own transaction, so none is opened here. It also puts the new
    // order's id in p1, which the checks below rely on.
    lancamento->IncluirPedidoProduto(id, p1, i1);
    TPAFInfoPedido p2 = pedido(id);
    TPAFInfoPedidoProdutos i2{item(1, 0, 201, 3, "29.7")};
    lancamento->IncluirPedidoProduto(id, p2, i2);

    // The same sale is asked for twice, by its id and by its attendance number 4. Being below the
    // first sale id, 4 is taken as an attendance, and both ways must give the same record.
    for (const qint64 numero : {id, qint64(4)}) {
        TPAFInfoLancamento info;
        ASSERT_TRUE(lancamento->GetPAFInfoLancamento(numero, info)) << numero;
        EXPECT_EQ(info.LancamentoID, id);
        EXPECT_EQ(info.Tipo, 17);
        EXPECT_EQ(info.Atendimento, 4);
        EXPECT_EQ(info.VendedorID, 2);
        EXPECT_TRUE(info.Bloqueado);
        EXPECT_EQ(info.Homens, 2);
        // The sizes are asserted before indexing, so a missing order or line ends the test instead
        // of reading past the end.
        ASSERT_EQ(info.APAFInfoPedido.size(), 2u);
        const TPAFInfoPedido& a = info.APAFInfoPedido[0];
        // The orders come back in the order they were written, and so do the lines within them.
        EXPECT_EQ(a.PedidoID, p1.PedidoID);
        EXPECT_EQ(a.Status, 512);
        EXPECT_EQ(a.Natureza, -1);
        EXPECT_EQ(a.VendedorComissao, 10);
        ASSERT_EQ(a.APAFInfoPedidoProduto.size(), 3u);
        EXPECT_EQ(a.APAFInfoPedidoProduto[0].ProdutoID, 100);
        EXPECT_EQ(a.APAFInfoPedidoProduto[0].PrecoTotal, money("49.8"));
        EXPECT_EQ(a.APAFInfoPedidoProduto[0].Observacoes, QStringLiteral("sem cebola"));
        EXPECT_EQ(a.APAFInfoPedidoProduto[1].SubItem, 1);
        EXPECT_EQ(a.APAFInfoPedidoProduto[2].Item, 2);
        // The line was built without a PedidoID; it got the id of its order when it was written.
        EXPECT_EQ(a.APAFInfoPedidoProduto[2].PedidoID, p1.PedidoID);
        ASSERT_EQ(info.APAFInfoPedido[1].APAFInfoPedidoProduto.size(), 1u);
        // The second order must hold its own single line, with none of the first order's lines
        // mixed in.
        EXPECT_EQ(info.APAFInfoPedido[1].APAFInfoPedidoProduto[0].QDE, 3);
    }
}

TEST_F(LedgerTest, NothingFoundLeavesAnAllZeroRecordAndAClearedObject) {
    const qint64 id = insere(venda(17, 4));
    TPAFInfoLancamento info;
    // The record and the object are both filled first, so that anything a failed search leaves
    // behind is seen.
    ASSERT_TRUE(lancamento->GetPAFInfoLancamento(id, info));
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));

    EXPECT_FALSE(lancamento->GetPAFInfoLancamento(5, info)); // no open sale of table 5
    EXPECT_EQ(info.LancamentoID, 0);
    EXPECT_EQ(info.Tipo, 0);
    EXPECT_EQ(info.Homens, 0);
    EXPECT_TRUE(info.HistoricoID.isEmpty());
    EXPECT_TRUE(info.APAFInfoPedido.empty());
    // GetPAFInfoLancamentoID is asked for an id that does not exist and then for one that does.
    EXPECT_FALSE(lancamento->GetPAFInfoLancamentoID(id + 1, info));
    EXPECT_TRUE(lancamento->GetPAFInfoLancamentoID(id, info));
    EXPECT_EQ(info.LancamentoID, 0); // only the answer counts

    // The object still held the sale loaded above. A failed select must empty it, or a later write
    // could go to a sale that the caller did not ask for.
    EXPECT_FALSE(lancamento->SelectByLancamentoID(id + 1));
    EXPECT_TRUE(lancamento->IsNew());
    EXPECT_EQ(lancamento->Tipo, 0);
    EXPECT_EQ(lancamento->Homens, 0);
    EXPECT_TRUE(lancamento->HistoricoID.isEmpty());
}

TEST_F(LedgerTest, TheOpenSaleOfAnAttendanceIsFoundInThisUnitOnly) {
    // Three sales, each on its own attendance: an open one at 3, a closed one at 4 and an open one
    // at 5 that belongs to unit 2.
    const qint64 aberta = insere(venda(17, 3));
    TPAFInfoLancamento fechada = venda(17, 4);
    fechada.Emissao = TDateTime::fromDate(2026, 3, 13);
    const qint64 emitida = insere(fechada);
    TPAFInfoLancamento outraUnidade = venda(17, 5);
    outraUnidade.UnidadeID = 2;
    const qint64 alheia = insere(outraUnidade);

    struct Case {
        qint64 numero;
        qint64 esperado;
    };
    // Each sale is asked for by attendance and by id. Only the open sale of unit 1 is found, so
    // knowing the id does not get round the conditions on being open and on the unit.
    const Case cases[] = {{3, aberta}, {aberta, aberta}, {4, 0}, {emitida, 0}, {5, 0}, {alheia, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(lancamento->SelectVendaPendenteByLancamentoID(c.numero), c.esperado != 0)
            << c.numero;
        // After a search without result the object's id must be 0, not that of the sale found in
        // an earlier round.
        EXPECT_EQ(lancamento->LancamentoID(), c.esperado) << c.numero;
    }
    // SelectByLancamentoID goes by the id alone and so does load a closed sale.
    EXPECT_TRUE(lancamento->SelectByLancamentoID(emitida));
    EXPECT_TRUE(lancamento->Emitido());

    // An attendance number is turned into the id of its open sale, or into 0 when it has none.
    EXPECT_EQ(lancamento->GetLancamentoID(3), aberta);
    EXPECT_EQ(lancamento->GetLancamentoID(4), 0);
    EXPECT_EQ(lancamento->GetLancamentoID(emitida), emitida); // a sale id is taken as it is
    EXPECT_EQ(lancamento->GetLancamentoTipo(3), 17);
    EXPECT_EQ(lancamento->GetLancamentoTipo(aberta), 17);
    // The kind is looked up among open sales only, so this closed one answers 0 although
    // GetLancamentoID above gives its id back.
    EXPECT_EQ(lancamento->GetLancamentoTipo(emitida), 0);
    EXPECT_EQ(lancamento->GetLancamentoTipo(4), 0);
    EXPECT_TRUE(lancamento->Exists(3));
    EXPECT_TRUE(lancamento->Exists(emitida)); // closed, but it exists
    EXPECT_FALSE(lancamento->Exists(4));
    EXPECT_FALSE(lancamento->Exists(alheia + 1));
}

TEST_F(LedgerTest, TheOtherLookupsFindTheirSale) {
    // A delivery has no attendance number; its open sale is found through the client. The id is
    // stored as text and searched for as a number.
    TPAFInfoLancamento delivery = venda(22, 0);
    delivery.ClienteID = QStringLiteral("321");
    const qint64 entrega = insere(delivery);
    insere(venda(17, 3));
    EXPECT_TRUE(lancamento->SelectVendaPendenteByClienteID(321, atDelivery));
    EXPECT_EQ(lancamento->LancamentoID(), entrega);
    // The client does have an open sale, but of another kind of attendance, so the kind must be
    // part of the search.
    EXPECT_FALSE(lancamento->SelectVendaPendenteByClienteID(321, atMesa));

    // The latest sale of a fiscal coupon.
    ExecuteSQL(
        QStringLiteral("INSERT INTO vwDocumentosFiscais (DocumentoFiscalID, Documento, ECFID, "
                       "CCF) VALUES (1, 100, 2, 555), (2, 100, 2, 555), (3, 65, 2, 555)"));
    // All three documents share ECF 2 and CCF 555. The first two sales differ in date and document
    // id, and the later of them is the one expected.
    TPAFInfoLancamento antiga = venda(16, 0);
    antiga.DocumentoFiscalID = 1;
    antiga.Emissao = TDateTime::fromDate(2026, 3, 1);
    insere(antiga);
    TPAFInfoLancamento recente = antiga;
    recente.DocumentoFiscalID = 2;
    recente.Emissao = TDateTime::fromDate(2026, 3, 2);
    const qint64 ultima = insere(recente);
    // This sale is the newest of the three, but its Documento is 65 where the others have 100. The
    // coupon search must pass it over and still answer the sale of 2 March.
    TPAFInfoLancamento nfce = antiga;
    nfce.DocumentoFiscalID = 3;
    nfce.Emissao = TDateTime::fromDate(2026, 3, 3);
    const qint64 outroDocumento = insere(nfce);
    EXPECT_TRUE(lancamento->SelectVendaByECFIDeCCF(2, 555));
    EXPECT_EQ(lancamento->LancamentoID(), ultima);
    EXPECT_FALSE(lancamento->SelectVendaByECFIDeCCF(2, 556));
    // A search by the document's own id has no such limit and finds the sale that the coupon
    // search passed over.
    EXPECT_TRUE(lancamento->SelectByDocumentoFiscalID(3));
    EXPECT_EQ(lancamento->LancamentoID(), outroDocumento);
}

TEST_F(LedgerTest, ARoomSaleLoadsItsRoomRow) {
    TPAFInfoLancamento quarto = venda(18, 101);
    const qint64 id = insere(quarto);
    // The room fields are set in the table itself, since venda does not fill them; the test is
    // only about loading.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentosApartamentos SET Status = 2, QtdAdultos = 2, "
                              "ValorDiaria = 180, Observacao = 'vista mar' WHERE LancamentoID = %1")
                   .arg(id));
    // The joined tables each have a Status and an Edicao, so the values here are chosen to be told
    // apart from those of the other rows.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentosVendas SET Status = 7, "
                              "Edicao = '2026-03-14 10:00:00.000' WHERE LancamentoID = %1")
                   .arg(id));
    ASSERT_TRUE(lancamento->SelectVendaPendenteByLancamentoID(101));
    // The statuses 64, 7 and 2 come from the main, the sales and the room row, and each must land
    // in its own field.
    EXPECT_EQ(lancamento->Status, 64);
    EXPECT_EQ(lancamento->StatusVenda, 7);
    EXPECT_EQ(lancamento->StatusApartamento, 2);
    EXPECT_EQ(lancamento->QtdAdultos, 2);
    EXPECT_EQ(lancamento->ValorDiaria, money("180"));
    EXPECT_EQ(lancamento->Observacao, QStringLiteral("vista mar"));
    // Edicao is taken from the sales row; the main row's was set by the clock when the sale was
    // inserted.
    EXPECT_EQ(lancamento->Edicao, TDateTime::fromText(QStringLiteral("2026-03-14 10:00:00.000")));
}

// ---- Statement texts ----------------------------------------------------------------------

TEST(LancamentoSQL, InsertsReadTheirOwnIdentityBack) {
    // These tests only compare text and need no database, which is how the SQL Server statements
    // are covered while the rest runs on SQLite.
    for (const QString& text :
         {TPAFLancamento::InsertSQL(dlSqlServer), TPAFPedido::InsertSQL(dlSqlServer, false),
          TPAFPedidoProduto::InsertSQL(dlSqlServer), TPAFConta::InsertSQL(dlSqlServer),
          TPAFPreVenda::InsertSQL(dlSqlServer)}) {
        // @@IDENTITY gives the last identity of the session in any scope, so a trigger that
        // inserts elsewhere would change the answer. SCOPE_IDENTITY() keeps to the statement's own
        // scope, and must be read in the same batch as the INSERT.
        EXPECT_FALSE(text.contains(QStringLiteral("@@IDENTITY"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral(";\nSELECT SCOPE_IDENTITY() ")))
            << text.toStdString();
    }
    EXPECT_TRUE(TPAFLancamento::InsertSQL(dlSqlite).endsWith(
        QStringLiteral("\nSELECT last_insert_rowid() LancamentoID;")));
}

TEST(LancamentoSQL, InsertNamesTheColumnsInOrder) {
    const QString text = TPAFLancamento::InsertSQL(dlSqlServer);
    // Columns and values are matched by position, so the two lists must keep the same order:
    // Inclusao and Edicao take the two GETDATE() calls and ConexaoID the first parameter.
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "INSERT INTO vwLancamentos\n(Inclusao, Edicao, ConexaoID, LancamentoOrigemID, Status, "
        "Tipo, "
        "Atendimento, AtendimentoID, UnidadeID, HistoricoID, CentroDeResultadoID, ClienteID, "
        "FornecedorID, Memorando, Requisicao, Emissao, EmissaoConexaoID, Movimento, NF, NFSerie, "
        "NFSubSerie, Valor, Abatimento, AbatimentoPercentual, Bonificacao, Encargos, ContraVale, "
        "Consumacao, Frete, ValorTotal, Troco, DocumentoFiscalID, Modelo, Operacao, "
        "NFENaturezaDaOperacao, NFE, NFERecibo, NFEChave, NFEAutorizacao, NFEStatus, NFEMotivo, "
        "NFEDadosComplementares, NFESaidaEntrada, NFEFormaDePagamento)\nVALUES\n(GETDATE(), "
        "GETDATE(), :ConexaoID, :LancamentoOrigemID, :Status,")))
        << text.toStdString();
    // The companion row receives LancamentoID as a parameter, so it can only be inserted once the
    // main row has its id.
    EXPECT_TRUE(TPAFLancamento::InsertVendaSQL().startsWith(
        QStringLiteral("INSERT INTO vwLancamentosVendas\n(LancamentoID, Edicao, Status, Bloqueado, "
                       "VendedorID, CorretorID, CorretorBonus, EntregadorID, FreteID, "
                       "TaxaDeServicoID, Envio, SequencialDiario, PacoteID, Credito, CheckInID, "
                       "CheckInConsumacao, EntregaNome, EnderecoID, Homens, Mulheres, Criancas, "
                       "Dinheiro, Cheque, CartaoID, CartaoNumero, CartaoValidade, CartaoCS, "
                       "ReservaDeCartaoID, ReservaDeCartaoResponsavel, Protocolo)\nVALUES\n"
                       "(:LancamentoID, GETDATE(), :Status, :Bloqueado,")));
    // With no identity to read back, the statement answers how many rows it wrote.
    EXPECT_TRUE(TPAFLancamento::InsertVendaSQL().endsWith(
        QStringLiteral(":Protocolo);\nSELECT @@ROWCOUNT RowsAffected;")));
    EXPECT_TRUE(TPAFLancamento::InsertApartamentoSQL().contains(
        QStringLiteral("VALUES\n(:LancamentoID, GETDATE(), GETDATE(), :Status, :Entrada,")));
}

TEST(LancamentoSQL, UpdateOfASaleCarriesTheOpenSaleCondition) {
    const QString text = TPAFLancamento::UpdateSQL();
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "UPDATE vwLancamentos SET\nEdicao = GETDATE(),\nConexaoID = :ConexaoID,\n")));
    // The open-sale condition sits in the UPDATE itself, so no other station can close the sale
    // between a check and the write. A count of 0 is how the caller learns that the sale was
    // closed or is gone.
    EXPECT_TRUE(text.endsWith(QStringLiteral(
        "NFEFormaDePagamento = :NFEFormaDePagamento\nWHERE\n(LancamentoID = :LancamentoID) AND\n"
        "(Emissao IS NULL);\nSELECT @@ROWCOUNT RowsAffected;")))
        << text.toStdString();
    // AtendimentoID is written by the INSERT only; an update leaves it as it is.
    EXPECT_FALSE(text.contains(QStringLiteral("AtendimentoID")));
    // The sales row has no Emissao to test, so its update goes by the id alone and relies on the
    // main update to refuse a closed sale.
    EXPECT_TRUE(TPAFLancamento::UpdateVendaSQL().endsWith(
        QStringLiteral("Protocolo = :Protocolo\nWHERE\n(LancamentoID = :LancamentoID);\n"
                       "SELECT @@ROWCOUNT RowsAffected;")));
}

TEST(LancamentoSQL, TheLookupJoinsTheThreeRows) {
    // SelectSQL takes the condition from its caller and puts it after the joins, so the condition
    // must use the aliases L, V and A.
    const QString text = TPAFLancamento::SelectSQL({QStringLiteral("(L.LancamentoID = 10000);")});
    EXPECT_TRUE(text.startsWith(QStringLiteral("SELECT\nL.LancamentoID, L.Inclusao, L.Edicao, ")));
    EXPECT_TRUE(text.contains(QStringLiteral("A.Status AS StatusApartamento")));
    // The joins are LEFT joins because many sales have no room row and some kinds have no sales
    // row either; an inner join would make those impossible to load.
    EXPECT_TRUE(text.endsWith(
        QStringLiteral("FROM\nvwLancamentos L LEFT JOIN\n"
                       "vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID LEFT JOIN\n"
                       "vwLancamentosApartamentos A ON L.LancamentoID = A.LancamentoID\nWHERE\n"
                       "(L.LancamentoID = 10000);")));
}
