/*
 * Holds one sale in memory and moves it to and from the database: searches fill the object from a
 * joined row, Insert and Update write it with its companion rows, and the rest hands work to
 * helper objects built on the same connection. A caller normally fills or loads the object first,
 * then inserts or upserts it, and then posts orders, payments and instalments, which take the id
 * kept in m_LancamentoID. Bare Insert, Update and Finalize run inside the caller's transaction,
 * while the overloads that write a whole set open their own. m_notaDe remembers whose
 * electronic-invoice values the object holds. One shared instance is created on demand at the end.
 */
#include "ledger/PAFLancamento.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFDescricao.h"
#include "ledger/PAFListas.h"
#include "ledger/PAFTransacao.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"

using namespace PAFValor;

namespace {

// The history type of sales.
constexpr int kHistoricoDeVenda = 16;

// Status has to stay first, because SelectSQL replaces element 0 with an aliased version. The
// names are also the parameter names bound by valoresDaVenda, so a column added here needs a value
// there, and a read in populate if it is to come back. LancamentoID and Edicao are left out as the
// insert adds them itself.
QStringList colunasDaVenda() {
    return {QStringLiteral("Status"),
            QStringLiteral("Bloqueado"),
            QStringLiteral("VendedorID"),
            QStringLiteral("CorretorID"),
            QStringLiteral("CorretorBonus"),
            QStringLiteral("EntregadorID"),
            QStringLiteral("FreteID"),
            QStringLiteral("TaxaDeServicoID"),
            QStringLiteral("Envio"),
            QStringLiteral("SequencialDiario"),
            QStringLiteral("PacoteID"),
            QStringLiteral("Credito"),
            QStringLiteral("CheckInID"),
            QStringLiteral("CheckInConsumacao"),
            QStringLiteral("EntregaNome"),
            QStringLiteral("EnderecoID"),
            QStringLiteral("Homens"),
            QStringLiteral("Mulheres"),
            QStringLiteral("Criancas"),
            QStringLiteral("Dinheiro"),
            QStringLiteral("Cheque"),
            QStringLiteral("CartaoID"),
            QStringLiteral("CartaoNumero"),
            QStringLiteral("CartaoValidade"),
            QStringLiteral("CartaoCS"),
            QStringLiteral("ReservaDeCartaoID"),
            QStringLiteral("ReservaDeCartaoResponsavel"),
            QStringLiteral("Protocolo")};
}

// The sale columns written by Insert after Inclusao and Edicao, and by Update.
QStringList colunasDoLancamento(bool comAtendimentoID) {
    // Each name here needs a bound value of the same name in both Insert and Update, either in
    // their own lists or in valoresDaNota. Inclusao and Edicao are absent because neither method
    // binds them.
    QStringList c{QStringLiteral("ConexaoID"), QStringLiteral("LancamentoOrigemID"),
                  QStringLiteral("Status"), QStringLiteral("Tipo"), QStringLiteral("Atendimento")};
    // Reading and inserting ask for this column; UpdateSQL does not, since the record given to
    // Update has no such field. An update therefore leaves the stored attendance record id as it
    // was.
    if (comAtendimentoID) c << QStringLiteral("AtendimentoID");
    c << QStringLiteral("UnidadeID") << QStringLiteral("HistoricoID")
      << QStringLiteral("CentroDeResultadoID") << QStringLiteral("ClienteID")
      << QStringLiteral("FornecedorID") << QStringLiteral("Memorando")
      << QStringLiteral("Requisicao") << QStringLiteral("Emissao")
      << QStringLiteral("EmissaoConexaoID") << QStringLiteral("Movimento") << QStringLiteral("NF")
      << QStringLiteral("NFSerie") << QStringLiteral("NFSubSerie") << QStringLiteral("Valor")
      << QStringLiteral("Abatimento") << QStringLiteral("AbatimentoPercentual")
      << QStringLiteral("Bonificacao") << QStringLiteral("Encargos") << QStringLiteral("ContraVale")
      << QStringLiteral("Consumacao") << QStringLiteral("Frete") << QStringLiteral("ValorTotal")
      << QStringLiteral("Troco") << QStringLiteral("DocumentoFiscalID") << QStringLiteral("Modelo")
      << QStringLiteral("Operacao") << QStringLiteral("NFENaturezaDaOperacao")
      << QStringLiteral("NFE") << QStringLiteral("NFERecibo") << QStringLiteral("NFEChave")
      << QStringLiteral("NFEAutorizacao") << QStringLiteral("NFEStatus")
      << QStringLiteral("NFEMotivo") << QStringLiteral("NFEDadosComplementares")
      << QStringLiteral("NFESaidaEntrada") << QStringLiteral("NFEFormaDePagamento");
    return c;
}

// The first four names are a fixed head: SelectSQL skips them with mid(4) and brings Status back
// under an alias. A new column goes after them, or it would be missing from the select and the
// skip would cut in the wrong place.
const QStringList& colunasDoApartamento() {
    static const QStringList c{QStringLiteral("LancamentoID"),
                               QStringLiteral("Inclusao"),
                               QStringLiteral("Edicao"),
                               QStringLiteral("Status"),
                               QStringLiteral("Entrada"),
                               QStringLiteral("Saida"),
                               QStringLiteral("ReservaApartamentoID"),
                               QStringLiteral("QtdAdultos"),
                               QStringLiteral("QtdAdultosFree"),
                               QStringLiteral("QtdCriancas"),
                               QStringLiteral("QtdCriancasFree"),
                               QStringLiteral("OcasiaoEspecial"),
                               QStringLiteral("TipoDeAlimentacaoID"),
                               QStringLiteral("ValorDiaria"),
                               QStringLiteral("MotivoViagem"),
                               QStringLiteral("MeioTransporte"),
                               QStringLiteral("Observacao"),
                               QStringLiteral("QtdCamaExtra"),
                               QStringLiteral("ValorCamaExtra"),
                               QStringLiteral("TotalDiaria")};
    return c;
}

// The money columns of the sales row are written as decimal numbers.
QVariant decimalOuNulo(Currency value) {
    // Zero is stored as NULL, so the column cannot tell an amount of zero from one that was not
    // given. Other amounts are bound as doubles: 12.50 goes out as 12.5.
    return value.units() == 0 ? QVariant() : QVariant(value.toDouble());
}

// The sales row of a sale, from the object or from a record: the status and the lock as
// they are, every other value NULL when zero or empty. The card security code is never
// stored.
template <class T> TNamedValues valoresDaVenda(const T& s, qint64 lancamentoID) {
    // A template because the object and TPAFInfoLancamento share field names but no type, and one
    // list serves both the insert and the update. The card number passes through FinalDoCartao
    // before it is bound. ReservaDeCartaoResponsavel is stored as 1 or NULL, not as 0. The id is a
    // separate argument since the object keeps its own outside the shared fields.
    return {{QStringLiteral("LancamentoID"), lancamentoID},
            {QStringLiteral("Status"), s.StatusVenda},
            {QStringLiteral("Bloqueado"), s.Bloqueado},
            {QStringLiteral("VendedorID"), NuloSeZero(s.VendedorID)},
            {QStringLiteral("CorretorID"), NuloSeZero(s.CorretorID)},
            {QStringLiteral("CorretorBonus"), decimalOuNulo(s.CorretorBonus)},
            {QStringLiteral("EntregadorID"), NuloSeZero(s.EntregadorID)},
            {QStringLiteral("FreteID"), NuloSeZero(s.FreteID)},
            {QStringLiteral("TaxaDeServicoID"), NuloSeZero(s.TaxaDeServicoID)},
            {QStringLiteral("Envio"), NuloSeZero(s.Envio)},
            {QStringLiteral("SequencialDiario"), NuloSeZero(qint64(s.SequencialDiario))},
            {QStringLiteral("PacoteID"), NuloSeZero(qint64(s.PacoteID))},
            {QStringLiteral("Credito"), decimalOuNulo(s.Credito)},
            {QStringLiteral("CheckInID"), NuloSeZero(qint64(s.CheckInID))},
            {QStringLiteral("CheckInConsumacao"), decimalOuNulo(s.CheckInConsumacao)},
            {QStringLiteral("EntregaNome"), NuloSeVazio(s.EntregaNome)},
            {QStringLiteral("EnderecoID"), NuloSeZero(s.EnderecoID)},
            {QStringLiteral("Homens"), NuloSeZero(qint64(s.Homens))},
            {QStringLiteral("Mulheres"), NuloSeZero(qint64(s.Mulheres))},
            {QStringLiteral("Criancas"), NuloSeZero(qint64(s.Criancas))},
            {QStringLiteral("Dinheiro"), decimalOuNulo(s.Dinheiro)},
            {QStringLiteral("Cheque"), decimalOuNulo(s.Cheque)},
            {QStringLiteral("CartaoID"), NuloSeZero(qint64(s.CartaoID))},
            {QStringLiteral("CartaoNumero"), NuloSeVazio(FinalDoCartao(s.CartaoNumero))},
            {QStringLiteral("CartaoValidade"), NuloSeZero(qint64(s.CartaoValidade))},
            {QStringLiteral("CartaoCS"), QVariant()},
            {QStringLiteral("ReservaDeCartaoID"), NuloSeZero(s.ReservaDeCartaoID)},
            {QStringLiteral("ReservaDeCartaoResponsavel"),
             s.ReservaDeCartaoResponsavel ? QVariant(1) : QVariant()},
            {QStringLiteral("Protocolo"), NuloSeVazio(s.Protocolo)}};
}

// For one-character columns. An empty text gives a space, so at(0) is not reached on an empty
// string, which would be out of range.
QChar primeiroCaractere(const TDataSet& row, const QString& name) {
    const QString text = row[name].asString();
    return text.isEmpty() ? QChar(u' ') : text.at(0);
}

} // namespace

