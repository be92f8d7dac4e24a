/*
 * Sets up a fresh database, a fixed session and one sale object for each test, and builds the
 * records that the tests write. The session info and the reference caches outlive a test, so the
 * first is saved and put back and the second are cleared at both ends. The builders only fill
 * records in memory; insere and pedidoCom write them through the sale object, while fecha, scalar
 * and count go to the tables directly and so check the object's work independently.
 */
#include "tests/ledger/LedgerFixture.h"

#include "Lib/Db/DataSet.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFTransacao.h"
#include "reference/Referencias.h"

// The database must exist before the sale object, which is built on its connection.
void LedgerTest::SetUp() {
    db = std::make_unique<TestDatabase>(true);
    ForgetReferenceCaches();
    m_computer = SessionInfo().ComputerID;
    m_connectionID = SessionInfo().ConnectionID;
    SessionInfo().ComputerID = 7;
    SessionInfo().ConnectionID = Conexao;
    lancamento = std::make_unique<TPAFLancamento>(connection());
}

// The sale object goes first because it uses the connection that the database owns.
void LedgerTest::TearDown() {
    lancamento.reset();
    ForgetReferenceCaches();
    SessionInfo().ComputerID = m_computer;
    SessionInfo().ConnectionID = m_connectionID;
    db.reset();
}

QVariant LedgerTest::scalar(const QString& statement) {
    TDataSet* d = OpenQuery(statement);
    // The value is copied out before the query is released, since the data set must not be used
    // after that.
    const QVariant v = d->isEmpty() ? QVariant() : d->value(0);
    ReleaseCachedQuery(d->tag);
    return v;
}

qint64 LedgerTest::count(const QString& table, const QString& condition) {
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table +
                  (condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition))
        .toLongLong();
}

QString LedgerTest::errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EError& e) {
        return e.message();
    }
    return QString();
}

TPAFInfoLancamento LedgerTest::venda(quint8 tipo, qint32 atendimento) {
    TPAFInfoLancamento info;
    info.Tipo = tipo;
    info.Atendimento = atendimento;
    info.UnidadeID = 1;
    info.Status = 64;
    info.ConexaoID = Conexao;
    info.HistoricoID = QStringLiteral("10101");
    info.ClienteID = QStringLiteral("0");
    info.Homens = 2;
    return info;
}

// The record is a copy, so the caller's keeps its old id. On failure the transaction is rolled
// back before the error goes on, leaving the connection free for the next one.
qint64 LedgerTest::insere(TPAFInfoLancamento info) {
    TConnection& c = lancamento->Connection();
    c.beginTrans();
    try {
        lancamento->Insert(info);
    } catch (...) {
        c.rollbackTrans();
        throw;
    }
    c.commitTrans();
    return info.LancamentoID;
}

TPAFInfoPedidoProduto LedgerTest::item(qint16 numero, quint8 subItem, qint64 produtoID, double qde,
                                       const char* precoTotal, qint16 status) {
    TPAFInfoPedidoProduto i;
    i.Item = numero;
    i.SubItem = subItem;
    i.ProdutoID = produtoID;
    i.QDE = qde;
    i.Fator = 1;
    i.PrecoTotal = money(precoTotal);
    // The unit price is derived from the total, 49.8 for 2 giving 24.9; a zero quantity gives a
    // zero price instead of a division by zero.
    i.Preco = qde != 0 ? Currency::fromDouble(i.PrecoTotal.toDouble() / qde) : Currency();
    i.Status = status;
    return i;
}

TPAFInfoPedido LedgerTest::pedido(qint64 lancamentoID) {
    TPAFInfoPedido p;
    p.LancamentoID = lancamentoID;
    p.Status = 512;
    p.Natureza = -1;
    p.ConexaoID = Conexao;
    p.UnidadeID = 1;
    p.AmbienteID = 1;
    p.Requisicao = TDateTime::fromDate(2026, 3, 14);
    p.Entrega = p.Requisicao;
    return p;
}

Currency LedgerTest::money(const char* text) {
    // Amounts are parsed from text, so they don't start out as a rounded double.
    return Currency::fromVariant(QString::fromLatin1(text));
}

TPAFInfoLancamentoFormaDePagamento LedgerTest::pagamento(quint8 sp, qint16 forma,
                                                         const char* valor) {
    TPAFInfoLancamentoFormaDePagamento p;
    p.ConexaoID = Conexao;
    p.SP = sp;
    p.FormaDePagamentoID = forma;
    p.Parcelas = 1;
    p.Valor = money(valor);
    return p;
}

TPAFInfoConta LedgerTest::conta(const char* valor, qint16 forma) {
    TPAFInfoConta c;
    c.ConexaoID = Conexao;
    c.Natureza = 1;
    c.Vencimento = TDateTime::fromDate(2026, 4, 14);
    c.Valor = money(valor);
    c.FormaDePagamentoID = forma;
    c.Parcela = 1;
    c.Parcelas = 1;
    return c;
}

qint64 LedgerTest::pedidoCom(qint64 lancamentoID, TPAFInfoPedidoProdutos itens, qint64 vendedorID,
                             double comissao) {
    TPAFInfoPedido p = pedido(lancamentoID);
    p.VendedorID = vendedorID;
    p.VendedorComissao = comissao;
    // This call opens its own transaction, so pedidoCom can't be used inside one. It fills in
    // p.PedidoID.
    lancamento->IncluirPedidoProduto(lancamentoID, p, itens);
    return p.PedidoID;
}

void LedgerTest::fecha(qint64 lancamentoID) {
    // Plain SQL closes the sale without going through Update.
    ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Emissao = '2026-03-14 23:00:00.000', "
                              "Movimento = '2026-03-14 00:00:00.000', EmissaoConexaoID = %1 WHERE "
                              "LancamentoID = %2")
                   .arg(Conexao)
                   .arg(lancamentoID));
}
