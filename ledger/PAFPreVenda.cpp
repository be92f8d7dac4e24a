/*
 * Loads, inserts, updates and confirms one pre-sale of PreVendas. The object's fields are the
 * working copy: a select fills them from the row, values() hands them by column name to the insert
 * and the update, and the overloads that take a record copy it to or from them. The id is kept
 * apart from the public fields and changes only through a load, an insert or Clear. Confirma works
 * straight on the table and leaves the loaded fields as they were.
 */
#include "ledger/PAFPreVenda.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"

using namespace PAFValor;

namespace {

// The columns written after DataDaInclusão.
const QStringList& colunas() {
    // Lançamento is not in this list, although SelectByPreVendaID reads it, so neither the insert
    // nor the update writes that column. A column added here also needs an entry of the same name
    // in values().
    static const QStringList c{QStringLiteral("PreVendaDestino"),
                               QStringLiteral("Natureza"),
                               QStringLiteral("Status"),
                               QStringLiteral("Setor"),
                               QStringLiteral("Cliente"),
                               QStringLiteral("Fornecedor"),
                               QStringLiteral("Vendedor"),
                               QStringLiteral("Comissão"),
                               QStringLiteral("VendedorComissaoValor"),
                               QStringLiteral("Desconto"),
                               QStringLiteral("PercentualDesconto"),
                               QStringLiteral("ValorTotal")};
    return c;
}

} // namespace

TPAFPreVenda::TPAFPreVenda(TConnection& connection) : m_connection(connection) {}

TPAFPreVenda::~TPAFPreVenda() = default;

// Resets the id together with the fields, so a failed load leaves nothing of the previous pre-sale
// behind.
void TPAFPreVenda::Clear() {
    m_PreVendaID = 0;
    PreVendaDestino = Lancamento = 0;
    DataDaInclusao = TDateTime();
    Natureza = Status = Setor = Cliente = Fornecedor = Vendedor = 0;
    Comissao = VendedorComissaoValor = PercentualDesconto = 0;
    Desconto = ValorTotal = Currency();
}

QString TPAFPreVenda::SelectSQL() {
    return Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM PreVendas"),
                   QStringLiteral("WHERE PreVendaID = :PreVendaID")});
}

// DataDaInclusão is named again in the last argument, which makes the text supply it instead of a
// marker. The SELECT that follows returns the new id as the first value, where Insert looks for
// it.
QString TPAFPreVenda::InsertSQL(int dialect) {
    return Linhas(
        {TextoDeInsert(QStringLiteral("PreVendas"),
                       QStringList{QStringLiteral("DataDaInclusão")} + colunas(),
                       {QStringLiteral("DataDaInclusão")}),
         QStringLiteral("SELECT ") + IdentidadeInserida(dialect) + QStringLiteral(" PreVendaID;")});
}

