/*
 * Maps one row of vwContas to an object and back. Loading fills the public fields by column name;
 * inserting and updating send them as named parameters through values(), whose keys must match the
 * column list that both statements are built from. The record overloads of Insert copy a
 * TPAFInfoConta into this same object, so whatever it held before is lost. The key m_ContaID is
 * set only by a load, an insert or Clear, and Update relies on it to find its row.
 */
#include "ledger/PAFConta.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"

using namespace PAFValor;

namespace {

// The columns that the insert and the update have in common. A name added here needs an entry of
// the same name in values(), and SelectByConta must read it if it is to survive a load followed by
// an Update. ContaID is absent because the database assigns it; Inclusao and Edicao are added by
// InsertSQL.
const QStringList& colunas() {
    static const QStringList c{QStringLiteral("Status"),
                               QStringLiteral("ConexaoID"),
                               QStringLiteral("LancamentoID"),
                               QStringLiteral("Natureza"),
                               QStringLiteral("Vencimento"),
                               QStringLiteral("Valor"),
                               QStringLiteral("FormaDePagamentoID"),
                               QStringLiteral("Recebimento"),
                               QStringLiteral("RecebimentoConexaoID"),
                               QStringLiteral("Pagamento"),
                               QStringLiteral("PagamentoConexaoID"),
                               QStringLiteral("Acrescimos"),
                               QStringLiteral("Descontos"),
                               QStringLiteral("ValorTotal"),
                               QStringLiteral("INSS"),
                               QStringLiteral("IR"),
                               QStringLiteral("ISS"),
                               QStringLiteral("COFINS"),
                               QStringLiteral("ContaCorrenteID"),
                               QStringLiteral("TEFID"),
                               QStringLiteral("SP"),
                               QStringLiteral("Parcela"),
                               QStringLiteral("Parcelas"),
                               QStringLiteral("Documento"),
                               QStringLiteral("DocumentoBanco")};
    return c;
}

} // namespace

TPAFConta::TPAFConta(TConnection& connection) : m_connection(connection) {}

// Defined here, where TStatement is a complete type, because the unique_ptr members need its full
// definition to delete it.
TPAFConta::~TPAFConta() = default;

// Resets the key along with the data, so the object no longer refers to a row. The prepared
// statements are kept and can be used again.
void TPAFConta::Clear() {
    m_ContaID = 0;
    Inclusao = Edicao = Vencimento = Recebimento = Pagamento = TDateTime();
    Status = Natureza = DocumentoBanco = 0;
    ConexaoID = LancamentoID = RecebimentoConexaoID = PagamentoConexaoID = TEFID = 0;
    Valor = Acrescimos = Descontos = INSS = IR = ISS = COFINS = Currency();
    FormaDePagamentoID = ContaCorrenteID = Parcela = Parcelas = 0;
    SP = 0;
    Documento.clear();
}

QString TPAFConta::SelectSQL() {
    return Linhas({QStringLiteral("SELECT *"), QStringLiteral("FROM vwContas"),
                   QStringLiteral("WHERE ContaID = :ContaID")});
}

// Two statements in one batch: the insert, then a SELECT that hands back the generated key for
// Insert() to read. Inclusao and Edicao are also passed apart as the second list, since values()
// supplies no parameters for them.
QString TPAFConta::InsertSQL(int dialect) {
    return Linhas(
        {TextoDeInsert(QStringLiteral("vwContas"),
                       QStringList{QStringLiteral("Inclusao"), QStringLiteral("Edicao")} +
                           colunas(),
                       {QStringLiteral("Inclusao"), QStringLiteral("Edicao")}),
         QStringLiteral("SELECT ") + IdentidadeInserida(dialect) + QStringLiteral(" ContaID;")});
}

// The SELECT must directly follow the UPDATE, because @@ROWCOUNT reports only the statement just
// before it. Update() reads that number to learn whether the row existed.
QString TPAFConta::UpdateSQL() {
    return Linhas(TextoDeUpdate(QStringLiteral("vwContas"), colunas()) +
                  QStringList{QStringLiteral("WHERE"), QStringLiteral("(ContaID = :ContaID);"),
                              QStringLiteral("SELECT @@ROWCOUNT RowsAffected;")});
}

