// The sale's upsert, the locks that hold an open sale for a transaction, the recalculation
// of commissions and bonuses, and the small setters.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFGravacao.h"
#include "ledger/PAFRecalculo.h"
#include "tests/ledger/LedgerFixture.h"

namespace {

// Drives the writing side of a sale against the fixture's database: the tests put rows in place
// with insere and pedidoCom, act through the shared lancamento object, then read the tables back
// with SQL instead of relying on what the object remembers. That object carries state between
// calls: nova prepares a sale, SelectByLancamentoID loads one, and a Grant without arguments
// writes what it holds and leaves the sale's number in LancamentoID(). Locks need a transaction
// opened beforehand, while the upsert with accounts refuses one. The batches for the server are
// compared as text and are not run.
class RecalculoTest : public LedgerTest {
protected:
    // The object prepared as a new sale of a modality, as a point of sale fills it.
    void nova(TFormaDeAtendimento modalidade, qint32 atendimento,
              const QString& cliente = QStringLiteral("-1")) {
        // A customer of -1 means "not given": an update then leaves the stored one alone and an
        // insert stores 0. Fields such as Memorando or CorretorID are set on the object after this
        // call and before Grant.
        lancamento->FillVenda(modalidade, atendimento, cliente, {}, {}, 0, {}, {});
    }
    // Fits both vwLancamentos and vwLancamentosVendas because both are keyed by LancamentoID. The
    // first arg call fills %1 and %2 in one pass, which leaves %3 for the number.
    static QVariant coluna(const QString& tabela, const QString& coluna, qint64 id) {
        return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE LancamentoID = %3")
                          .arg(coluna, tabela)
                          .arg(id));
    }
    // Reads the stored commission, so a test sees a new value only after AjustaValores or a setter
    // has written it. The comparison is made as Currency, which keeps the four decimals the tests
    // rely on.
    static Currency comissao(qint64 pedidoID) {
        return Currency::fromVariant(
            scalar(QStringLiteral("SELECT VendedorComissaoValor FROM vwPedidos WHERE PedidoID = %1")
                       .arg(pedidoID)));
    }
    // IFNULL makes a line that never had a bonus compare equal to Currency(), the same as one
    // whose bonus is 0.
    static Currency bonus(qint64 pedidoProdutoID) {
        return Currency::fromVariant(
            scalar(QStringLiteral("SELECT IFNULL(Bonificacao, 0) FROM vwPedidosProdutos WHERE "
                                  "PedidoProdutoID = %1")
                       .arg(pedidoProdutoID)));
    }
    // SubItem = 0 is needed because an item may also have sub-lines under the same Item number;
    // without it the query could match more than one row.
    static qint64 linha(qint64 pedidoID, qint16 item) {
        return scalar(QStringLiteral("SELECT PedidoProdutoID FROM vwPedidosProdutos WHERE "
                                     "(PedidoID = %1) AND (Item = %2) AND (SubItem = 0)")
                          .arg(pedidoID)
                          .arg(item))
            .toLongLong();
    }
};

} // namespace

// ---- The upsert ---------------------------------------------------------------------------