// Here DataDaInclusão is an ordinary column and receives the object's value, unlike in the insert.
// Load the pre-sale before updating it, or the stored date is replaced by whatever the object
// holds.
QString TPAFPreVenda::UpdateSQL() {
    return Linhas(TextoDeUpdate(QStringLiteral("PreVendas"),
                                QStringList{QStringLiteral("DataDaInclusão")} + colunas()) +
                  QStringList{QStringLiteral("WHERE"),
                              QStringLiteral("(PreVendaID = :PreVendaID);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

// The condition on the bit is what makes the XOR clear it: 16385 becomes 1. A pre-sale already
// confirmed matches no row, so a second call neither sets the bit again nor touches Natureza.
// BitXor takes the dialect because SQLite has no XOR operator.
QString TPAFPreVenda::ConfirmaSQL(int dialect, qint64 preVendaID) {
    const QString bit = QString::number(PAFStatus::AguardandoConfirmacao);
    return Linhas({QStringLiteral("UPDATE PreVendas SET"), QStringLiteral("Edicao = GETDATE(),"),
                   QStringLiteral("Status = ") + BitXor(dialect, QStringLiteral("Status"), bit) +
                       QLatin1Char(','),
                   QStringLiteral("Natureza = -1"), QStringLiteral("WHERE"),
                   QStringLiteral("(PreVendaID = %1) AND").arg(preVendaID),
                   QStringLiteral("((Status & ") + bit + QStringLiteral(") > 0)")});
}

bool TPAFPreVenda::SelectByPreVendaID(qint64 preVendaID) {
    TStatement& select = Preparado(m_select, m_connection, SelectSQL);
    Executa(select, {{QStringLiteral("PreVendaID"), preVendaID}});
    const TDataSet& r = select.result();
    if (!r.active() || r.isEmpty()) {
        Clear();
        return false;
    }
    // The id is taken from the row, not from the argument, and the column names carry accents that
    // the fields lack, such as Comissão for Comissao.
    m_PreVendaID = r[QStringLiteral("PreVendaID")].asInt64();
    DataDaInclusao = r[QStringLiteral("DataDaInclusão")].asDateTime();
    PreVendaDestino = r[QStringLiteral("PreVendaDestino")].asInt64();
    Lancamento = r[QStringLiteral("Lançamento")].asInt64();
    Natureza = r[QStringLiteral("Natureza")].asInteger();
    Status = r[QStringLiteral("Status")].asInteger();
    Setor = r[QStringLiteral("Setor")].asInteger();
    Cliente = r[QStringLiteral("Cliente")].asInteger();
    Fornecedor = r[QStringLiteral("Fornecedor")].asInteger();
    Vendedor = r[QStringLiteral("Vendedor")].asInteger();
    Comissao = r[QStringLiteral("Comissão")].asFloat();
    VendedorComissaoValor = r[QStringLiteral("VendedorComissaoValor")].asFloat();
    Desconto = r[QStringLiteral("Desconto")].asCurrency();
    PercentualDesconto = r[QStringLiteral("PercentualDesconto")].asFloat();
    ValorTotal = r[QStringLiteral("ValorTotal")].asCurrency();
    return true;
}

bool TPAFPreVenda::SelectByPreVendaID(qint64 preVendaID, TPAFInfoPreVenda& preVenda) {
    // The record is reset before the search, so on false it holds zeros and not the caller's
    // earlier content.
    preVenda = TPAFInfoPreVenda();
    if (!SelectByPreVendaID(preVendaID)) return false;
    preVenda.PreVendaID = m_PreVendaID;
    preVenda.DataDaInclusao = DataDaInclusao;
    preVenda.PreVendaDestino = PreVendaDestino;
    preVenda.Lancamento = Lancamento;
    preVenda.Natureza = Natureza;
    preVenda.Status = Status;
    preVenda.Setor = Setor;
    preVenda.Cliente = Cliente;
    preVenda.Fornecedor = Fornecedor;
    preVenda.Vendedor = Vendedor;
    preVenda.Comissao = Comissao;
    preVenda.VendedorComissaoValor = VendedorComissaoValor;
    preVenda.Desconto = Desconto;
    preVenda.PercentualDesconto = PercentualDesconto;
    preVenda.ValorTotal = ValorTotal;
    return true;
}

// One list serves both statements because the values are matched by name and not by position.
// PreVendaID is there for the WHERE of the update. The names must be spelled as in the SQL,
// accents included.
TNamedValues TPAFPreVenda::values() const {
    return {{QStringLiteral("DataDaInclusão"), Data(DataDaInclusao)},
            {QStringLiteral("PreVendaDestino"), PreVendaDestino},
            {QStringLiteral("Natureza"), Natureza},
            {QStringLiteral("Status"), Status},
            {QStringLiteral("Setor"), Setor},
            {QStringLiteral("Cliente"), Cliente},
            {QStringLiteral("Fornecedor"), Fornecedor},
            {QStringLiteral("Vendedor"), Vendedor},
            {QStringLiteral("Comissão"), Comissao},
            {QStringLiteral("VendedorComissaoValor"), VendedorComissaoValor},
            {QStringLiteral("Desconto"), Moeda(Desconto)},
            {QStringLiteral("PercentualDesconto"), PercentualDesconto},
            {QStringLiteral("ValorTotal"), Moeda(ValorTotal)},
            {QStringLiteral("PreVendaID"), m_PreVendaID}};
}

void TPAFPreVenda::Insert() {
    TPAFTransacao::Requerida(m_connection);
    // The text is passed as something to call without arguments; the lambda is needed because
    // InsertSQL takes the dialect, while SelectSQL and UpdateSQL can be passed directly.
    TStatement& insert =
        Preparado(m_insert, m_connection, [&] { return InsertSQL(m_connection.dialect()); });
    Executa(insert, values(), QStringLiteral("Pré-Vendas : "));
    m_PreVendaID = PrimeiroValor(insert).toLongLong();
    // Zero means that no identity came back; raising here keeps the record overload from handing
    // out 0 as a PreVendaID.
    if (m_PreVendaID == 0) RaiseAssertion(QStringLiteral("pré-venda não definida."));
}

void TPAFPreVenda::Insert(TPAFInfoPreVenda& preVenda) {
    // Every public field is assigned below, so what Clear adds is the reset of the id: if the
    // insert raises, the object does not pair the new fields with an older pre-sale's id.
    Clear();
    DataDaInclusao = preVenda.DataDaInclusao;
    PreVendaDestino = preVenda.PreVendaDestino;
    Lancamento = preVenda.Lancamento;
    Natureza = preVenda.Natureza;
    Status = preVenda.Status;
    Setor = preVenda.Setor;
    Cliente = preVenda.Cliente;
    Fornecedor = preVenda.Fornecedor;
    Vendedor = preVenda.Vendedor;
    Comissao = preVenda.Comissao;
    VendedorComissaoValor = preVenda.VendedorComissaoValor;
    Desconto = preVenda.Desconto;
    PercentualDesconto = preVenda.PercentualDesconto;
    ValorTotal = preVenda.ValorTotal;
    Insert();
    // Reached only when the insert succeeded; after a failure the record keeps the PreVendaID it
    // came with.
    preVenda.PreVendaID = m_PreVendaID;
}

void TPAFPreVenda::Update() {
    TPAFTransacao::Requerida(m_connection);
    // The update must hit exactly the row of m_PreVendaID. A cleared object, or a pre-sale deleted
    // meanwhile, gives a count other than 1 and raises.
    if (LinhasAfetadas(Preparado(m_update, m_connection, UpdateSQL), values()) != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

// Demands no transaction and does not look at the number of rows changed, so a caller cannot tell
// from it whether the pre-sale was still waiting.
void TPAFPreVenda::Confirma(qint64 preVendaID) {
    ExecuteSQL(m_connection, ConfirmaSQL(m_connection.dialect(), preVendaID));
}
