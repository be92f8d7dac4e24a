/*
 * Moves one payment of a sale between the database view and the object's public fields, the only
 * buffer for both directions. A load clears the fields and fills them from the row; an insert
 * binds whatever they hold at that moment. The overloads that take records copy each one into the
 * same fields and end in the plain Insert, so after a list the object holds its last record.
 */
#include "ledger/PAFFormaDePagamento.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"

using namespace PAFValor;

TPAFLancamentoFormaDePagamento::TPAFLancamentoFormaDePagamento(TConnection& connection)
    : m_connection(connection) {}

// The prepared statements are deleted here, where TStatement has to be a complete type.
TPAFLancamentoFormaDePagamento::~TPAFLancamentoFormaDePagamento() = default;

void TPAFLancamentoFormaDePagamento::Clear() {
    m_LancamentoFormaDePagamentoID = 0;
    Inclusao = Edicao = TDateTime();
    Status = Parcelas = 0;
    ConexaoID = LancamentoID = TEFID = LancamentoDevolucao = 0;
    SP = 0;
    FormaDePagamentoID = 0;
    Valor = Currency();
}

QString TPAFLancamentoFormaDePagamento::SelectSQL() {
    return Linhas({QStringLiteral("SELECT *"),
                   QStringLiteral("FROM vwLancamentosFormasDePagamento"), QStringLiteral("WHERE"),
                   QStringLiteral("(LancamentoID = :LancamentoID) AND"),
                   QStringLiteral("(SP = :SP)")});
}

// Inclusao and Edicao are repeated in the second list and Insert binds no value for them, so the
// dates held in the object are not what it sends. The closing SELECT returns the number of rows
// written.
QString TPAFLancamentoFormaDePagamento::InsertSQL() {
    return Linhas({TextoDeInsert(QStringLiteral("vwLancamentosFormasDePagamento"),
                                 {QStringLiteral("Inclusao"), QStringLiteral("Edicao"),
                                  QStringLiteral("Status"), QStringLiteral("ConexaoID"),
                                  QStringLiteral("LancamentoID"), QStringLiteral("SP"),
                                  QStringLiteral("FormaDePagamentoID"), QStringLiteral("Parcelas"),
                                  QStringLiteral("Valor"), QStringLiteral("TEFID"),
                                  QStringLiteral("LancamentoDevolucao")},
                                 {QStringLiteral("Inclusao"), QStringLiteral("Edicao")}),
                   QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

// Inclusao, ConexaoID and LancamentoDevolucao are not read and keep their cleared values, so a
// loaded object is not a full copy of its row.
bool TPAFLancamentoFormaDePagamento::SelectByLancamentoSP(qint64 lancamentoID, qint16 sp) {
    Clear();
    TStatement& select = Preparado(m_select, m_connection, SelectSQL);
    Executa(select, {{QStringLiteral("LancamentoID"), lancamentoID}, {QStringLiteral("SP"), sp}});
    const TDataSet& r = select.result();
    if (!r.active() || r.isEmpty()) return false;
    m_LancamentoFormaDePagamentoID = r[QStringLiteral("LancamentoFormaDePagamentoID")].asInt64();
    LancamentoID = r[QStringLiteral("LancamentoID")].asInt64();
    SP = quint8(r[QStringLiteral("SP")].asInteger());
    Edicao = r[QStringLiteral("Edicao")].asDateTime();
    Status = qint16(r[QStringLiteral("Status")].asInteger());
    FormaDePagamentoID = r[QStringLiteral("FormaDePagamentoID")].asInteger();
    Parcelas = qint16(r[QStringLiteral("Parcelas")].asInteger());
    Valor = r[QStringLiteral("Valor")].asCurrency();
    TEFID = r[QStringLiteral("TEFID")].asInt64();
    return true;
}

void TPAFLancamentoFormaDePagamento::Insert() {
    TPAFTransacao::Requerida(m_connection);
    // A TEFID or LancamentoDevolucao of 0 means no link and goes in as NULL.
    const TNamedValues v{{QStringLiteral("Status"), Status},
                         {QStringLiteral("ConexaoID"), ConexaoID},
                         {QStringLiteral("LancamentoID"), LancamentoID},
                         {QStringLiteral("SP"), SP},
                         {QStringLiteral("FormaDePagamentoID"), FormaDePagamentoID},
                         {QStringLiteral("Parcelas"), Parcelas},
                         {QStringLiteral("Valor"), Moeda(Valor)},
                         {QStringLiteral("TEFID"), NuloSeZero(TEFID)},
                         {QStringLiteral("LancamentoDevolucao"), NuloSeZero(LancamentoDevolucao)}};
    // Any count but one raises, so a normal return means the row was written.
    if (LinhasAfetadas(Preparado(m_insert, m_connection, InsertSQL), v,
                       QStringLiteral("LancamentosFormasDePagamento : ")) != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

// The new row's ID is not read back: it stays 0 after Clear.
void TPAFLancamentoFormaDePagamento::Insert(const TPAFInfoLancamentoFormaDePagamento& pagamento) {
    Clear();
    Inclusao = pagamento.Inclusao;
    Edicao = pagamento.Edicao;
    Status = pagamento.Status;
    ConexaoID = pagamento.ConexaoID;
    LancamentoID = pagamento.LancamentoID;
    SP = pagamento.SP;
    FormaDePagamentoID = pagamento.FormaDePagamentoID;
    Parcelas = pagamento.Parcelas;
    Valor = pagamento.Valor;
    TEFID = pagamento.TEFID;
    LancamentoDevolucao = pagamento.LancamentoDevolucao;
    Insert();
}

// An empty list does nothing, not even the transaction check. A failing record stops the loop
// after earlier ones were inserted, so undoing those is up to the caller's transaction.
void TPAFLancamentoFormaDePagamento::Insert(const TPAFInfoLancamentoFormasDePagamento& pagamentos) {
    for (const TPAFInfoLancamentoFormaDePagamento& pagamento : pagamentos)
        Insert(pagamento);
}