TEST_F(RecalculoTest, WhichSaleTheUpsertWrites) {
    // These two open sales are the candidates: the upsert must reuse the one of table 4 and must
    // pass over the one of counter number 90. Numbers grow with each insert, so a greater number
    // later on proves a new row.
    const qint64 mesa = insere(venda(17, 4));
    const qint64 balcao = insere(venda(16, 90));

    // A table's open sale is updated and keeps its customer when the object's is -1.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET ClienteID = '77' WHERE LancamentoID = %1")
                   .arg(mesa));
    nova(atMesa, 4);
    lancamento->Memorando = QStringLiteral("sem cebola");
    lancamento->Grant();
    // The same number as before shows that the open sale was found by its attendance and updated,
    // with no second one inserted.
    EXPECT_EQ(lancamento->LancamentoID(), mesa);
    EXPECT_EQ(coluna(QStringLiteral("vwLancamentos"), QStringLiteral("ClienteID"), mesa).toString(),
              QStringLiteral("77"));
    EXPECT_EQ(coluna(QStringLiteral("vwLancamentos"), QStringLiteral("Memorando"), mesa).toString(),
              QStringLiteral("sem cebola"));

    // A counter sale is always a new one, whatever is open for its number.
    nova(atBalcao, 90);
    lancamento->Grant();
    EXPECT_GT(lancamento->LancamentoID(), balcao);
    // A table with no open sale gets one, with its sales row; a customer of -1 is none.
    nova(atMesa, 5);
    lancamento->Grant();
    const qint64 cinco = lancamento->LancamentoID();
    EXPECT_GT(cinco, balcao);
    EXPECT_EQ(
        coluna(QStringLiteral("vwLancamentos"), QStringLiteral("ClienteID"), cinco).toString(),
        QStringLiteral("0"));
    // A new sale is a pair of rows, one in vwLancamentos and one in vwLancamentosVendas under the
    // same number; the later setters write to the second.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("LancamentoID = %1").arg(cinco)),
              1);
    // A delivery never takes an open sale of the customer.
    nova(atDelivery, 0, QStringLiteral("77"));
    lancamento->Grant();
    const qint64 delivery = lancamento->LancamentoID();
    nova(atDelivery, 0, QStringLiteral("77"));
    lancamento->Grant();
    EXPECT_GT(lancamento->LancamentoID(), delivery);
    // Two sales inserted at the start, one counter sale, one for table 5 and two deliveries make
    // 6. The update of table 4 adds none.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 6);
}

// Texts are compared after a full trip through the database, once by the insert and once by the
// update, since each path passes its values separately.
TEST_F(RecalculoTest, QuotesInTextsRoundTripExactly) {
    const QString nome = QStringLiteral("Bar d'Água \"Central\"");
    // The text holds both kinds of quote, a closing parenthesis and semicolons, so it would end
    // the literal early if it were pasted into the statement. It has to be stored as plain data.
    const QString memorando = QStringLiteral("Pedido \"para viagem\"'); DELETE FROM vwPedidos; --");
    nova(atMesa, 4, nome);
    lancamento->Memorando = memorando;
    lancamento->Grant();
    const qint64 id = lancamento->LancamentoID();
    ASSERT_GT(id, 0);
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    EXPECT_EQ(lancamento->ClienteID, nome);
    EXPECT_EQ(lancamento->Memorando, memorando);
    EXPECT_EQ(lancamento->HistoricoID, QStringLiteral("10101"));
    // Again, now through the update of the open sale.
    lancamento->Memorando = memorando + QStringLiteral(" 2");
    // The object was just loaded from the row, so this Grant takes the update path with the
    // customer and the memo it read.
    lancamento->Grant();
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    EXPECT_EQ(lancamento->ClienteID, nome);
    EXPECT_EQ(lancamento->Memorando, memorando + QStringLiteral(" 2"));
}

TEST_F(RecalculoTest, ATextLongerThanItsColumnIsRefusedBeforeAnythingIsWritten) {
    // Each case overfills one field after nova has prepared the object. The messages are UTF-8
    // literals, hence fromUtf8 when they are compared.
    struct Case {
        std::function<void(TPAFLancamento&)> preenche;
        const char* mensagem;
    };
    const Case cases[] = {
        {[](TPAFLancamento& l) { l.Memorando = QString(251, QLatin1Char('m')); },
         "Desculpe, o campo Memorando tem 251 caracteres; o máximo é 250."},
        {[](TPAFLancamento& l) { l.ClienteID = QString(21, QLatin1Char('7')); },
         "Desculpe, o campo ClienteID tem 21 caracteres; o máximo é 20."},
        {[](TPAFLancamento& l) { l.NFSerie = QStringLiteral("SERIE-LONGA"); },
         "Desculpe, o campo NFSerie tem 11 caracteres; o máximo é 10."},
    };
    for (const Case& c : cases) {
        // Preparing the sale again for each case puts the customer back to -1, so the text of 21
        // characters does not linger and change the message of the next case.
        nova(atMesa, 4);
        c.preenche(*lancamento);
        EXPECT_EQ(errorOf([&] { lancamento->Grant(); }), QString::fromUtf8(c.mensagem));
    }
    // The length check comes before the insert, so three refusals leave not even a sale without
    // details behind.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 0);
    // At the limit it goes through.
    nova(atMesa, 4);
    // The limit is inclusive: 250 characters are stored whole, neither refused nor cut, while 251
    // were refused above.
    lancamento->Memorando = QString(250, QLatin1Char('m'));
    lancamento->Grant();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("LENGTH(Memorando) = 250")), 1);
}

