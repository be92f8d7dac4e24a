/*
 * Keeps one order in memory and moves it between vwPedidos, the object's fields and TPAFInfoPedido
 * records. Reads pass from the row through a record and assign() into the fields; writes pass from
 * the fields through values() into statements prepared on first use and kept. Insert and Update
 * demand a transaction and check what the database answers, while confirming and marking as
 * printed update by id and leave a loaded object as it was.
 */
#include "ledger/PAFPedido.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"

using namespace PAFValor;

namespace {

// Shared by the insert and the update, so a column added here is written by both and needs an
// entry in values() too.
QStringList colunas(bool comOrigem) {
    QStringList c{QStringLiteral("Status"), QStringLiteral("ConexaoID"),
                  QStringLiteral("LancamentoID")};
    if (comOrigem) c << QStringLiteral("LancamentoOrigemID");
    c << QStringLiteral("Natureza") << QStringLiteral("UnidadeID") << QStringLiteral("AmbienteID")
      << QStringLiteral("SetorID") << QStringLiteral("Requisicao") << QStringLiteral("Entrega")
      << QStringLiteral("VendedorID") << QStringLiteral("VendedorComissao")
      << QStringLiteral("VendedorComissaoValor") << QStringLiteral("CorretorID")
      << QStringLiteral("CorretorComissao");
    return c;
}

} // namespace

TPAFPedido::TPAFPedido(TConnection& connection) : m_connection(connection) {}

TPAFPedido::~TPAFPedido() = default;

bool TPAFPedido::comOrigem() const {
    // Compares addresses, not settings: LancamentoOrigemID takes part in the statements only when
    // the object works on a connection other than the session's. The prepared insert and update
    // keep the answer they were first built with.
    return &m_connection != SessionConnection();
}

void TPAFPedido::Clear() {
    m_PedidoID = 0;
    Inclusao = Edicao = Requisicao = Entrega = TDateTime();
    Status = Natureza = UnidadeID = SetorID = 0;
    ConexaoID = LancamentoID = LancamentoOrigemID = VendedorID = CorretorID = 0;
    AmbienteID = 0;
    VendedorComissao = VendedorComissaoValor = CorretorComissao = Currency();
}

QString TPAFPedido::SelectSQL() {
    return Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwPedidos"),
                   QStringLiteral("WHERE PedidoID = :PedidoID")});
}

QString TPAFPedido::InsertSQL(int dialect, bool comOrigem) {
    const QStringList c =
        QStringList{QStringLiteral("Inclusao"), QStringLiteral("Edicao")} + colunas(comOrigem);
    return Linhas(
        {TextoDeInsert(QStringLiteral("vwPedidos"), c,
                       {QStringLiteral("Inclusao"), QStringLiteral("Edicao")}),
         QStringLiteral("SELECT ") + IdentidadeInserida(dialect) + QStringLiteral(" PedidoID;")});
}