// m_postagem works with the same m_pedido and m_pedidoProduto, and m_cancelamento and m_totais
// with the same m_recalculo, instead of building helpers of their own. Members are constructed in
// the order the class declares them, whatever the order of this list, so a helper passed to
// another has to be declared before it.
TPAFLancamento::TPAFLancamento(TConnection& connection)
    : m_connection(connection), m_pedido(connection), m_pedidoProduto(connection),
      m_postagem(connection, m_pedido, m_pedidoProduto), m_conferencia(connection),
      m_formaDePagamento(connection), m_conta(connection), m_recalculo(connection),
      m_gravacao(connection), m_cancelamento(connection, m_recalculo, m_conferencia),
      m_totais(connection, m_recalculo) {
    Clear();
}

// Defined here, where TStatement is a complete type, which the unique_ptr members need in order to
// delete their statements.
TPAFLancamento::~TPAFLancamento() = default;

// Empties the sale but keeps the helpers and the prepared statements, so an object can be reused
// for many sales without preparing again. It also runs when a search finds nothing, so a failed
// search does not leave the previous sale behind.
void TPAFLancamento::Clear() {
    // Assigning a fresh value through the base type resets the plain fields in one step, and a
    // field added there is covered without a change here. The three members below lie outside that
    // base and are reset by hand.
    static_cast<TPAFLancamentoCampos&>(*this) = TPAFLancamentoCampos();
    m_LancamentoID = 0;
    m_ValorTotal = Currency();
    m_notaDe = 0;
}

// Discounts and bonus are subtracted, charges, voucher and minimum consumption added: 100 - 10 - 5
// + 8 + 0 + 2 = 95. Insert and Update both store this result, so a total the caller put in the
// record is not used. The result may be negative, as nothing clamps it.
Currency TPAFLancamento::valorTotal(Currency valor, Currency abatimento, Currency bonificacao,
                                    Currency encargos, Currency contraVale, Currency consumacao) {
    // The freight is not part of it.
    return valor - abatimento - bonificacao + encargos + contraVale + consumacao;
}

// The leading :: reaches the free function; without it the method would call itself without end.
// The answer decides, across the lookups below, whether a number is taken as a sale id or as an
// attendance number.
bool TPAFLancamento::IsLancamento(qint64 lancamento) {
    return ::IsLancamento(lancamento);
}

// The condition for the open sale of an attendance in the current unit, as three pieces. The last
// piece has no AND and no semicolon: callers close it, extend it or join the pieces with a space.
QStringList TPAFLancamento::condicaoDoAtendimento(qint64 atendimento,
                                                  const QString& prefixo) const {
    // With no prefix, unit 3 and attendance 12 the pieces read "(Emissao IS NULL) AND",
    // "(UnidadeID = 3) AND" and "(Atendimento = 12)". An open sale is one whose Emissao is NULL.
    return {QStringLiteral("(%1Emissao IS NULL) AND").arg(prefixo),
            QStringLiteral("(%1UnidadeID = %2) AND").arg(prefixo).arg(GetUnidadeID()),
            QStringLiteral("(%1Atendimento = %2)").arg(prefixo).arg(atendimento)};
}

// ---- Finding and loading ------------------------------------------------------------------

QString TPAFLancamento::SelectSQL(const QStringList& where, const QString& order) {
    // Builds the select shared by the searches, whose rows populate reads. The companion tables
    // are left-joined, so a sale that lacks either row is still found, with NULL in those columns.
    // Conditions in where have to qualify their columns with L, V or A, as several names exist in
    // more than one table.
    QStringList venda;
    for (const QString& c : colunasDaVenda())
        venda << QStringLiteral("V.") + c;
    // One joined row serves the three sets: the sales row's own Edicao and Status get
    // names of their own.
    venda[0] = QStringLiteral("V.Status AS StatusVenda");
    // This follows the replacement of element 0; prepending first would shift Status to position 1
    // and the alias would overwrite EdicaoVenda instead.
    venda.prepend(QStringLiteral("V.Edicao AS EdicaoVenda"));
    QStringList apartamento;
    // Drops LancamentoID, Inclusao, Edicao and Status of the room row, which would repeat column
    // names of the sale. Status returns just below as StatusApartamento.
    for (const QString& c : colunasDoApartamento().mid(4))
        apartamento << QStringLiteral("A.") + c;
    apartamento << QStringLiteral("A.Status AS StatusApartamento");
    QStringList lancamento{QStringLiteral("L.LancamentoID"), QStringLiteral("L.Inclusao"),
                           QStringLiteral("L.Edicao")};
    // Asks for the list with AtendimentoID, which populate reads by name.
    for (const QString& c : colunasDoLancamento(true))
        lancamento << QStringLiteral("L.") + c;
    QStringList s{
        QStringLiteral("SELECT"),
        lancamento.join(QStringLiteral(", ")) + QLatin1Char(','),
        venda.join(QStringLiteral(", ")) + QLatin1Char(','),
        apartamento.join(QStringLiteral(", ")),
        QStringLiteral("FROM"),
        QStringLiteral("vwLancamentos L LEFT JOIN"),
        QStringLiteral("vwLancamentosVendas V ON L.LancamentoID = V.LancamentoID LEFT JOIN"),
        QStringLiteral("vwLancamentosApartamentos A ON L.LancamentoID = A.LancamentoID"),
        QStringLiteral("WHERE")};
    // The terminating semicolon comes from the caller: inside the last condition when there is no
    // order, or at the end of the order clause when there is one.
    s += where;
    if (!order.isEmpty()) s << order;
    return Linhas(s);
}

// Runs a search once with its values written in the text. If several sales match, a single row is
// read and the others are ignored, so a search where that matters has to pass an order.
bool TPAFLancamento::select(const QStringList& where, const QString& order) {
    TOneOffQuery linha(m_connection, SelectSQL(where, order));
    if (linha.empty()) {
        Clear();
        // The object has been emptied at this point: a caller that ignores the false answer works
        // with id 0, not with the sale loaded before.
        return false;
    }
    populate(*linha);
    return true;
}

// Replaces just the electronic-invoice fields of the object, whatever sale the other fields belong
// to. It serves three paths: a full load, the read into a record, and the refresh done by notaDe
// before an update. The row needs LancamentoID besides the invoice columns.
void TPAFLancamento::readNota(const TDataSet& row) {
    Modelo = row[QStringLiteral("Modelo")].asString();
    Operacao = qint16(row[QStringLiteral("Operacao")].asInteger());
    NFENaturezaDaOperacao = row[QStringLiteral("NFENaturezaDaOperacao")].asString();
    NFE = primeiroCaractere(row, QStringLiteral("NFE"));
    NFERecibo = row[QStringLiteral("NFERecibo")].asString();
    NFEChave = row[QStringLiteral("NFEChave")].asString();
    NFEAutorizacao = row[QStringLiteral("NFEAutorizacao")].asString();
    NFEStatus = primeiroCaractere(row, QStringLiteral("NFEStatus"));
    NFEMotivo = row[QStringLiteral("NFEMotivo")].asString();
    NFEDadosComplementares = row[QStringLiteral("NFEDadosComplementares")].asString();
    NFESaidaEntrada = qint16(row[QStringLiteral("NFESaidaEntrada")].asInteger());
    NFEFormaDePagamento = qint16(row[QStringLiteral("NFEFormaDePagamento")].asInteger());
    // Marks whose invoice values these are. Without this mark Update could not tell them from the
    // values of a different sale.
    m_notaDe = row[QStringLiteral("LancamentoID")].asInt64();
}

