/*
 * Keeps one order line of vwPedidosProdutos: a record or dataset row goes through assign into the
 * object's fields, values() lists those fields in the order of colunas(), and the insert and
 * update statements take the list by position. The column list, the values and the SQL texts must
 * therefore change together; porPosicao compares the markers with the columns when it prepares a
 * statement. Inserts of lines and updates demand a transaction, while CancelaItem and Confirma
 * send finished text that acts on a whole item or order.
 */
#include "ledger/PAFPedidoProduto.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"

using namespace PAFValor;

namespace {

// The written columns, in the order in which values() lists them. A column added here needs its
// value at the same place there, since porPosicao checks the names in the SQL but cannot check the
// values. Inclusao, Edicao and the key are absent: textoDeInsert adds the two dates, and the key
// comes after the columns.
const QStringList& colunas() {
    static const QStringList c{
        QStringLiteral("Status"),      QStringLiteral("PedidoID"),
        QStringLiteral("Item"),        QStringLiteral("SubItem"),
        QStringLiteral("ProdutoID"),   QStringLiteral("QDE"),
        QStringLiteral("Fator"),       QStringLiteral("SetorID"),
        QStringLiteral("Preco"),       QStringLiteral("Desconto"),
        QStringLiteral("PrecoTotal"),  QStringLiteral("Taxa"),
        QStringLiteral("ECFItem"),     QStringLiteral("Tributacao2"),
        QStringLiteral("ICMS"),        QStringLiteral("ISS"),
        QStringLiteral("CSTA"),        QStringLiteral("CSTB"),
        QStringLiteral("CFOP"),        QStringLiteral("CSOSN"),
        QStringLiteral("CSTPIS"),      QStringLiteral("CSTCOFINS"),
        QStringLiteral("Bonificacao"), QStringLiteral("BonificacaoConclusao"),
        QStringLiteral("Observacoes"), QStringLiteral("ProdutoOrigemID")};
    return c;
}

// A statement of the columns, whose values go by position: its markers must be the columns
// in their order, the key after them when it has one.
std::unique_ptr<TStatement> porPosicao(TConnection& c, const QString& texto) {
    auto s = std::make_unique<TStatement>(c, texto);
    // The insert has just the columns' markers, and the update one more, the key of its WHERE.
    // Without this comparison, two columns swapped in a text would silently exchange their values,
    // for example Preco and Desconto.
    QStringList esperados = colunas();
    if (s->paramNames().size() > esperados.size()) esperados << QStringLiteral("PedidoProdutoID");
    if (s->paramNames() != esperados)
        RaiseAssertion(
            QStringLiteral("parâmetros de vwPedidosProdutos fora da ordem das colunas."));
    return s;
}

} // namespace

TPAFPedidoProduto::TPAFPedidoProduto(TConnection& connection) : m_connection(connection) {}

TPAFPedidoProduto::~TPAFPedidoProduto() = default;

void TPAFPedidoProduto::Clear() {
    assign(TPAFInfoPedidoProduto());
    m_PedidoProdutoID = 0;
}

// Leaves m_PedidoProdutoID alone; Clear, Populate and the inserts that take records set it
// themselves after calling this.
void TPAFPedidoProduto::assign(const TPAFInfoPedidoProduto& item) {
    Inclusao = item.Inclusao;
    Edicao = item.Edicao;
    Status = item.Status;
    PedidoID = item.PedidoID;
    Item = item.Item;
    SubItem = item.SubItem;
    ProdutoID = item.ProdutoID;
    QDE = item.QDE;
    Fator = item.Fator;
    SetorID = item.SetorID;
    Preco = item.Preco;
    Desconto = item.Desconto;
    PrecoTotal = item.PrecoTotal;
    Taxa = quint16(item.Taxa);
    ECFItem = item.ECFItem;
    Tributacao2 = item.Tributacao2;
    ICMS = item.ICMS;
    ISS = item.ISS;
    CSTA = item.CSTA;
    CSTB = item.CSTB;
    CFOP = item.CFOP;
    CSOSN = item.CSOSN;
    CSTPIS = item.CSTPIS;
    CSTCOFINS = item.CSTCOFINS;
    Bonificacao = item.Bonificacao;
    BonificacaoConclusao = item.BonificacaoConclusao;
    Observacoes = item.Observacoes;
    ProdutoOrigemID = item.ProdutoOrigemID;
}