QString TPAFPedido::UpdateSQL(bool comOrigem) {
    // @@ROWCOUNT tells of the statement just before it, so nothing may come between it and the
    // update; Update() relies on that number.
    return Linhas(TextoDeUpdate(QStringLiteral("vwPedidos"), colunas(comOrigem)) +
                  QStringList{QStringLiteral("WHERE"), QStringLiteral("(PedidoID = :PedidoID);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

QString TPAFPedido::ConfirmaSQL(int dialect, qint64 pedidoID) {
    // The exclusive or clears the bit only because the WHERE admits just the rows that have it
    // set. If the bit were 4, a status of 5 would become 1 and a second run would find no row;
    // without that condition it would turn the bit back on.
    const QString bit = QString::number(PAFStatus::AguardandoConfirmacao);
    return Linhas({QStringLiteral("UPDATE vwPedidos SET"), QStringLiteral("Edicao = GETDATE(),"),
                   QStringLiteral("Status = ") + BitXor(dialect, QStringLiteral("Status"), bit) +
                       QLatin1Char(','),
                   QStringLiteral("Natureza = -1"), QStringLiteral("WHERE"),
                   QStringLiteral("(PedidoID = %1) AND").arg(pedidoID),
                   QStringLiteral("((Status & ") + bit + QStringLiteral(") > 0)")});
}

bool TPAFPedido::SelectByPedidoID(qint64 pedidoID) {
    if (!m_select) m_select = std::make_unique<TStatement>(m_connection, SelectSQL());
    Executa(*m_select, {{QStringLiteral("PedidoID"), pedidoID}});
    const TDataSet& row = m_select->result();
    if (!row.active() || row.isEmpty()) {
        Clear();
        return false;
    }
    assign(LePedido(row, comOrigem()));
    return true;
}

bool TPAFPedido::SelectByPedidoID(qint64 pedidoID, TPAFInfoPedido& pedido) {
    // The record is emptied first and stays so on a miss. The lookup goes through the object, so
    // its own fields are replaced, or cleared on a miss, as well.
    pedido = TPAFInfoPedido();
    if (!SelectByPedidoID(pedidoID)) return false;
    pedido.PedidoID = m_PedidoID;
    pedido.Inclusao = Inclusao;
    pedido.Edicao = Edicao;
    pedido.Status = Status;
    pedido.ConexaoID = ConexaoID;
    pedido.LancamentoID = LancamentoID;
    pedido.LancamentoOrigemID = LancamentoOrigemID;
    pedido.Natureza = Natureza;
    pedido.UnidadeID = UnidadeID;
    pedido.AmbienteID = AmbienteID;
    pedido.SetorID = SetorID;
    pedido.Requisicao = Requisicao;
    pedido.Entrega = Entrega;
    pedido.VendedorID = VendedorID;
    // The object holds commission rates as Currency and the record as percentages, so they are
    // converted here and back in assign(). VendedorComissaoValor is an amount in both and is
    // copied as it is.
    pedido.VendedorComissao = PercentualDeMoeda(VendedorComissao);
    pedido.VendedorComissaoValor = VendedorComissaoValor;
    pedido.CorretorID = CorretorID;
    pedido.CorretorComissao = PercentualDeMoeda(CorretorComissao);
    return true;
}

void TPAFPedido::assign(const TPAFInfoPedido& pedido) {
    m_PedidoID = pedido.PedidoID;
    Inclusao = pedido.Inclusao;
    Edicao = pedido.Edicao;
    Status = pedido.Status;
    ConexaoID = pedido.ConexaoID;
    LancamentoID = pedido.LancamentoID;
    LancamentoOrigemID = pedido.LancamentoOrigemID;
    Natureza = pedido.Natureza;
    UnidadeID = pedido.UnidadeID;
    AmbienteID = pedido.AmbienteID;
    SetorID = pedido.SetorID;
    Requisicao = pedido.Requisicao;
    Entrega = pedido.Entrega;
    VendedorID = pedido.VendedorID;
    VendedorComissao = PercentualEmMoeda(pedido.VendedorComissao);
    VendedorComissaoValor = pedido.VendedorComissaoValor;
    CorretorID = pedido.CorretorID;
    CorretorComissao = PercentualEmMoeda(pedido.CorretorComissao);
}

// An insert passes true and stores a SetorID of 0 as null; an update passes false and writes the 0
// itself. A LancamentoOrigemID of 0 is null either way, while a VendedorID or CorretorID of 0 is
// sent as 0.
TNamedValues TPAFPedido::values(bool setorNuloSeZero) const {
    return {{QStringLiteral("Status"), Status},
            {QStringLiteral("ConexaoID"), ConexaoID},
            {QStringLiteral("LancamentoID"), LancamentoID},
            {QStringLiteral("LancamentoOrigemID"), NuloSeZero(LancamentoOrigemID)},
            {QStringLiteral("Natureza"), Natureza},
            {QStringLiteral("UnidadeID"), UnidadeID},
            {QStringLiteral("AmbienteID"), AmbienteID},
            {QStringLiteral("SetorID"),
             setorNuloSeZero ? NuloSeZero(qint64(SetorID)) : QVariant(SetorID)},
            {QStringLiteral("Requisicao"), Data(Requisicao)},
            {QStringLiteral("Entrega"), Data(Entrega)},
            {QStringLiteral("VendedorID"), VendedorID},
            {QStringLiteral("VendedorComissao"), Moeda(VendedorComissao)},
            {QStringLiteral("VendedorComissaoValor"), Moeda(VendedorComissaoValor)},
            {QStringLiteral("CorretorID"), CorretorID},
            {QStringLiteral("CorretorComissao"), Moeda(CorretorComissao)},
            {QStringLiteral("PedidoID"), m_PedidoID}};
}

void TPAFPedido::Insert() {
    TPAFTransacao::Requerida(m_connection);
    if (!m_insert)
        m_insert = std::make_unique<TStatement>(m_connection,
                                                InsertSQL(m_connection.dialect(), comOrigem()));
    Executa(*m_insert, values(true), QStringLiteral("Pedidos : "));
    m_PedidoID = PrimeiroValor(*m_insert).toLongLong();
    if (m_PedidoID == 0) RaiseAssertion(QStringLiteral("pedido não definido."));
}

void TPAFPedido::Insert(TPAFInfoPedido& pedido) {
    assign(pedido);
    // assign() has just copied the record's id; clearing it keeps the object from naming an old
    // order should the insert fail. The record gets its new id only after success.
    m_PedidoID = 0;
    Insert();
    pedido.PedidoID = m_PedidoID;
}

// Writes every column of colunas() from the fields, so load the order first or unset fields will
// overwrite stored values. An unknown PedidoID changes no row, and the count of 0 raises.
void TPAFPedido::Update() {
    TPAFTransacao::Requerida(m_connection);
    if (!m_update) m_update = std::make_unique<TStatement>(m_connection, UpdateSQL(comOrigem()));
    Executa(*m_update, values(false));
    if (PrimeiroValor(*m_update).toInt() != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

void TPAFPedido::Confirma(qint64 pedidoID) {
    ExecuteSQL(m_connection, ConfirmaSQL(m_connection.dialect(), pedidoID));
}

void MarcarPedidoImpresso(TConnection& AConnection, qint64 APedidoID) {
    QString s;
    AddLine(s, QStringLiteral("UPDATE vwPedidos SET"));
    AddLine(s, QStringLiteral("  Edicao = GETDATE(),"));
    // The or leaves a bit that is already set alone, so marking an order twice gives the same
    // Status and only renews Edicao.
    AddLineFmt(s, "  Status = Status | %d", {PAFStatus::Impresso});
    AddLine(s, QStringLiteral("WHERE"));
    AddLine(s, QStringLiteral("  (PedidoID = :PedidoID);"));
    ExecuteWithParams(AConnection, s, APedidoID, 1);
}