TEST_F(RecalculoTest, ASaleClosedMeanwhileStopsTheUpsertBeforeItWritesMore) {
    nova(atMesa, 4);
    lancamento->CorretorID = 5;
    lancamento->Grant();
    const qint64 id = lancamento->LancamentoID();
    // Closes the row behind the object's back: lancamento still holds the number and believes the
    // sale is open.
    fecha(id);
    // The object still holds the sale it read; another station closed it.
    lancamento->CorretorID = 9;
    lancamento->Memorando = QStringLiteral("tarde demais");
    // The transaction is opened here so that the test can tell a Grant that merely fails from one
    // that also rolls back work belonging to its caller.
    connection().beginTrans();
    EXPECT_EQ(errorOf([&] { lancamento->Grant(); }),
              QStringLiteral("Desculpe, registro modificado por outro processo."));
    // The caller's transaction is the caller's, and nothing was written in it.
    EXPECT_TRUE(connection().inTransaction());
    // Read before the rollback on purpose. Seeing broker 5 and not 9 at this point proves that the
    // write never happened; after the rollback it would prove only that it was undone.
    EXPECT_EQ(
        coluna(QStringLiteral("vwLancamentosVendas"), QStringLiteral("CorretorID"), id).toInt(), 5);
    connection().rollbackTrans();
    EXPECT_TRUE(coluna(QStringLiteral("vwLancamentos"), QStringLiteral("Memorando"), id).isNull());
}

TEST_F(RecalculoTest, OfTheCardOnlyTheLastFourDigitsAreKept) {
    nova(atDelivery, 0, QStringLiteral("77"));
    lancamento->CartaoID = 3;
    // The spaces show that the number is reduced as typed: '4111 1111 1111 1234' must be stored as
    // '1234'. The update further down is given a number without spaces.
    lancamento->CartaoNumero = QStringLiteral("4111 1111 1111 1234");
    lancamento->CartaoCS = 321;
    lancamento->CartaoValidade = 1228;
    lancamento->Dinheiro = money("50");
    lancamento->Grant();
    const qint64 id = lancamento->LancamentoID();
    // All conditions sit in one count, so 1 means that a single row has the shortened number, no
    // security code, and the expiry and the cash amount as given.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(LancamentoID = %1) AND (CartaoNumero = '1234') AND "
                                   "(CartaoCS IS NULL) AND (CartaoValidade = 1228) AND "
                                   "(Dinheiro = 50)")
                        .arg(id)),
              1);
    // And on the update of the open sale.
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    // Sets the full number and the code again on a loaded sale, because the update must apply the
    // same reduction as the insert.
    lancamento->CartaoNumero = QStringLiteral("5500000000009876");
    lancamento->CartaoCS = 999;
    lancamento->Grant();
    EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                    QStringLiteral("(LancamentoID = %1) AND (CartaoNumero = '9876') AND "
                                   "(CartaoCS IS NULL)")
                        .arg(id)),
              1);
}