bool TPAFConta::SelectByConta(qint64 contaID) {
    TStatement& select = Preparado(m_select, m_connection, SelectSQL);
    Executa(select, {{QStringLiteral("ContaID"), contaID}});
    const TDataSet& r = select.result();
    // Clearing on a miss keeps the fields of a previously loaded account from being mistaken for
    // this one, or written back by a later Update.
    if (!r.active() || r.isEmpty()) {
        Clear();
        return false;
    }
    // Values are read by name, so the column order of SELECT * does not matter. The stored
    // ValorTotal is not read, because the object computes it from Valor, Acrescimos and Descontos.
    m_ContaID = r[QStringLiteral("ContaID")].asInt64();
    Inclusao = r[QStringLiteral("Inclusao")].asDateTime();
    Edicao = r[QStringLiteral("Edicao")].asDateTime();
    // The dataset delivers a wider integer; the cast narrows it to the field's 16 bits, as for
    // Natureza and DocumentoBanco below, while SP goes down to 8.
    Status = qint16(r[QStringLiteral("Status")].asInteger());
    ConexaoID = r[QStringLiteral("ConexaoID")].asInt64();
    LancamentoID = r[QStringLiteral("LancamentoID")].asInt64();
    Natureza = qint16(r[QStringLiteral("Natureza")].asInteger());
    Vencimento = r[QStringLiteral("Vencimento")].asDateTime();
    Valor = r[QStringLiteral("Valor")].asCurrency();
    FormaDePagamentoID = r[QStringLiteral("FormaDePagamentoID")].asInteger();
    Recebimento = r[QStringLiteral("Recebimento")].asDateTime();
    RecebimentoConexaoID = r[QStringLiteral("RecebimentoConexaoID")].asInt64();
    Pagamento = r[QStringLiteral("Pagamento")].asDateTime();
    PagamentoConexaoID = r[QStringLiteral("PagamentoConexaoID")].asInt64();
    Acrescimos = r[QStringLiteral("Acrescimos")].asCurrency();
    Descontos = r[QStringLiteral("Descontos")].asCurrency();
    INSS = r[QStringLiteral("INSS")].asCurrency();
    IR = r[QStringLiteral("IR")].asCurrency();
    ISS = r[QStringLiteral("ISS")].asCurrency();
    COFINS = r[QStringLiteral("COFINS")].asCurrency();
    ContaCorrenteID = r[QStringLiteral("ContaCorrenteID")].asInteger();
    TEFID = r[QStringLiteral("TEFID")].asInt64();
    SP = quint8(r[QStringLiteral("SP")].asInteger());
    Parcela = r[QStringLiteral("Parcela")].asInteger();
    Parcelas = r[QStringLiteral("Parcelas")].asInteger();
    Documento = r[QStringLiteral("Documento")].asString();
    DocumentoBanco = qint16(r[QStringLiteral("DocumentoBanco")].asInteger());
    return true;
}

// Turns the fields into the parameters of both statements. Zero means "not set" for the receipt
// and payment dates and their connections, the bank account, TEFID and DocumentoBanco, which go
// out as NULL; other fields such as Parcela or FormaDePagamentoID send their zero. ValorTotal is
// computed on the spot: 100.00 + 5.00 - 10.00 is sent as 95.00. ContaID is there for the WHERE
// clause of the update.
TNamedValues TPAFConta::values() const {
    return {{QStringLiteral("Status"), Status},
            {QStringLiteral("ConexaoID"), ConexaoID},
            {QStringLiteral("LancamentoID"), LancamentoID},
            {QStringLiteral("Natureza"), Natureza},
            {QStringLiteral("Vencimento"), Data(Vencimento)},
            {QStringLiteral("Valor"), Moeda(Valor)},
            {QStringLiteral("FormaDePagamentoID"), FormaDePagamentoID},
            {QStringLiteral("Recebimento"), NuloSeZero(Recebimento)},
            {QStringLiteral("RecebimentoConexaoID"), NuloSeZero(RecebimentoConexaoID)},
            {QStringLiteral("Pagamento"), NuloSeZero(Pagamento)},
            {QStringLiteral("PagamentoConexaoID"), NuloSeZero(PagamentoConexaoID)},
            {QStringLiteral("Acrescimos"), Moeda(Acrescimos)},
            {QStringLiteral("Descontos"), Moeda(Descontos)},
            {QStringLiteral("ValorTotal"), Moeda(ValorTotal())},
            {QStringLiteral("INSS"), Moeda(INSS)},
            {QStringLiteral("IR"), Moeda(IR)},
            {QStringLiteral("ISS"), Moeda(ISS)},
            {QStringLiteral("COFINS"), Moeda(COFINS)},
            {QStringLiteral("ContaCorrenteID"), NuloSeZero(qint64(ContaCorrenteID))},
            {QStringLiteral("TEFID"), NuloSeZero(TEFID)},
            {QStringLiteral("SP"), SP},
            {QStringLiteral("Parcela"), Parcela},
            {QStringLiteral("Parcelas"), Parcelas},
            {QStringLiteral("Documento"), NuloSeVazio(Documento)},
            {QStringLiteral("DocumentoBanco"), NuloSeZero(qint64(DocumentoBanco))},
            {QStringLiteral("ContaID"), m_ContaID}};
}