// Expects a row of SelectSQL, including its aliases. It overwrites the sale, its invoice values,
// the sales row and the room row, so nothing of the sale held before remains in those fields. A
// column added to the lists above has to be read here too, or the object would write back a value
// it did not load.
void TPAFLancamento::populate(const TDataSet& r) {
    m_LancamentoID = r[QStringLiteral("LancamentoID")].asInt64();
    Inclusao = r[QStringLiteral("Inclusao")].asDateTime();
    Edicao = r[QStringLiteral("Edicao")].asDateTime();
    ConexaoID = r[QStringLiteral("ConexaoID")].asInt64();
    LancamentoOrigemID = r[QStringLiteral("LancamentoOrigemID")].asInt64();
    Status = qint16(r[QStringLiteral("Status")].asInteger());
    Tipo = quint8(r[QStringLiteral("Tipo")].asInteger());
    Atendimento = r[QStringLiteral("Atendimento")].asInteger();
    // Filled from the database only here; the records passed by callers have no such field.
    AtendimentoID = r[QStringLiteral("AtendimentoID")].asInteger();
    UnidadeID = r[QStringLiteral("UnidadeID")].asInteger();
    HistoricoID = r[QStringLiteral("HistoricoID")].asString();
    CentroDeResultadoID = qint16(r[QStringLiteral("CentroDeResultadoID")].asInteger());
    ClienteID = r[QStringLiteral("ClienteID")].asString();
    FornecedorID = r[QStringLiteral("FornecedorID")].asString();
    Memorando = r[QStringLiteral("Memorando")].asString();
    Requisicao = r[QStringLiteral("Requisicao")].asDateTime();
    Emissao = r[QStringLiteral("Emissao")].asDateTime();
    EmissaoConexaoID = r[QStringLiteral("EmissaoConexaoID")].asInt64();
    Movimento = r[QStringLiteral("Movimento")].asDateTime();
    NF = r[QStringLiteral("NF")].asInteger();
    NFSerie = r[QStringLiteral("NFSerie")].asString();
    NFSubSerie = r[QStringLiteral("NFSubSerie")].asString();
    Valor = r[QStringLiteral("Valor")].asCurrency();
    Abatimento = r[QStringLiteral("Abatimento")].asCurrency();
    AbatimentoPercentual = r[QStringLiteral("AbatimentoPercentual")].asFloat();
    Bonificacao = r[QStringLiteral("Bonificacao")].asCurrency();
    Encargos = r[QStringLiteral("Encargos")].asCurrency();
    ContraVale = r[QStringLiteral("ContraVale")].asCurrency();
    Consumacao = r[QStringLiteral("Consumacao")].asCurrency();
    Frete2 = r[QStringLiteral("Frete")].asCurrency();
    // The stored total is taken as it is, not recalculated from the amounts above, so it can be
    // compared with what the row really holds.
    m_ValorTotal = r[QStringLiteral("ValorTotal")].asCurrency();
    Troco = r[QStringLiteral("Troco")].asCurrency();
    DocumentoFiscalID = r[QStringLiteral("DocumentoFiscalID")].asInt64();
    readNota(r);

    // A sale without a sales row keeps its own Edicao.
    if (!r[QStringLiteral("EdicaoVenda")].isNull())
        Edicao = r[QStringLiteral("EdicaoVenda")].asDateTime();
    // The alias keeps this apart from Status, which was read above from the sale itself. The two
    // are separate columns and are written separately.
    StatusVenda = qint16(r[QStringLiteral("StatusVenda")].asInteger());
    Bloqueado = r[QStringLiteral("Bloqueado")].asBoolean();
    VendedorID = r[QStringLiteral("VendedorID")].asInt64();
    CorretorID = r[QStringLiteral("CorretorID")].asInt64();
    CorretorBonus = r[QStringLiteral("CorretorBonus")].asCurrency();
    EntregadorID = r[QStringLiteral("EntregadorID")].asInt64();
    FreteID = r[QStringLiteral("FreteID")].asInt64();
    TaxaDeServicoID = r[QStringLiteral("TaxaDeServicoID")].asInt64();
    Envio = r[QStringLiteral("Envio")].asDateTime();
    SequencialDiario = qint16(r[QStringLiteral("SequencialDiario")].asInteger());
    PacoteID = qint16(r[QStringLiteral("PacoteID")].asInteger());
    Credito = r[QStringLiteral("Credito")].asCurrency();
    CheckInID = qint16(r[QStringLiteral("CheckInID")].asInteger());
    CheckInConsumacao = r[QStringLiteral("CheckInConsumacao")].asCurrency();
    EntregaNome = r[QStringLiteral("EntregaNome")].asString();
    EnderecoID = r[QStringLiteral("EnderecoID")].asInt64();
    Homens = quint8(r[QStringLiteral("Homens")].asInteger());
    Mulheres = quint8(r[QStringLiteral("Mulheres")].asInteger());
    Criancas = quint8(r[QStringLiteral("Criancas")].asInteger());
    Dinheiro = r[QStringLiteral("Dinheiro")].asCurrency();
    Cheque = r[QStringLiteral("Cheque")].asCurrency();
    CartaoID = qint16(r[QStringLiteral("CartaoID")].asInteger());
    CartaoNumero = r[QStringLiteral("CartaoNumero")].asString();
    CartaoValidade = r[QStringLiteral("CartaoValidade")].asInteger();
    CartaoCS = qint16(r[QStringLiteral("CartaoCS")].asInteger());
    ReservaDeCartaoID = r[QStringLiteral("ReservaDeCartaoID")].asInt64();
    ReservaDeCartaoResponsavel = r[QStringLiteral("ReservaDeCartaoResponsavel")].asBoolean();
    Protocolo = r[QStringLiteral("Protocolo")].asString();

    // From here on the values come from the room row, which is NULL throughout for a sale that has
    // none.
    Entrada = r[QStringLiteral("Entrada")].asDateTime();
    Saida = r[QStringLiteral("Saida")].asDateTime();
    ReservaApartamentoID = r[QStringLiteral("ReservaApartamentoID")].asInt64();
    QtdAdultos = quint16(r[QStringLiteral("QtdAdultos")].asInteger());
    QtdAdultosFree = quint16(r[QStringLiteral("QtdAdultosFree")].asInteger());
    QtdCriancas = quint16(r[QStringLiteral("QtdCriancas")].asInteger());
    QtdCriancasFree = quint16(r[QStringLiteral("QtdCriancasFree")].asInteger());
    QtdCamaExtra = quint16(r[QStringLiteral("QtdCamaExtra")].asInteger());
    OcasiaoEspecial = r[QStringLiteral("OcasiaoEspecial")].asInteger();
    TipoDeAlimentacaoID = r[QStringLiteral("TipoDeAlimentacaoID")].asInteger();
    ValorDiaria = r[QStringLiteral("ValorDiaria")].asCurrency();
    ValorCamaExtra = r[QStringLiteral("ValorCamaExtra")].asCurrency();
    TotalDiaria = r[QStringLiteral("TotalDiaria")].asCurrency();
    // Read through its alias, because Status in this row is the sale's.
    StatusApartamento = quint16(r[QStringLiteral("StatusApartamento")].asInteger());
    MotivoViagem = quint16(r[QStringLiteral("MotivoViagem")].asInteger());
    MeioTransporte = quint16(r[QStringLiteral("MeioTransporte")].asInteger());
    Observacao = r[QStringLiteral("Observacao")].asString();
}

bool TPAFLancamento::select(std::unique_ptr<TStatement>& statement, const QStringList& where,
                            const QVariantList& values) {
    // The text is built on the first call only, and later calls ignore where. Each statement
    // member therefore has to belong to one fixed condition; passing the same member with another
    // condition would silently run the first one.
    if (!statement) statement = std::make_unique<TStatement>(m_connection, SelectSQL(where));
    // The statement text is shown with the error for diagnosis, and the exception goes on to the
    // caller, so a failed execution is not mistaken for a sale that was not found. In that case
    // the object keeps its previous content.
    try {
        statement->execute(values);
    } catch (const EError& e) {
        ShowStatementDiagnostics(e.message(), statement->text());
        throw;
    }
    TDataSet& linha = statement->result();
    // The statement is reused between calls, so the cursor is placed on the first row of the new
    // result before it is tested and read.
    linha.first();
    if (!linha.active() || linha.isEmpty()) {
        Clear();
        return false;
    }
    populate(linha);
    return true;
}

// Neither Emissao nor the unit is tested, so closed sales and sales of other units are loaded as
// well; Cancela relies on this search.
bool TPAFLancamento::SelectByLancamentoID(qint64 lancamentoID) {
    return select(m_selectPorID, {QStringLiteral("(L.LancamentoID = :LancamentoID);")},
                  {lancamentoID});
}

// Also finds closed sales. The number is an integer formatted into the text, and the statement is
// not kept, unlike the search by id.
bool TPAFLancamento::SelectByDocumentoFiscalID(qint64 documentoFiscalID) {
    return select({QStringLiteral("(L.DocumentoFiscalID = %1);").arg(documentoFiscalID)});
}

bool TPAFLancamento::SelectVendaPendenteByLancamentoID(qint64 lancamentoID) {
    // Prepared once per object: the import asks this for every order it posts.
    if (IsLancamento(lancamentoID))
        return select(m_pendentePorID,
                      {QStringLiteral("(L.LancamentoID = :LancamentoID) AND"),
                       QStringLiteral("(L.Emissao IS NULL) AND"),
                       QStringLiteral("(L.UnidadeID = :UnidadeID)")},
                      {lancamentoID, GetUnidadeID()});
    // The number is an attendance here. This branch has its own statement member because its
    // condition differs and the text is fixed at first use. The values are positional: they follow
    // the order of the markers, attendance first and unit second.
    return select(m_pendentePorAtendimento,
                  {QStringLiteral("(L.Emissao IS NULL) AND"),
                   QStringLiteral("(L.Atendimento = :Atendimento) AND"),
                   QStringLiteral("(L.UnidadeID = :UnidadeID)")},
                  {lancamentoID, GetUnidadeID()});
}

// The document is found in a subquery, so a sale appears once even if several documents match.
// Ordering by Emissao descending puts the latest sale first, and that is the row the object loads.
// No test restricts the search to open sales.
bool TPAFLancamento::SelectVendaByECFIDeCCF(qint16 ecfID, qint32 ccf) {
    return select({QStringLiteral("(L.DocumentoFiscalID IN ("),
                   QStringLiteral("SELECT F.DocumentoFiscalID"),
                   QStringLiteral("FROM vwDocumentosFiscais F"), QStringLiteral("WHERE"),
                   QStringLiteral("(F.ECFID = %1) AND").arg(ecfID),
                   QStringLiteral("(F.CCF = %1) AND").arg(ccf),
                   QStringLiteral("(F.Documento = %1)").arg(100), QStringLiteral("))")},
                  QStringLiteral("ORDER BY L.Emissao DESC;"));
}