TEST_F(RecalculoTest, TheUpsertWritesItsAccountsInItsOwnTransaction) {
    nova(atMesa, 4);
    TPAFInfoContas contas{conta("30"), conta("20")};
    // The sale and its accounts are written together. The list is an in-out argument: the call
    // fills in the sale's number in its entries, as the next check on contas[1] shows.
    lancamento->Grant(contas);
    const qint64 id = lancamento->LancamentoID();
    EXPECT_EQ(contas[1].LancamentoID, id);
    EXPECT_EQ(count(QStringLiteral("vwContas"), QStringLiteral("LancamentoID = %1").arg(id)), 2);
    connection().beginTrans();
    // This overload begins a transaction of its own, so it refuses to run inside another. A caller
    // that already has one open cannot use it.
    EXPECT_EQ(errorOf([&] { lancamento->Grant(contas); }),
              QStringLiteral("Desculpe, já existe uma transação ativa."));
    connection().rollbackTrans();
}

// ---- Locks --------------------------------------------------------------------------------

TEST_F(RecalculoTest, LockingAnAttendanceOnlyTouchesItsOpenSale) {
    // The sale gets a status, a discount, a memo and a freight that are not defaults, so a lock
    // that rewrote the row from the object's fields would be noticed. 64 | 32 is the 96 checked
    // below.
    TPAFInfoLancamento info = venda(17, 4);
    info.Status = 64 | 32;
    info.Abatimento = money("5");
    info.Memorando = QStringLiteral("aniversário");
    info.Frete2 = money("7");
    const qint64 id = insere(info);
    // Sets the edition time to a known instant. The lock is itself an update of Edicao, so a later
    // time is the one change expected in the row.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Edicao = '2026-03-14 12:00:00.000'"));
    connection().beginTrans();
    // The argument may be an attendance or a sale's number. Here attendance 4 is resolved to its
    // open sale and the sale's number is returned.
    EXPECT_EQ(lancamento->Grant(qint64(4)), id);
    connection().commitTrans();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                    QStringLiteral("(LancamentoID = %1) AND (Status = 96) AND (Abatimento = 5) AND "
                                   "(Memorando = 'aniversário') AND (Frete = 7) AND "
                                   "(Edicao > '2026-03-14 12:00:00.000')")
                        .arg(id)),
              1);

    // A free table is not opened by a lock, and a closed sale cannot be locked.
    connection().beginTrans();
    // Unlike the upsert, which opens a sale for a free table, the lock raises an error and inserts
    // nothing; the count of 1 below confirms it.
    EXPECT_FALSE(errorOf([&] { lancamento->Grant(qint64(5)); }).isEmpty());
    fecha(id);
    EXPECT_FALSE(errorOf([&] { lancamento->Grant(id); }).isEmpty());
    connection().rollbackTrans();
    EXPECT_EQ(count(QStringLiteral("vwLancamentos")), 1);
    // No transaction is open any more, and the lock says so with its own message. A lock taken
    // outside a transaction would be released at once and hold nothing.
    EXPECT_EQ(errorOf([&] { lancamento->Grant(id); }),
              QStringLiteral("Desculpe, transação requerida."));
}

TEST_F(RecalculoTest, LockingSeveralSalesCountsEachOnce) {
    const qint64 a = insere(venda(17, 4));
    const qint64 b = insere(venda(17, 5));
    connection().beginTrans();
    // The list names three entries but only two sales. An update touches each row once, so the
    // number of rows must be compared with 2 distinct sales; compared with 3, this valid lock
    // would fail.
    lancamento->Grant(std::vector<qint64>{a, b, a});
    lancamento->Grant(std::vector<qint64>{});
    fecha(b);
    // One closed sale is enough to refuse the whole list, even though the other is still open.
    EXPECT_FALSE(errorOf([&] { lancamento->Grant(std::vector<qint64>{a, b}); }).isEmpty());
    connection().rollbackTrans();
    // An empty list becomes IN (-1), because IN () is not valid on the server. The statement then
    // matches no sale, and the call just above shows that an empty list is no error.
    EXPECT_EQ(TPAFRecalculo::GrantSQL({}),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE()\nWHERE\n"
                             "(LancamentoID IN (-1)) AND\n(Emissao IS NULL);"));
}

// ---- Recalculation ------------------------------------------------------------------------