void TPAFConta::Insert() {
    // Checked before anything is prepared or sent, so a call outside a transaction does not reach
    // the table.
    TPAFTransacao::Requerida(m_connection);
    // InsertSQL depends on the dialect, hence the lambda; the other two builders take no argument
    // and are passed directly.
    TStatement& insert =
        Preparado(m_insert, m_connection, [&] { return InsertSQL(m_connection.dialect()); });
    Executa(insert, values());
    // The key comes from the batch's SELECT, and zero is treated as a failed insert. Inclusao and
    // Edicao are not read back, so the object keeps the values it had; SelectByConta fetches the
    // stored ones.
    m_ContaID = PrimeiroValor(insert).toLongLong();
    if (m_ContaID == 0) RaiseAssertion(QStringLiteral("conta não definida."));
}

// Goes through the object's own fields, so afterwards the object holds this account. The record's
// incoming ContaID and ValorTotal are ignored: both are results, written back after the insert.
void TPAFConta::Insert(TPAFInfoConta& conta) {
    Clear();
    Inclusao = conta.Inclusao;
    Edicao = conta.Edicao;
    Status = conta.Status;
    ConexaoID = conta.ConexaoID;
    LancamentoID = conta.LancamentoID;
    Natureza = conta.Natureza;
    Vencimento = conta.Vencimento;
    Valor = conta.Valor;
    FormaDePagamentoID = conta.FormaDePagamentoID;
    Recebimento = conta.Recebimento;
    RecebimentoConexaoID = conta.RecebimentoConexaoID;
    Pagamento = conta.Pagamento;
    PagamentoConexaoID = conta.PagamentoConexaoID;
    Acrescimos = conta.Acrescimos;
    Descontos = conta.Descontos;
    INSS = conta.INSS;
    IR = conta.IR;
    ISS = conta.ISS;
    COFINS = conta.COFINS;
    ContaCorrenteID = conta.ContaCorrenteID;
    TEFID = conta.TEFID;
    SP = conta.SP;
    Parcela = conta.Parcela;
    Parcelas = conta.Parcelas;
    Documento = conta.Documento;
    DocumentoBanco = conta.DocumentoBanco;
    Insert();
    // Reached only once the row has its key, so a record whose insert raised an error keeps its
    // former ContaID.
    conta.ContaID = m_ContaID;
    conta.ValorTotal = ValorTotal();
}

// An empty list does nothing, not even the transaction check. Otherwise the object ends up holding
// the last record, and if one insert fails, the rows before it stand or fall with the caller's
// transaction.
void TPAFConta::Insert(TPAFInfoContas& contas) {
    for (TPAFInfoConta& conta : contas)
        Insert(conta);
}

void TPAFConta::Update() {
    TPAFTransacao::Requerida(m_connection);
    // Every column of the shared list is rewritten, so load the account before changing single
    // fields; otherwise the defaults replace the stored values. A count other than 1, as when the
    // key no longer exists, raises an error.
    if (LinhasAfetadas(Preparado(m_update, m_connection, UpdateSQL), values()) != 1)
        RaiseAssertion(QStringLiteral("não foi possível editar."));
}