// Finds an open sale of the customer by kind of service. Neither the unit nor the attendance is
// part of the condition, and with several open sales of that kind no order decides which one is
// loaded.
bool TPAFLancamento::SelectVendaPendenteByClienteID(qint64 clienteID,
                                                    TFormaDeAtendimento modalidade) {
    return select({QStringLiteral("(L.ClienteID = %1) AND").arg(clienteID),
                   QStringLiteral("(L.Emissao IS NULL) AND"),
                   QStringLiteral("(L.Tipo = %1);").arg(int(CodigoDaModalidade(modalidade)))});
}

// Fills a record instead of the object, with the sale, its sales row and its orders with their
// lines. The payment and instalment lists are left empty. The object changes in one respect: its
// invoice fields and m_notaDe now refer to this sale, because the record has no room for them. A
// false answer leaves info at its defaults.
bool TPAFLancamento::GetPAFInfoLancamento(qint64 lancamentoID, TPAFInfoLancamento& info) {
    info = TPAFInfoLancamento();
    QStringList s{QStringLiteral("SELECT *"), QStringLiteral("FROM vwLancamentos"),
                  QStringLiteral("WHERE")};
    // An id finds the sale whether open or closed; an attendance number finds only the open sale
    // of the current unit.
    if (IsLancamento(lancamentoID)) {
        s << QStringLiteral("(LancamentoID = %1);").arg(lancamentoID);
    } else {
        s += condicaoDoAtendimento(lancamentoID, QString());
        s.last() += QLatin1Char(';');
    }
    TOneOffQuery linha(m_connection, Linhas(s));
    if (linha.empty()) return false;
    const TDataSet& r = *linha;
    info.LancamentoID = r[QStringLiteral("LancamentoID")].asInt64();
    info.Inclusao = r[QStringLiteral("Inclusao")].asDateTime();
    info.Edicao = r[QStringLiteral("Edicao")].asDateTime();
    info.ConexaoID = r[QStringLiteral("ConexaoID")].asInt64();
    info.LancamentoOrigemID = r[QStringLiteral("LancamentoOrigemID")].asInt64();
    info.Status = qint16(r[QStringLiteral("Status")].asInteger());
    info.Tipo = quint8(r[QStringLiteral("Tipo")].asInteger());
    info.Atendimento = r[QStringLiteral("Atendimento")].asInteger();
    info.UnidadeID = qint16(r[QStringLiteral("UnidadeID")].asInteger());
    info.HistoricoID = r[QStringLiteral("HistoricoID")].asString();
    info.CentroDeResultadoID = qint16(r[QStringLiteral("CentroDeResultadoID")].asInteger());
    info.ClienteID = r[QStringLiteral("ClienteID")].asString();
    info.FornecedorID = r[QStringLiteral("FornecedorID")].asString();
    info.Memorando = r[QStringLiteral("Memorando")].asString();
    info.Requisicao = r[QStringLiteral("Requisicao")].asDateTime();
    info.Emissao = r[QStringLiteral("Emissao")].asDateTime();
    info.EmissaoConexaoID = r[QStringLiteral("EmissaoConexaoID")].asInt64();
    info.Movimento = r[QStringLiteral("Movimento")].asDateTime();
    info.NF = r[QStringLiteral("NF")].asInteger();
    info.NFSerie = r[QStringLiteral("NFSerie")].asString();
    info.NFSubSerie = r[QStringLiteral("NFSubSerie")].asString();
    info.Valor = r[QStringLiteral("Valor")].asCurrency();
    info.Abatimento = r[QStringLiteral("Abatimento")].asCurrency();
    info.AbatimentoPercentual = r[QStringLiteral("AbatimentoPercentual")].asFloat();
    info.Bonificacao = r[QStringLiteral("Bonificacao")].asCurrency();
    info.Encargos = r[QStringLiteral("Encargos")].asCurrency();
    info.ContraVale = r[QStringLiteral("ContraVale")].asCurrency();
    info.Frete2 = r[QStringLiteral("Frete")].asCurrency();
    info.Consumacao = r[QStringLiteral("Consumacao")].asCurrency();
    info.ValorTotal = r[QStringLiteral("ValorTotal")].asCurrency();
    info.Troco = r[QStringLiteral("Troco")].asCurrency();
    info.DocumentoFiscalID = r[QStringLiteral("DocumentoFiscalID")].asInt64();
    // Keeps the invoice values in the object. If the record is changed and passed to Update next,
    // notaDe sees the matching id and skips a second read.
    readNota(r);

    // The id comes from the row, not from the argument, which may have been an attendance number.
    const QString id = QString::number(info.LancamentoID);
    // For kinds outside this test the second query is skipped and the sales fields keep their
    // defaults. The same holds when the sales row does not exist.
    if (PAFTipo::EVenda(info.Tipo)) {
        TOneOffQuery venda(
            m_connection,
            Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwLancamentosVendas"),
                    QStringLiteral("WHERE LancamentoID = ") + id + QLatin1Char(';')}));
        if (!venda.empty()) {
            const TDataSet& v = *venda;
            // Replaces the Edicao read from the sale, in line with populate, so both ways of
            // loading report the sales row's date when there is one.
            info.Edicao = v[QStringLiteral("Edicao")].asDateTime();
            info.StatusVenda = qint16(v[QStringLiteral("Status")].asInteger());
            info.Bloqueado = v[QStringLiteral("Bloqueado")].asBoolean();
            info.SequencialDiario = qint16(v[QStringLiteral("SequencialDiario")].asInteger());
            info.TaxaDeServicoID = v[QStringLiteral("TaxaDeServicoID")].asInt64();
            info.VendedorID = v[QStringLiteral("VendedorID")].asInt64();
            info.CorretorID = v[QStringLiteral("CorretorID")].asInt64();
            info.CorretorBonus = v[QStringLiteral("CorretorBonus")].asCurrency();
            info.EntregadorID = v[QStringLiteral("EntregadorID")].asInt64();
            info.FreteID = v[QStringLiteral("FreteID")].asInt64();
            info.Envio = v[QStringLiteral("Envio")].asDateTime();
            info.EntregaNome = v[QStringLiteral("EntregaNome")].asString();
            info.EnderecoID = v[QStringLiteral("EnderecoID")].asInt64();
            info.PacoteID = qint16(v[QStringLiteral("PacoteID")].asInteger());
            info.Credito = v[QStringLiteral("Credito")].asCurrency();
            info.CheckInID = qint16(v[QStringLiteral("CheckInID")].asInteger());
            info.CheckInConsumacao = v[QStringLiteral("CheckInConsumacao")].asCurrency();
            info.Homens = quint8(v[QStringLiteral("Homens")].asInteger());
            info.Mulheres = quint8(v[QStringLiteral("Mulheres")].asInteger());
            info.Criancas = quint8(v[QStringLiteral("Criancas")].asInteger());
            info.Dinheiro = v[QStringLiteral("Dinheiro")].asCurrency();
            info.Cheque = v[QStringLiteral("Cheque")].asCurrency();
            info.CartaoID = qint16(v[QStringLiteral("CartaoID")].asInteger());
            info.CartaoNumero = v[QStringLiteral("CartaoNumero")].asString();
            info.CartaoValidade = v[QStringLiteral("CartaoValidade")].asInteger();
            info.CartaoCS = qint16(v[QStringLiteral("CartaoCS")].asInteger());
            info.ReservaDeCartaoID = v[QStringLiteral("ReservaDeCartaoID")].asInt64();
            info.ReservaDeCartaoResponsavel =
                v[QStringLiteral("ReservaDeCartaoResponsavel")].asBoolean();
            info.Protocolo = v[QStringLiteral("Protocolo")].asString();
        }
    }

    // The origin column of the orders is read only when this object works on a connection other
    // than the session's.
    const bool comOrigem = &m_connection != SessionConnection();
    TOneOffQuery pedidos(m_connection,
                         Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwPedidos"),
                                 QStringLiteral("WHERE LancamentoID = ") + id + QLatin1Char(';')}));
    // One extra query runs for each order. The reference to the new element stays good during the
    // inner loop, because the vector does not grow again until the next turn.
    for (pedidos->first(); !pedidos->eof(); pedidos->next()) {
        TPAFInfoPedido& pedido = info.APAFInfoPedido.emplace_back(LePedido(*pedidos, comOrigem));
        TOneOffQuery itens(
            m_connection,
            Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwPedidosProdutos"),
                    QStringLiteral("WHERE PedidoID = %1;").arg(pedido.PedidoID)}));
        for (itens->first(); !itens->eof(); itens->next())
            pedido.APAFInfoPedidoProduto.push_back(LePedidoProduto(*itens));
    }
    return true;
}

bool TPAFLancamento::GetPAFInfoLancamentoID(qint64 lancamento, TPAFInfoLancamento info) {
    return GetPAFInfoLancamento(lancamento, info);
}

// An id is returned as it came, without checking that the sale exists. An attendance number is
// looked up among the open sales of the unit, and an empty QVariant from the lookup converts to 0.
qint64 TPAFLancamento::GetLancamentoID(qint64 lancamentoID) {
    if (IsLancamento(lancamentoID)) return lancamentoID;
    return LookupValue(m_connection, QStringLiteral("vwLancamentos"), QString(), QString(),
                       condicaoDoAtendimento(lancamentoID, QString()).join(QLatin1Char(' ')),
                       QStringLiteral("LancamentoID"), QVariant())
        .toLongLong();
}