TEST_F(RecalculoTest, CommissionsAreTruncatedAndOnlyWhereTheFeeIsCharged) {
    // Of the lines below only 7.00 and 3.03 count. The sub-line, the line without the flag 64, the
    // cancelled one and the fee stay out: 10.03 × 12.5 % = 1.25375, stored as 1.2537, where
    // rounding would give 1.2538.
    const qint64 id = insere(venda(17, 4));
    // 12.50 % over 10.03 of live, commissionable main product lines.
    TPAFInfoPedidoProdutos itens{item(1, 0, 120, 1, "7", 64),    item(1, 1, 101, 1, "3", 64),
                                 item(2, 0, 200, 1, "3.03", 64), item(3, 0, 201, 1, "9.9"),
                                 item(4, 0, 202, 1, "8", 64),    item(5, 0, 900, 1, "5", 64)};
    itens[4].Fator = 0; // cancelled
    itens[5].Taxa = 20; // a delivery fee
    const qint64 p = pedidoCom(id, itens, 2, 12.5);
    const qint64 vazio = pedidoCom(id, {}, 2, 10); // an order without lines
    // An order of 0 recalculates all orders of the sale, which is why both p and the order without
    // lines are checked after one call.
    lancamento->AjustaValores(prEditar, id, 0, 0);
    EXPECT_EQ(comissao(p), money("1.2537"));
    EXPECT_EQ(comissao(vazio), Currency());

    // Without the service fee every order's commission is 0.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Status = 0"));
    lancamento->AjustaValores(prEditar, id, p, 0);
    EXPECT_EQ(comissao(p), Currency());
    // The setter puts bit 64 back. The commission returns to 1.2537 although 0 was stored
    // meanwhile, so it is worked out from the lines and the order's rate, not from the previous
    // value.
    lancamento->SetTaxaDeServico(id, true);
    lancamento->AjustaValores(prNone, id, 0, 0);
    EXPECT_EQ(comissao(p), money("1.2537"));
}

TEST_F(RecalculoTest, ADeletedLinesBonusMovesToTheSalesOtherLinesOfTheProduct) {
    // The bonus to move is 30. A line can take up to its total less the bonus it has: the first
    // takes 10 and reaches 15, the second takes the remaining 20 and reaches 30, and the third
    // finds nothing left.
    const qint64 id = insere(venda(17, 4));
    TPAFInfoPedidoProdutos origem{item(1, 0, 120, 2, "30")};
    origem[0].Bonificacao = money("30");
    const qint64 p1 = pedidoCom(id, origem);
    TPAFInfoPedidoProdutos outros{item(1, 0, 120, 1, "15"), item(2, 0, 120, 4, "60"),
                                  item(3, 0, 120, 1, "15"), item(4, 0, 201, 1, "9.9")};
    outros[0].Bonificacao = money("5");  // room of 10
    outros[1].Bonificacao = money("10"); // room of 50
    const qint64 p2 = pedidoCom(id, outros);
    // The line is deleted, then the recalculation runs.
    ExecuteSQL(
        QStringLiteral("UPDATE vwPedidosProdutos SET Fator = 0 WHERE PedidoID = %1").arg(p1));
    // The order and the item name the deleted line. Its row is still there with Fator 0 and keeps
    // its bonus, and that is where the amount to hand out comes from.
    lancamento->AjustaValores(prExcluir, id, p1, 1);
    EXPECT_EQ(bonus(linha(p2, 1)), money("15"));
    EXPECT_EQ(bonus(linha(p2, 2)), money("30"));
    EXPECT_EQ(bonus(linha(p2, 3)), Currency()); // nothing left for it
    EXPECT_EQ(bonus(linha(p2, 4)), Currency()); // another product
}

// ---- Setters ------------------------------------------------------------------------------