void TPAFPedidoProduto::Populate(const TDataSet& dsPedidoProduto) {
    const TPAFInfoPedidoProduto item = LePedidoProduto(dsPedidoProduto);
    assign(item);
    m_PedidoProdutoID = item.PedidoProdutoID;
}

QString TPAFPedidoProduto::SelectSQL() {
    return Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwPedidosProdutos"),
                   QStringLiteral("WHERE PedidoProdutoID = :PedidoProdutoID")});
}

namespace {
// Shared by InsertSQL, which adds the reading of the new id, and by the insert of several lines,
// which does without it. Inclusao and Edicao are named again in the last argument so that they get
// no marker; with one, porPosicao would reject the text.
QString textoDeInsert() {
    return TextoDeInsert(QStringLiteral("vwPedidosProdutos"),
                         QStringList{QStringLiteral("Inclusao"), QStringLiteral("Edicao")} +
                             colunas(),
                         {QStringLiteral("Inclusao"), QStringLiteral("Edicao")});
}
} // namespace

QString TPAFPedidoProduto::InsertSQL(int dialect) {
    return Linhas({textoDeInsert(), QStringLiteral("SELECT ") + IdentidadeInserida(dialect) +
                                        QStringLiteral(" PedidoProdutoID;")});
}

// The row count is selected in the same batch because Update reads it as the statement's first
// value.
QString TPAFPedidoProduto::UpdateSQL() {
    return Linhas(TextoDeUpdate(QStringLiteral("vwPedidosProdutos"), colunas()) +
                  QStringList{QStringLiteral("WHERE"),
                              QStringLiteral("(PedidoProdutoID = :PedidoProdutoID);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

// The condition leaves SubItem out, so the main line and its sub-lines are reached together. Rows
// and prices stay in place; Fator = 0 is what ConfirmaSQL and the commission queries look at to
// pass over a line.
QString TPAFPedidoProduto::CancelaItemSQL(qint64 pedidoID, qint16 item) {
    return Linhas({QStringLiteral("UPDATE vwPedidosProdutos SET"),
                   QStringLiteral("Edicao = GETDATE(),"), QStringLiteral("Fator = 0"),
                   QStringLiteral("WHERE"), QStringLiteral("(PedidoID = %1) AND").arg(pedidoID),
                   QStringLiteral("(Item = %1);").arg(item)});
}

// The XOR clears the bit only because the last condition admits just the rows that have it. With
// the bit at 16384, a Status of 16448 becomes 64, and a second run finds no row instead of setting
// the bit again.
QString TPAFPedidoProduto::ConfirmaSQL(int dialect, qint64 pedidoID) {
    const QString bit = QString::number(PAFStatus::AguardandoConfirmacao);
    return Linhas({QStringLiteral("UPDATE vwPedidosProdutos SET"),
                   QStringLiteral("Edicao = GETDATE(),"),
                   QStringLiteral("Status = ") + BitXor(dialect, QStringLiteral("Status"), bit),
                   QStringLiteral("WHERE"), QStringLiteral("(PedidoID = %1) AND").arg(pedidoID),
                   QStringLiteral("(Fator <> 0) AND"),
                   QStringLiteral("((Status & ") + bit + QStringLiteral(") > 0)")});
}

bool TPAFPedidoProduto::SelectByPedidoProduto(qint64 pedidoProdutoID) {
    if (!m_select) m_select = std::make_unique<TStatement>(m_connection, SelectSQL());
    Executa(*m_select, {{QStringLiteral("PedidoProdutoID"), pedidoProdutoID}});
    const TDataSet& row = m_select->result();
    if (!row.active() || row.isEmpty()) {
        // Clearing on a miss keeps the fields and id of a previously loaded line from being taken
        // for the one asked for.
        Clear();
        return false;
    }
    Populate(row);
    return true;
}

// On insert the optional columns are NULL when zero or empty; an update writes the values.
QVariantList TPAFPedidoProduto::values(bool nulos) const {
    // The flag decides just Observacoes and ProdutoOrigemID; Bonificacao and BonificacaoConclusao
    // go through NuloSeZero in both cases. The key is last, so the insert's markers still line up
    // with the values before it.
    return {Status,
            PedidoID,
            Item,
            SubItem,
            ProdutoID,
            QDE,
            Fator,
            SetorID,
            Moeda(Preco),
            Moeda(Desconto),
            Moeda(PrecoTotal),
            Taxa,
            ECFItem,
            Texto(Tributacao2),
            ICMS,
            ISS,
            CSTA,
            CSTB,
            CFOP,
            CSOSN,
            CSTPIS,
            CSTCOFINS,
            NuloSeZero(Bonificacao),
            NuloSeZero(BonificacaoConclusao),
            nulos ? NuloSeVazio(Observacoes) : Texto(Observacoes),
            nulos ? NuloSeZero(ProdutoOrigemID) : QVariant(ProdutoOrigemID),
            m_PedidoProdutoID};
}

void TPAFPedidoProduto::Insert() {
    TPAFTransacao::Requerida(m_connection);
    if (!m_insert) m_insert = porPosicao(m_connection, InsertSQL(m_connection.dialect()));
    ExecutaPorPosicao(*m_insert, values(true), QStringLiteral("PedidosProdutos : "));
    // The id comes from the SELECT that InsertSQL puts after the INSERT. Zero means no identity
    // came back, so it is raised here rather than kept as a key.
    m_PedidoProdutoID = PrimeiroValor(*m_insert).toLongLong();
    if (m_PedidoProdutoID == 0) RaiseAssertion(QStringLiteral("autoincremento não definido."));
}

void TPAFPedidoProduto::Insert(const TPAFInfoPedidoProduto& item) {
    assign(item);
    m_PedidoProdutoID = 0;
    Insert();
}

void TPAFPedidoProduto::Insert(const TPAFInfoPedidoProdutos& itens) {
    // An empty list returns before a transaction is demanded, and itens.back() below needs at
    // least one element.
    if (itens.empty()) return;
    TPAFTransacao::Requerida(m_connection);
    if (!m_insertLinhas) m_insertLinhas = porPosicao(m_connection, textoDeInsert());
    // Stops one short of the end: with three lines, indexes 0 and 1 run here without reading an
    // id, and index 2 goes through Insert below, which does. If one fails, the rows already
    // inserted are left for the caller's transaction to undo.
    for (size_t i = 0; i + 1 < itens.size(); ++i) {
        assign(itens[i]);
        m_PedidoProdutoID = 0;
        ExecutaPorPosicao(*m_insertLinhas, values(true), QStringLiteral("PedidosProdutos : "));
    }
    Insert(itens.back());
}

void TPAFPedidoProduto::Update() {
    TPAFTransacao::Requerida(m_connection);
    if (!m_update) m_update = porPosicao(m_connection, UpdateSQL());
    // The key at the end of the values fills the marker of the WHERE, so the object must hold the
    // id of a row that exists, from a load or an insert; otherwise the count is not 1 and this
    // raises.
    ExecutaPorPosicao(*m_update, values(false));
    if (PrimeiroValor(*m_update).toInt() != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

void TPAFPedidoProduto::CancelaItem(qint64 pedidoID, qint16 item) {
    ExecuteSQL(m_connection, CancelaItemSQL(pedidoID, item));
}

void TPAFPedidoProduto::Confirma(qint64 pedidoID) {
    ExecuteSQL(m_connection, ConfirmaSQL(m_connection.dialect(), pedidoID));
}