// Answers 0 unless there is an open sale whose kind lies between 16 and 64, both ends included.
// Searching by id requires Emissao to be NULL explicitly, since that test is otherwise part of the
// attendance condition. A zero can thus mean no such sale, a closed one or another kind.
quint8 TPAFLancamento::GetLancamentoTipo(qint64 lancamentoID) {
    QStringList s{QStringLiteral("SELECT Tipo"), QStringLiteral("FROM vwLancamentos"),
                  QStringLiteral("WHERE")};
    if (IsLancamento(lancamentoID)) {
        s << QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID)
          << QStringLiteral("(Tipo BETWEEN 16 AND 64) AND") << QStringLiteral("(Emissao IS NULL);");
    } else {
        s += condicaoDoAtendimento(lancamentoID, QString());
        // The attendance condition ends without AND, which is added here because the kind test
        // follows.
        s.last() += QStringLiteral(" AND");
        s << QStringLiteral("(Tipo BETWEEN 16 AND 64);");
    }
    TOneOffQuery tipo(m_connection, Linhas(s));
    return tipo.empty() ? 0 : quint8(tipo->field(0).asInteger());
}

// By id a closed sale counts as existing; by attendance only an open one in the current unit does.
// The same number can therefore stop existing once its sale is closed.
bool TPAFLancamento::Exists(qint64 lancamentoID) {
    const QString condicao =
        IsLancamento(lancamentoID)
            ? QStringLiteral("(LancamentoID = %1)").arg(lancamentoID)
            : condicaoDoAtendimento(lancamentoID, QString()).join(QLatin1Char(' '));
    return RecordExists(QStringLiteral("vwLancamentos"), condicao);
}

void TPAFLancamento::ExecuteSQL(const QString& statement, int targetRows) {
    ::ExecuteSQL(m_connection, statement, targetRows, true);
}

// ---- Writing ------------------------------------------------------------------------------

QString TPAFLancamento::InsertSQL(int dialect) {
    // The insert and the query for the generated id form one text, so Insert gets the id from the
    // same execution. The expression for the id depends on the dialect. Insert binds no value for
    // Inclusao and Edicao, which is why they are named a second time in the last argument.
    return Linhas({TextoDeInsert(QStringLiteral("vwLancamentos"),
                                 QStringList{QStringLiteral("Inclusao"), QStringLiteral("Edicao")} +
                                     colunasDoLancamento(true),
                                 {QStringLiteral("Inclusao"), QStringLiteral("Edicao")}),
                   QStringLiteral("SELECT ") + IdentidadeInserida(dialect) +
                       QStringLiteral(" LancamentoID;")});
}