TEST_F(RecalculoTest, TheServiceFeeOfAnOpenSale) {
    const qint64 id = insere(venda(17, 4));
    // Queries the row on each call, so every check sees what the last setter wrote.
    const auto status = [&] {
        return coluna(QStringLiteral("vwLancamentos"), QStringLiteral("Status"), id).toInt();
    };
    lancamento->SetTaxaDeServico(4, false);
    EXPECT_EQ(status(), 0);
    lancamento->SetTaxaDeServico(id, true);
    EXPECT_EQ(status(), 64);
    // Setting the fee twice must leave 64: the bit is set, not added, which would give 128, nor
    // toggled, which would give 0.
    lancamento->SetTaxaDeServico(id, true);
    EXPECT_EQ(status(), 64);
    // An attendance with two open sales names neither.
    insere(venda(17, 4));
    // Choosing one of the two sales would be a guess, so the call does nothing and raises no
    // error. The same silence applies to the closed sale below.
    lancamento->SetTaxaDeServico(4, false);
    EXPECT_EQ(status(), 64);
    fecha(id);
    lancamento->SetTaxaDeServico(id, false);
    EXPECT_EQ(status(), 64);
}

TEST_F(RecalculoTest, CreditAndCouponItemNeedTheirRow) {
    const qint64 id = insere(venda(17, 4));
    const qint64 p = pedidoCom(id, {item(1, 0, 120, 1, "15")});
    // NovoCredito takes no sale's number; it works on the sale the object holds, so one has to be
    // loaded first.
    ASSERT_TRUE(lancamento->SelectByLancamentoID(id));
    lancamento->NovoCredito(money("150"));
    EXPECT_EQ(Currency::fromVariant(
                  coluna(QStringLiteral("vwLancamentosVendas"), QStringLiteral("Credito"), id)),
              money("150"));
    lancamento->NovoCredito(Currency());
    EXPECT_EQ(coluna(QStringLiteral("vwLancamentosVendas"), QStringLiteral("Credito"), id).toInt(),
              0);
    lancamento->SetECFItem(linha(p, 1), 3);
    EXPECT_EQ(count(QStringLiteral("vwPedidosProdutos"), QStringLiteral("ECFItem = 3")), 1);
    // The number after the sale's only line belongs to no row. The setter must report that instead
    // of quietly updating nothing.
    EXPECT_FALSE(errorOf([&] { lancamento->SetECFItem(linha(p, 1) + 1, 3); }).isEmpty());
    fecha(id);
    // The object still holds the sale, but it is closed by now, so the credit is refused. Compare
    // SetTaxaDeServico, which ignores a closed sale without an error.
    EXPECT_FALSE(errorOf([&] { lancamento->NovoCredito(money("1")); }).isEmpty());
}

// ---- The server's batches -----------------------------------------------------------------

TEST(RecalculoSQL, TheUpsertBatchBindsItsValuesAndStopsOnAClosedSale) {
    // The batch is built per type of sale, so the common rules are checked on each of the four and
    // the parts that differ are tied to their type at the end of the loop.
    for (const quint8 tipo : {quint8(16), quint8(17), quint8(21), quint8(22)}) {
        const QString s = TPAFGravacaoDaVenda::ServidorSQL(tipo, false, true);
        EXPECT_TRUE(s.contains(QStringLiteral("SET @Memorando = :Memorando;")));
        EXPECT_TRUE(s.contains(QStringLiteral("@HistoricoID VARCHAR(20)")));
        EXPECT_TRUE(s.contains(QStringLiteral("@ClienteID VARCHAR(20)")));
        // SCOPE_IDENTITY() returns the number created by this batch itself, while @@IDENTITY could
        // return one created by a trigger on the table.
        EXPECT_TRUE(s.contains(QStringLiteral("SET @LancamentoID = SCOPE_IDENTITY();")));
        EXPECT_FALSE(s.contains(QStringLiteral("@@IDENTITY")));
        // The batch must neither end the transaction nor raise an error of its own: the
        // transaction may belong to the caller, and the result row already tells what happened.
        EXPECT_FALSE(s.contains(QStringLiteral("ROLLBACK")));
        EXPECT_FALSE(s.contains(QStringLiteral("RAISERROR")));
        EXPECT_FALSE(s.contains(QLatin1Char('"')));
        // When the update finds no open row the batch answers with Gravado 0 and returns at once,
        // so the statements after it do not write to a closed sale.
        EXPECT_TRUE(s.contains(QStringLiteral("IF (@@ROWCOUNT <> 1)\nBEGIN\nSELECT @LancamentoID "
                                              "LancamentoID, 0 Gravado;\nRETURN;\nEND;")));
        // Type 21 alone carries the card reservation and type 22 alone empties the security code.
        // Types 17 and 21 look for an open sale by attendance.
        EXPECT_EQ(s.contains(QStringLiteral("ReservaDeCartaoID")), tipo == 21);
        EXPECT_EQ(s.contains(QStringLiteral("CartaoCS = NULL")), tipo == 22);
        EXPECT_EQ(s.contains(QStringLiteral("(Atendimento = @Atendimento)")),
                  tipo == 17 || tipo == 21);
    }
    EXPECT_FALSE(TPAFGravacaoDaVenda::ServidorSQL(17, true, false)
                     .contains(QStringLiteral("ClienteID = @ClienteID")));
}