QString TPAFLancamento::InsertVendaSQL() {
    // The statement ends by returning its own row count, which insereVenda requires to be 1.
    // LancamentoID is added here because the column list, shared with the update, leaves it out.
    return Linhas(
        {TextoDeInsert(QStringLiteral("vwLancamentosVendas"),
                       QStringList{QStringLiteral("LancamentoID"), QStringLiteral("Edicao")} +
                           colunasDaVenda(),
                       {QStringLiteral("Edicao")}),
         QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

QString TPAFLancamento::InsertApartamentoSQL() {
    // Inclusao and Edicao are singled out again in the last argument: insereApartamento provides
    // no value for them.
    return Linhas(
        {TextoDeInsert(QStringLiteral("vwLancamentosApartamentos"), colunasDoApartamento(),
                       {QStringLiteral("Inclusao"), QStringLiteral("Edicao")}),
         QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

QString TPAFLancamento::UpdateSQL() {
    // The test on Emissao is the guard against writing over a closed sale: such a sale matches no
    // row, the count comes back as 0 and Update raises a conflict. Looking first and updating
    // later would leave a gap between the two steps.
    return Linhas(TextoDeUpdate(QStringLiteral("vwLancamentos"), colunasDoLancamento(false)) +
                  QStringList{QStringLiteral("WHERE"),
                              QStringLiteral("(LancamentoID = :LancamentoID) AND"),
                              QStringLiteral("(Emissao IS NULL);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

QString TPAFLancamento::UpdateVendaSQL() {
    // Has no test on Emissao of its own. It relies on running after UpdateSQL in the same
    // transaction, where the sale was already found open.
    return Linhas(TextoDeUpdate(QStringLiteral("vwLancamentosVendas"), colunasDaVenda()) +
                  QStringList{QStringLiteral("WHERE"),
                              QStringLiteral("(LancamentoID = :LancamentoID);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

// Values of the invoice columns, taken from the object for inserts and updates alike. Before an
// update the fields have to belong to the sale being written, which notaDe sees to. Empty texts
// and zero numbers become NULL, while the two single characters go through Caractere.
TNamedValues TPAFLancamento::valoresDaNota() const {
    return {{QStringLiteral("Modelo"), NuloSeVazio(Modelo)},
            {QStringLiteral("Operacao"), NuloSeZero(qint64(Operacao))},
            {QStringLiteral("NFENaturezaDaOperacao"), NuloSeVazio(NFENaturezaDaOperacao)},
            {QStringLiteral("NFE"), Caractere(NFE)},
            {QStringLiteral("NFERecibo"), NuloSeVazio(NFERecibo)},
            {QStringLiteral("NFEChave"), NuloSeVazio(NFEChave)},
            {QStringLiteral("NFEAutorizacao"), NuloSeVazio(NFEAutorizacao)},
            {QStringLiteral("NFEStatus"), Caractere(NFEStatus)},
            {QStringLiteral("NFEMotivo"), NuloSeVazio(NFEMotivo)},
            {QStringLiteral("NFEDadosComplementares"), NuloSeVazio(NFEDadosComplementares)},
            {QStringLiteral("NFESaidaEntrada"), NuloSeZero(qint64(NFESaidaEntrada))},
            {QStringLiteral("NFEFormaDePagamento"), NuloSeZero(qint64(NFEFormaDePagamento))}};
}

// Writes the object as a new sale with the companion rows its kind calls for. The caller owns the
// transaction, because a failure in a companion row has to take the sale row with it. Zero ids and
// empty texts are bound as NULL.
void TPAFLancamento::Insert() {
    TPAFTransacao::Requerida(m_connection);
    TNamedValues v = valoresDaNota();
    // Calculated once, so the value bound and the value kept in m_ValorTotal are the same. For
    // Valor 50 and Abatimento 5, with the rest zero, both are 45.
    const Currency total =
        valorTotal(Valor, Abatimento, Bonificacao, Encargos, ContraVale, Consumacao);
    v.insert(v.end(),
             {{QStringLiteral("ConexaoID"), ConexaoID},
              {QStringLiteral("LancamentoOrigemID"), NuloSeZero(LancamentoOrigemID)},
              {QStringLiteral("Status"), Status},
              {QStringLiteral("Tipo"), Tipo},
              {QStringLiteral("Atendimento"), Atendimento},
              {QStringLiteral("AtendimentoID"), NuloSeZero(qint64(AtendimentoID))},
              {QStringLiteral("UnidadeID"), UnidadeID},
              {QStringLiteral("HistoricoID"), NuloSeVazio(HistoricoID)},
              {QStringLiteral("CentroDeResultadoID"), NuloSeZero(qint64(CentroDeResultadoID))},
              {QStringLiteral("ClienteID"), NuloSeVazio(ClienteID)},
              {QStringLiteral("FornecedorID"), NuloSeVazio(FornecedorID)},
              {QStringLiteral("Memorando"), NuloSeVazio(Memorando)},
              {QStringLiteral("Requisicao"), NuloSeZero(Requisicao)},
              {QStringLiteral("Emissao"), NuloSeZero(Emissao)},
              {QStringLiteral("EmissaoConexaoID"), NuloSeZero(EmissaoConexaoID)},
              {QStringLiteral("Movimento"), NuloSeZero(Movimento)},
              {QStringLiteral("NF"), NuloSeZero(qint64(NF))},
              {QStringLiteral("NFSerie"), NuloSeVazio(NFSerie)},
              {QStringLiteral("NFSubSerie"), NuloSeVazio(NFSubSerie)},
              {QStringLiteral("Valor"), Moeda(Valor)},
              {QStringLiteral("Abatimento"), Moeda(Abatimento)},
              {QStringLiteral("AbatimentoPercentual"), AbatimentoPercentual},
              {QStringLiteral("Bonificacao"), Moeda(Bonificacao)},
              {QStringLiteral("Encargos"), Moeda(Encargos)},
              {QStringLiteral("ContraVale"), Moeda(ContraVale)},
              {QStringLiteral("Consumacao"), Moeda(Consumacao)},
              {QStringLiteral("Frete"), Moeda(Frete2)},
              {QStringLiteral("ValorTotal"), Moeda(total)},
              {QStringLiteral("Troco"), Moeda(Troco)},
              {QStringLiteral("DocumentoFiscalID"), NuloSeZero(DocumentoFiscalID)}});
    // Prepared on the first insert and reused later. A lambda supplies the text because it depends
    // on the connection's dialect, whereas the companion inserts have a fixed text.
    TStatement& insert =
        Preparado(m_insert, m_connection, [&] { return InsertSQL(m_connection.dialect()); });
    Executa(insert, v);
    // The id has to be known before the companion rows are written, as both use it as their key. A
    // zero means that no id came back, and the insert stops there.
    m_LancamentoID = PrimeiroValor(insert).toLongLong();
    if (m_LancamentoID == 0) RaiseAssertion(QStringLiteral("lançamento não definido."));
    m_ValorTotal = total;
    // The invoice values in the object are the ones just written for this sale, so a later Update
    // of it need not read them again.
    m_notaDe = m_LancamentoID;

    // The two tests are independent: a kind may call for a sales row, a room row, both or neither.
    try {
        if (PAFTipo::TemLinhaDeVenda(Tipo)) insereVenda();
        if (PAFTipo::TemLinhaDeApartamento(Tipo)) insereApartamento();
    } catch (...) {
        // The caller's rollback takes the sale row away with its companions.
        m_LancamentoID = 0;
        // Clearing the mark along with the id keeps a later Update from taking the invoice values
        // for those of a stored sale. The exception is passed on, so the caller knows it has to
        // roll back.
        m_notaDe = 0;
        throw;
    }
}

// Needs m_LancamentoID from the insert just made. The cast makes the template work on the plain
// fields, the same ones Clear resets. A count other than 1 raises and sends Insert into its
// cleanup.
void TPAFLancamento::insereVenda() {
    if (LinhasAfetadas(
            Preparado(m_insertVenda, m_connection, InsertVendaSQL),
            valoresDaVenda(static_cast<const TPAFLancamentoCampos&>(*this), m_LancamentoID),
            QStringLiteral("Lancamentos : ")) != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

// Writes the room row under the id of the new sale. StatusApartamento is bound even when zero; the
// guest counts and codes become NULL at zero. ValorDiaria goes through Moeda, whereas
// ValorCamaExtra and TotalDiaria are NULL at zero.
void TPAFLancamento::insereApartamento() {
    const TNamedValues a{
        {QStringLiteral("LancamentoID"), m_LancamentoID},
        {QStringLiteral("Status"), StatusApartamento},
        {QStringLiteral("Entrada"), Data(Entrada)},
        {QStringLiteral("Saida"), Data(Saida)},
        {QStringLiteral("ReservaApartamentoID"), NuloSeZero(ReservaApartamentoID)},
        {QStringLiteral("QtdAdultos"), NuloSeZero(qint64(QtdAdultos))},
        {QStringLiteral("QtdAdultosFree"), NuloSeZero(qint64(QtdAdultosFree))},
        {QStringLiteral("QtdCriancas"), NuloSeZero(qint64(QtdCriancas))},
        {QStringLiteral("QtdCriancasFree"), NuloSeZero(qint64(QtdCriancasFree))},
        {QStringLiteral("OcasiaoEspecial"), NuloSeZero(qint64(OcasiaoEspecial))},
        {QStringLiteral("TipoDeAlimentacaoID"), NuloSeZero(qint64(TipoDeAlimentacaoID))},
        {QStringLiteral("ValorDiaria"), Moeda(ValorDiaria)},
        {QStringLiteral("MotivoViagem"), NuloSeZero(qint64(MotivoViagem))},
        {QStringLiteral("MeioTransporte"), NuloSeZero(qint64(MeioTransporte))},
        {QStringLiteral("Observacao"), NuloSeVazio(Observacao)},
        {QStringLiteral("QtdCamaExtra"), NuloSeZero(qint64(QtdCamaExtra))},
        {QStringLiteral("ValorCamaExtra"), NuloSeZero(ValorCamaExtra)},
        {QStringLiteral("TotalDiaria"), NuloSeZero(TotalDiaria)}};
    // A count other than 1 raises; the catch in Insert then resets the id and lets the error reach
    // the caller.
    if (LinhasAfetadas(Preparado(m_insertApartamento, m_connection, InsertApartamentoSQL), a) != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

void TPAFLancamento::Insert(TPAFInfoLancamento& info) {
    // Whatever the record does not carry is written empty, never left from another sale.
    Clear();
    // Inclusao and Edicao are copied into the object for its readers, but the insert does not bind
    // them.
    Inclusao = info.Inclusao;
    Edicao = info.Edicao;
    ConexaoID = info.ConexaoID;
    LancamentoOrigemID = info.LancamentoOrigemID;
    Status = info.Status;
    Tipo = info.Tipo;
    Atendimento = info.Atendimento;
    UnidadeID = info.UnidadeID;
    HistoricoID = info.HistoricoID;
    CentroDeResultadoID = info.CentroDeResultadoID;
    ClienteID = info.ClienteID;
    FornecedorID = info.FornecedorID;
    Memorando = info.Memorando;
    Requisicao = info.Requisicao;
    Emissao = info.Emissao;
    EmissaoConexaoID = info.EmissaoConexaoID;
    Movimento = info.Movimento;
    NF = info.NF;
    NFSerie = info.NFSerie;
    NFSubSerie = info.NFSubSerie;
    Valor = info.Valor;
    Abatimento = info.Abatimento;
    AbatimentoPercentual = info.AbatimentoPercentual;
    Bonificacao = info.Bonificacao;
    Encargos = info.Encargos;
    ContraVale = info.ContraVale;
    Consumacao = info.Consumacao;
    Frete2 = info.Frete2;
    // info.ValorTotal is not copied, because the insert calculates the total from the amounts
    // above. The lists of orders, payments and instalments inside info are not written by this
    // overload either.
    Troco = info.Troco;
    DocumentoFiscalID = info.DocumentoFiscalID;
    StatusVenda = info.StatusVenda;
    SequencialDiario = info.SequencialDiario;
    TaxaDeServicoID = info.TaxaDeServicoID;
    Bloqueado = info.Bloqueado;
    VendedorID = info.VendedorID;
    CorretorID = info.CorretorID;
    CorretorBonus = info.CorretorBonus;
    EntregadorID = info.EntregadorID;
    FreteID = info.FreteID;
    Envio = info.Envio;
    EntregaNome = info.EntregaNome;
    EnderecoID = info.EnderecoID;
    PacoteID = info.PacoteID;
    Credito = info.Credito;
    CheckInID = info.CheckInID;
    CheckInConsumacao = info.CheckInConsumacao;
    Homens = info.Homens;
    Mulheres = info.Mulheres;
    Criancas = info.Criancas;
    Dinheiro = info.Dinheiro;
    Cheque = info.Cheque;
    CartaoID = info.CartaoID;
    CartaoNumero = info.CartaoNumero;
    CartaoValidade = info.CartaoValidade;
    // Stays in the object's memory; valoresDaVenda binds NULL for this column whatever the value
    // is.
    CartaoCS = info.CartaoCS;
    ReservaDeCartaoID = info.ReservaDeCartaoID;
    ReservaDeCartaoResponsavel = info.ReservaDeCartaoResponsavel;
    Protocolo = info.Protocolo;
    // The fields that TPAFInfoLancamento lacks, such as the attendance record id and the invoice
    // and room values, are still empty from Clear and are written that way.
    Insert();
    // Reached only on success, so a failed insert leaves the record's id untouched. The object
    // holds the new sale afterwards.
    info.LancamentoID = m_LancamentoID;
}

// For a sale with instalments but no payments or orders. The empty lists go through the full
// overload, which then skips the order because there are no lines.
void TPAFLancamento::Insert(TPAFInfoLancamento& info, TPAFInfoContas& contas) {
    TPAFInfoLancamentoFormasDePagamento pagamentos;
    TPAFInfoPedido pedido;
    TPAFInfoPedidoProdutos itens;
    Insert(info, pagamentos, pedido, itens, contas);
}

void TPAFLancamento::Insert(TPAFInfoLancamento& info,
                            TPAFInfoLancamentoFormasDePagamento& pagamentos, TPAFInfoPedido& pedido,
                            TPAFInfoPedidoProdutos& itens, TPAFInfoContas& contas) {
    // This overload needs a transaction of its own. The check comes before the adjustment, so a
    // refused call leaves the caller's order and lines unchanged.
    if (m_connection.inTransaction()) RaiseSorry(QStringLiteral("já existe uma transação ativa."));
    // Adjusts the order and its lines in place, before the transaction opens, so the rows are
    // written with the adjusted values. The caller sees those values in its own records
    // afterwards.
    AjustaValores(info.Tipo, pedido, itens);
    TPAFTransacao transacao(m_connection, TPAFTransacao::Exclusiva);
    Insert(info);
    // The id exists only after the sale is inserted, so the payments are tied to it here, as the
    // order and the instalments are below. An id the caller had put there is overwritten.
    for (TPAFInfoLancamentoFormaDePagamento& pagamento : pagamentos)
        pagamento.LancamentoID = info.LancamentoID;
    m_formaDePagamento.Insert(pagamentos);
    // Without lines the order is not written at all, so a sale does not get an empty order.
    if (!itens.empty()) {
        pedido.LancamentoID = info.LancamentoID;
        m_postagem.Grava(pedido, itens);
    }
    for (TPAFInfoConta& conta : contas)
        conta.LancamentoID = info.LancamentoID;
    m_conta.Insert(contas);
    // The last step: an exception anywhere above leaves before it, and sale, payments, order and
    // instalments are not committed in part.
    transacao.Commit();
}

// Posts an order to a sale that already exists, in a transaction of its own. The object's own sale
// is neither used nor changed. This method does not test whether the sale is open and does not
// call AjustaValores, so the caller deals with both beforehand.
void TPAFLancamento::IncluirPedidoProduto(qint64 lancamentoID, TPAFInfoPedido& pedido,
                                          TPAFInfoPedidoProdutos& itens) {
    TPAFTransacao transacao(m_connection, TPAFTransacao::Exclusiva);
    pedido.LancamentoID = lancamentoID;
    m_postagem.Grava(pedido, itens);
    transacao.Commit();
}

// Makes the invoice values in the object those of the given sale. The other fields are left alone:
// if the object was loaded with one sale and another is updated, it afterwards holds the invoice
// values of the second and the remaining fields of the first.
void TPAFLancamento::notaDe(qint64 lancamentoID) {
    // When the ids match nothing is read. That also keeps changes a caller made to the invoice
    // fields after loading, which the coming update then writes.
    if (m_notaDe == lancamentoID) return;
    TOneOffQuery linha(m_connection,
                       Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwLancamentos"),
                               QStringLiteral("WHERE"),
                               QStringLiteral("(LancamentoID = %1);").arg(lancamentoID)}));
    // A sale that no longer exists is reported as a conflict here, before the update itself is
    // tried.
    if (linha.empty()) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    readNota(*linha);
}

// Writes a whole record over an open sale, so a caller should read it first and change what it
// needs: a field left at its default overwrites the column. The object's m_LancamentoID and other
// plain fields stay as they were. A room row is not updated here.
void TPAFLancamento::Update(const TPAFInfoLancamento& info) {
    TPAFTransacao::Requerida(m_connection);
    // The electronic-invoice values come from the object: never those of another sale.
    notaDe(info.LancamentoID);
    TNamedValues v = valoresDaNota();
    // Null handling differs from Insert: LancamentoOrigemID, CentroDeResultadoID, NF and
    // DocumentoFiscalID are bound even when zero. A record with Emissao filled closes the sale,
    // since the statement tests the stored value; a second Update of that sale then matches no row
    // and raises the conflict. The total is recalculated, so info.ValorTotal has no effect.
    v.insert(v.end(), {{QStringLiteral("LancamentoID"), info.LancamentoID},
                       {QStringLiteral("ConexaoID"), info.ConexaoID},
                       {QStringLiteral("LancamentoOrigemID"), info.LancamentoOrigemID},
                       {QStringLiteral("Status"), info.Status},
                       {QStringLiteral("Tipo"), info.Tipo},
                       {QStringLiteral("Atendimento"), info.Atendimento},
                       {QStringLiteral("UnidadeID"), info.UnidadeID},
                       {QStringLiteral("HistoricoID"), Texto(info.HistoricoID)},
                       {QStringLiteral("CentroDeResultadoID"), info.CentroDeResultadoID},
                       {QStringLiteral("ClienteID"), NuloSeVazio(info.ClienteID)},
                       {QStringLiteral("FornecedorID"), Texto(info.FornecedorID)},
                       {QStringLiteral("Memorando"), NuloSeVazio(info.Memorando)},
                       {QStringLiteral("Requisicao"), Data(info.Requisicao)},
                       {QStringLiteral("Emissao"), NuloSeZero(info.Emissao)},
                       {QStringLiteral("EmissaoConexaoID"), NuloSeZero(info.EmissaoConexaoID)},
                       {QStringLiteral("Movimento"), NuloSeZero(info.Movimento)},
                       {QStringLiteral("NF"), info.NF},
                       {QStringLiteral("NFSerie"), NuloSeVazio(info.NFSerie)},
                       {QStringLiteral("NFSubSerie"), NuloSeVazio(info.NFSubSerie)},
                       {QStringLiteral("Valor"), Moeda(info.Valor)},
                       {QStringLiteral("Abatimento"), Moeda(info.Abatimento)},
                       {QStringLiteral("AbatimentoPercentual"), info.AbatimentoPercentual},
                       {QStringLiteral("Bonificacao"), Moeda(info.Bonificacao)},
                       {QStringLiteral("Encargos"), Moeda(info.Encargos)},
                       {QStringLiteral("ContraVale"), Moeda(info.ContraVale)},
                       {QStringLiteral("Consumacao"), Moeda(info.Consumacao)},
                       {QStringLiteral("Frete"), Moeda(info.Frete2)},
                       {QStringLiteral("ValorTotal"),
                        Moeda(valorTotal(info.Valor, info.Abatimento, info.Bonificacao,
                                         info.Encargos, info.ContraVale, info.Consumacao))},
                       {QStringLiteral("Troco"), Moeda(info.Troco)},
                       {QStringLiteral("DocumentoFiscalID"), info.DocumentoFiscalID}});
    // A closed sale, or one gone, is not written: the record is stale.
    if (LinhasAfetadas(Preparado(m_update, m_connection, UpdateSQL), v) != 1)
        RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    // Runs after the sale was found open and written, because this statement does not test for
    // that. A kind that needs a sales row but has none gives a count of 0 and raises.
    if (PAFTipo::TemLinhaDeVenda(info.Tipo) &&
        LinhasAfetadas(Preparado(m_updateVenda, m_connection, UpdateVendaSQL),
                       valoresDaVenda(info, info.LancamentoID)) != 1)
        RaiseAssertion(QStringLiteral("não foi possível incluir."));
}

// ---- Posting ------------------------------------------------------------------------------

void TPAFLancamento::FillVenda(int modalidade, qint32 atendimento, const QString& clienteID,
                               TDateTime emissao, TDateTime movimento, qint64 documentoFiscalID,
                               Currency subTotal, Currency descontos) {
    // Turns the numeric code into the enumerated kind of service and leaves the rest to the other
    // overload.
    FillVenda(ModalidadeDoCodigo(modalidade), atendimento, clienteID, emissao, movimento,
              documentoFiscalID, subTotal, descontos);
}

void TPAFLancamento::FillVenda(TFormaDeAtendimento modalidade, qint32 atendimento,
                               const QString& clienteID, TDateTime emissao, TDateTime movimento,
                               qint64 documentoFiscalID, Currency subTotal, Currency descontos) {
    // Prepares a new sale in memory and writes nothing: Insert or the upsert has to follow.
    // Clearing first sets the id to 0 and removes what a previous sale left, including the invoice
    // and room values.
    Clear();
    // The service-charge flag depends on the kind of service; other status bits start at zero.
    Status = GetModalidadeInfo(modalidade).CobraTaxaDeServico ? PAFStatus::TaxaDeServico : 0;
    ConexaoID = SessionInfo().ConnectionID;
    Tipo = CodigoDaModalidade(modalidade);
    Atendimento = atendimento;
    HistoricoID = GetHistoricoID(kHistoricoDeVenda, true);
    UnidadeID = GetUnidadeID();
    ClienteID = clienteID;
    Emissao = emissao;
    Movimento = movimento;
    // Only the subtotal and the discount are set, so the total stored later is their difference:
    // 80 less 8 gives 72. The other amounts stay at zero.
    Valor = subTotal;
    Abatimento = descontos;
    DocumentoFiscalID = documentoFiscalID;
    // A sale that arrives with an issue date is already closed, so the closing connection is
    // recorded as well. For an open sale it stays 0, which Insert stores as NULL.
    if (emissao.value > 0) EmissaoConexaoID = SessionInfo().ConnectionID;
}

void TPAFLancamento::Grant(TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens) {
    // Kind, package and sale id come from the object, so it has to hold the target sale, either
    // loaded or just inserted. The order and lines are passed by reference.
    m_postagem.Grant(Tipo, PacoteID, m_LancamentoID, pedido, itens);
}

void TPAFLancamento::AjustaValores(quint8 tipo, TPAFInfoPedido& pedido,
                                   TPAFInfoPedidoProdutos& itens) {
    // Takes the kind as an argument instead of using the object's Tipo, because the insert of a
    // full set calls it before the object is filled with the new sale.
    TPAFPostagem::AjustaValores(tipo, pedido, itens, m_connection);
}

// Completes a sale already held by the object with its payments, order and instalments, in that
// order. The caller keeps the transaction, so this can be committed together with the insert of
// the sale. Unlike the full Insert, it hands the order on even when there are no lines.
void TPAFLancamento::Finalize(TPAFInfoLancamentoFormasDePagamento& pagamentos,
                              TPAFInfoPedido& pedido, TPAFInfoPedidoProdutos& itens,
                              TPAFInfoContas& contas) {
    TPAFTransacao::Requerida(m_connection);
    // Overwrites the sale id in the caller's records with the object's, so m_LancamentoID has to
    // be set by then.
    for (TPAFInfoLancamentoFormaDePagamento& pagamento : pagamentos)
        pagamento.LancamentoID = m_LancamentoID;
    m_formaDePagamento.Insert(pagamentos);
    m_postagem.Finalize(Tipo, m_LancamentoID, pedido, itens);
    for (TPAFInfoConta& conta : contas)
        conta.LancamentoID = m_LancamentoID;
    m_conta.Insert(contas);
}

// ---- Upsert and recalculation -------------------------------------------------------------

void TPAFLancamento::Grant() {
    // The upsert of the object's fields. The current id goes in, 0 when the sale is not known, and
    // the id of the sale actually written comes back and is kept. m_ValorTotal and m_notaDe are
    // not refreshed by this call.
    m_LancamentoID = m_gravacao.Grava(*this, m_LancamentoID);
}

void TPAFLancamento::Grant(TPAFInfoContas& contas) {
    // Opened before the upsert, so the sale and its instalments are committed together. The
    // instalments get their sale id after Grant, since a new sale has none until then.
    TPAFTransacao transacao(m_connection, TPAFTransacao::Exclusiva);
    Grant();
    for (TPAFInfoConta& conta : contas)
        conta.LancamentoID = m_LancamentoID;
    m_conta.Insert(contas);
    transacao.Commit();
}

qint64 TPAFLancamento::Grant(qint64 lancamentoID) {
    // Despite the shared name this does not write the object's fields: it passes a sale id to the
    // recalculation helper. The overload without arguments is the upsert.
    return m_recalculo.Grant(lancamentoID);
}

void TPAFLancamento::Grant(const std::vector<qint64>& lancamentos) {
    m_recalculo.Grant(lancamentos);
}

void TPAFLancamento::AjustaValores(TProcedimento procedimento, qint64 lancamentoID, qint64 pedidoID,
                                   qint16 item, const QString& preSQL) {
    m_recalculo.AjustaValores(procedimento, lancamentoID, pedidoID, item, preSQL);
}

void TPAFLancamento::SetTaxaDeServico(qint64 lancamentoID, bool comissionado) {
    m_recalculo.SetTaxaDeServico(lancamentoID, comissionado);
}

void TPAFLancamento::NovoCredito(Currency credito) {
    // Applies to the sale the object holds, unlike the neighbouring methods, which take the id as
    // an argument. The object's own Credito field is not updated here.
    m_recalculo.NovoCredito(m_LancamentoID, credito);
}

void TPAFLancamento::SetECFItem(qint64 pedidoProdutoID, qint16 item) {
    m_recalculo.SetECFItem(pedidoProdutoID, item);
}

// ---- Cancellation, deletion, transfer and closing -----------------------------------------

void TPAFLancamento::setImpressaoDeCancelamento(TPAFCancelamento::TImpressao impressao) {
    m_cancelamento.setImpressao(std::move(impressao));
}

void TPAFLancamento::Cancela(qint64 lancamentoID, TDateTime emissao, TDateTime movimento,
                             bool& excluir, const QString& motivo) {
    // An id of 0 is accepted and does nothing, and excluir is then left as the caller set it.
    if (lancamentoID == 0) return;
    // Loads the sale into the object, replacing what it held, so that the Status passed on is the
    // stored one. Without this step the helper would get the status of whichever sale was loaded
    // before.
    if (!SelectByLancamentoID(lancamentoID))
        RaiseSorry(QStringLiteral("lançamento ") +
                   FormatFloat(QStringLiteral("00,000"), double(lancamentoID)) +
                   QStringLiteral(" não encontrado."));
    m_cancelamento.Cancela(lancamentoID, Status, emissao, movimento, excluir, motivo);
}

void TPAFLancamento::Delete(qint64 lancamentoID) {
    // The object is neither loaded nor cleared: if it holds this sale, its fields and id remain
    // after the deletion.
    m_cancelamento.Delete(lancamentoID);
}

void TPAFLancamento::DeletePAF(qint64 lancamentoID, qint64 pedidoID, qint64 pedidoProdutoID,
                               qint16 item, bool imprimeCancelamento) {
    m_cancelamento.DeletePAF(lancamentoID, pedidoID, pedidoProdutoID, item, imprimeCancelamento);
}

// The destination comes first and the source second. Both are plain integers, so swapping them
// compiles and would ask for the move in the opposite direction.
void TPAFLancamento::TransfiraPara(qint64 destinoID, qint64 origemID) {
    m_cancelamento.TransfiraPara(destinoID, origemID);
}

bool TPAFLancamento::EncerraLancamentoZero(qint64 lancamentoID) {
    return m_cancelamento.EncerraLancamentoZero(lancamentoID);
}

// ---- Export and import lists --------------------------------------------------------------

QString TPAFLancamento::Exporta(qint64 lancamentoID) const {
    return ListaDeExportacao(lancamentoID);
}

QString TPAFLancamento::Importa(qint64 lancamentoID) const {
    return ListaDeImportacao(lancamentoID);
}

// ---- Totals, people, checks and description -----------------------------------------------

Currency TPAFLancamento::GetLancamentoSubTotal(qint64 lancamentoID) {
    // This and the methods that follow work on the id passed in. The sale held by the object plays
    // no part, so they can be called without loading one and do not change its fields.
    return m_totais.GetLancamentoSubTotal(lancamentoID);
}

Currency TPAFLancamento::GetLancamentoComissao(qint64 lancamentoID) {
    return m_totais.GetLancamentoComissao(lancamentoID);
}

qint64 TPAFLancamento::GetVendedorPadraoID(qint64 lancamentoID) {
    return m_totais.GetVendedorPadraoID(lancamentoID);
}

qint64 TPAFLancamento::GetCorretorPadraoID(qint64 lancamentoID) {
    return m_totais.GetCorretorPadraoID(lancamentoID);
}

bool TPAFLancamento::GetPessoas(qint64 lancamentoID, QString& clienteID, qint64& corretorID,
                                qint64& vendedorID) {
    // The three people come back through the reference arguments, and the return value tells the
    // outcome.
    return m_totais.GetPessoas(lancamentoID, clienteID, corretorID, vendedorID);
}

void TPAFLancamento::SetPessoas(qint64 lancamentoID, const QString& clienteID, qint64 corretorID,
                                double corretorComissao, qint64 vendedorID,
                                double vendedorComissao) {
    // The commissions are passed as percentages in double, as in the order records, and not as
    // amounts of money.
    m_totais.SetPessoas(lancamentoID, clienteID, corretorID, corretorComissao, vendedorID,
                        vendedorComissao);
}

void TPAFLancamento::SetEntregador(qint64 lancamentoID, qint64 entregadorID) {
    m_totais.SetEntregador(lancamentoID, entregadorID);
}

bool TPAFLancamento::GetFrete(qint64 lancamentoID, qint64& freteID, Currency& freteValor) {
    return m_totais.GetFrete(lancamentoID, freteID, freteValor);
}

qint64 TPAFLancamento::GetClienteLancamentoDelivery(qint64 clienteID) {
    return m_totais.GetClienteLancamentoDelivery(clienteID);
}

qint64 TPAFLancamento::GetClienteLancamentoEncomenda(qint64 clienteID) {
    return m_totais.GetClienteLancamentoEncomenda(clienteID);
}

void TPAFLancamento::ValidaVendaPendente(qint64 lancamentoID) {
    m_totais.ValidaVendaPendente(lancamentoID);
}

void TPAFLancamento::ValidaVenda(qint64 lancamentoID) {
    m_totais.ValidaVenda(lancamentoID);
}

void TPAFLancamento::ValidaCredito2(qint64 lancamentoID, qint32 atendimento, const QString& cliente,
                                    Currency valorAdicional) {
    m_totais.ValidaCredito2(lancamentoID, atendimento, cliente, valorAdicional);
}

void TPAFLancamento::ValidaEncerramentoDoCorretor(qint64 corretorID) {
    m_totais.ValidaEncerramentoDoCorretor(corretorID);
}

void TPAFLancamento::Descricao(QString& descricao, int colunas, qint64 lancamentoID,
                               qint64 pedidoID, qint64 pedidoProdutoID) {
    // The text comes back through descricao. The work is done by a free function that receives
    // this object's connection, so it reads the same database as the rest of the object.
    DescricaoDoLancamento(m_connection, descricao, colunas, lancamentoID, pedidoID,
                          pedidoProdutoID);
}

// ---- Bill check ---------------------------------------------------------------------------

void TPAFLancamento::ConferenciaNaFila(qint64 lancamentoID, qint64 vendedorID,
                                       qint64 computadorID) {
    // Takes a sale; the overload below takes a finished text instead, and both pass the computer's
    // id along.
    m_conferencia.ConferenciaNaFila(lancamentoID, vendedorID, computadorID);
}

void TPAFLancamento::ConferenciaNaFila(const QString& texto, qint64 computadorID) {
    m_conferencia.ConferenciaNaFila(texto, computadorID);
}

void TPAFLancamento::GravaConferencia(qint64 lancamentoID, qint16 taxaDeServico,
                                      double descontoPercentual, Currency descontoValor,
                                      qint64 vendedorID, qint16 homens, qint16 mulheres,
                                      qint16 criancas) {
    // Passes on the service charge, the discounts and the head counts given by the caller. The
    // amounts held in the object are not used and do not change.
    m_conferencia.GravaConferencia(lancamentoID, taxaDeServico, descontoPercentual, descontoValor,
                                   vendedorID, homens, mulheres, criancas);
}

void TPAFLancamento::GravaConferencia(qint64 lancamentoID, qint64 documentoFiscalID,
                                      const QString& pessoaID) {
    m_conferencia.GravaConferencia(lancamentoID, documentoFiscalID, pessoaID);
}

void TPAFLancamento::CancelaConferencia(qint64 lancamentoID) {
    m_conferencia.CancelaConferencia(lancamentoID);
}

void TPAFLancamento::Desbloquear(qint64 lancamentoID) {
    m_conferencia.Desbloquear(lancamentoID);
}

bool TPAFLancamento::GetConferencia(qint64 lancamentoID, qint32& ecf, qint32& cer, qint32& coo) {
    return m_conferencia.GetConferencia(lancamentoID, ecf, cer, coo);
}

bool TPAFLancamento::GetConferenciaImpressa(qint64 lancamentoID) {
    return m_conferencia.GetConferenciaImpressa(lancamentoID);
}

// ---- The shared object --------------------------------------------------------------------

namespace {
// Both functions below have to see the same pointer, so it is returned by reference. As a local
// static it is created on the first call, which avoids depending on the initialisation order of
// globals.
std::unique_ptr<TPAFLancamento>& compartilhado() {
    static std::unique_ptr<TPAFLancamento> lancamento;
    return lancamento;
}
} // namespace

// Creates the object on first use, on the session's connection. Callers share one state: a search
// by one of them replaces the sale another had loaded, so a caller should load, use and finish
// with it before handing over control.
TPAFLancamento& GetPAFLancamento() {
    std::unique_ptr<TPAFLancamento>& lancamento = compartilhado();
    if (!lancamento) lancamento = std::make_unique<TPAFLancamento>(Session());
    return *lancamento;
}

// Destroys the shared object along with its prepared statements. References obtained earlier are
// dangling from here on and must not be kept; the next GetPAFLancamento builds a new, empty
// object. Calling it when none exists does nothing.
void LiberaPAFLancamento() {
    compartilhado().reset();
}