TEST_F(RecalculoTest, TheServerBatchesCarryTheSameRules) {
    // The recalculation after a deletion moves bonuses, then truncates each commission.
    const QString exclusao = TPAFRecalculo::AjustaValoresSQL(prExcluir, 10000, 7, 2,
                                                             QStringLiteral("UPDATE x SET y = 1;"));
    EXPECT_TRUE(exclusao.startsWith(QStringLiteral("UPDATE x SET y = 1;\nDECLARE @Status INT")));
    EXPECT_TRUE(exclusao.contains(
        QStringLiteral("(P.LancamentoID = 10000) AND\n(P.PedidoID = 7) AND\n(R.Item = 2) AND "
                       "(R.SubItem = 0) AND\n(R.Bonificacao > 0) AND")));
    // The loop over the receiving lines stops once the bonus is used up, which leaves the later
    // lines as they were.
    EXPECT_TRUE(exclusao.contains(QStringLiteral("IF NOT (@Bonificacao > 0.0)\nBREAK;")));
    // Three cursors are used, and each must be both closed and deallocated on the way out.
    for (const char* fim :
         {"CLOSE D;\nDEALLOCATE D;", "CLOSE O;\nDEALLOCATE O;", "CLOSE C;\nDEALLOCATE C;"})
        EXPECT_TRUE(exclusao.contains(QLatin1String(fim))) << fim;
    // A third argument other than 0 makes the server's ROUND truncate, here to four decimals:
    // 1.25375 gives 1.2537. ISNULL covers an order without lines, whose sum is NULL.
    EXPECT_TRUE(exclusao.contains(
        QStringLiteral("VendedorComissaoValor = ROUND(ISNULL(@PrecoTotalComissionado, 0) * "
                       "(ISNULL(@VendedorComissao, 0) / 100.0), 4, 1)")));
    // An edit moves no bonus, so the cursor over the deleted line's bonus is absent. With an order
    // of 0 the condition names only the sale.
    const QString edicao = TPAFRecalculo::AjustaValoresSQL(prEditar, 10000, 0, 0, QString());
    EXPECT_FALSE(
        edicao.contains(QStringLiteral("CURSOR LOCAL FAST_FORWARD FOR\nSELECT P.LancamentoID, "
                                       "R.PedidoProdutoID")));
    EXPECT_TRUE(edicao.contains(QStringLiteral("WHERE\n(L.LancamentoID = 10000);\nOPEN C;")));

    // A service fee of an attendance names its only open sale or nothing.
    EXPECT_TRUE(TPAFRecalculo::SetTaxaDeServicoSQL(1, 5, false)
                    .contains(QStringLiteral("(L.Tipo BETWEEN 16 AND 64);\nIF (@@ROWCOUNT <> 1)\n"
                                             "RETURN;\nUPDATE vwLancamentos SET")));
    EXPECT_TRUE(
        TPAFRecalculo::SetTaxaDeServicoSQL(1, 10000, true)
            .contains(QStringLiteral("SET @LancamentoID = 10000;\nUPDATE vwLancamentos SET\n"
                                     "Edicao = GETDATE(),\nStatus = (Status | 64) | 64")));
}
