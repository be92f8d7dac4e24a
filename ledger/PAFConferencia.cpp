/*
 * Builds and runs the SQL that takes an open sale through its bill check: a mark in Status, a lock
 * in Bloqueado, a queued request and a row for each recorded printing. The static builders only
 * return text; the operations choose among them and send the result through execute. Operations
 * that accept an attendance number first turn it into a sale id with resolve, and their statements
 * then use that id. The update of vwLancamentos runs before the one of vwLancamentosVendas,
 * because only the former tests that Emissao is still null.
 */
#include "ledger/PAFConferencia.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "ledger/PAFTransacao.h"
#include "reference/Referencias.h"

namespace {

// Decimal text of the mark bit, ready to be spliced into the SQL expressions below.
const QString kConferido = QString::number(PAFStatus::Conferido);

// Closes the statement with its semicolon, so it can only be the last piece; builders with a
// further condition write the id test themselves.
QString whereLancamento(qint64 lancamentoID) {
    return QStringLiteral("(LancamentoID = %1);").arg(lancamentoID);
}

} // namespace

TPAFConferencia::TPAFConferencia(TConnection& connection) : m_connection(connection) {}

// ---- Statements ---------------------------------------------------------------------------

QString TPAFConferencia::MarcaSQL(qint64 lancamentoID, bool somenteSemMarca) {
    // The OR sets the mark and keeps the other Status bits: 5 becomes 37, and 37 stays 37. Both
    // variants match only while Emissao is null, so the affected row count tells the caller
    // whether the sale was still open.
    QStringList s{QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
                  QStringLiteral("Status = Status | ") + kConferido, QStringLiteral("WHERE"),
                  QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID)};
    // With this flag an already marked sale matches no row, which ConferenciaNaFila takes as
    // "already requested". Without it a second printing still matches its row.
    if (somenteSemMarca)
        s << QStringLiteral("(Emissao IS NULL) AND")
          << QStringLiteral("((Status & ") + kConferido + QStringLiteral(") = 0);");
    else
        s << QStringLiteral("(Emissao IS NULL);");
    return Linhas(s);
}

// XOR alone would set the bit on an unmarked sale, so the bit is first forced on with OR and then
// flipped off. From 37: 37 | 32 = 37, then 37 ^ 32 = 5; from 5: 5 | 32 = 37, then again 5.
QString TPAFConferencia::DesmarcaSQL(int dialect, qint64 lancamentoID) {
    return Linhas(
        {QStringLiteral("UPDATE vwLancamentos SET"), QStringLiteral("Edicao = GETDATE(),"),
         QStringLiteral("Status = ") +
             BitXor(dialect, QStringLiteral("(Status | %1)").arg(kConferido), kConferido),
         QStringLiteral("WHERE"), QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID),
         QStringLiteral("(Emissao IS NULL);")});
}

// Filters by id alone and does not look at Emissao, so callers run the mark or unmark statement
// first to establish that the sale is open.
QString TPAFConferencia::BloqueiaSQL(int dialect, qint64 lancamentoID, bool bloqueado) {
    return Linhas({QStringLiteral("UPDATE vwLancamentosVendas SET"),
                   QStringLiteral("Edicao = GETDATE(),"),
                   QStringLiteral("Bloqueado = ") + DialectFor(dialect).BoolLiteral(bloqueado),
                   QStringLiteral("WHERE"), whereLancamento(lancamentoID)});
}

QString TPAFConferencia::FilaSQL(qint64 lancamentoID, qint64 vendedorID, qint64 computadorID) {
    return Linhas(
        {QStringLiteral("INSERT INTO Conferencias"),
         QStringLiteral("(Inclusao, Edicao, Status, LancamentoID, PessoaID, ComputadorID)"),
         QStringLiteral("VALUES"),
         QStringLiteral("(GETDATE(), GETDATE(), 0, %1, %2, %3);")
             .arg(lancamentoID)
             .arg(vendedorID)
             .arg(IntOrNull(computadorID, true))});
}

// Both values go into one arg call, which replaces the markers in a single pass; with chained
// calls a "%1" or "%2" inside the free text could be taken for a marker.
QString TPAFConferencia::FilaSQL(const QString& texto, qint64 computadorID) {
    return Linhas({QStringLiteral("INSERT INTO Conferencias"),
                   QStringLiteral("(Inclusao, Edicao, Status, ComputadorID, Texto)"),
                   QStringLiteral("VALUES"),
                   QStringLiteral("(GETDATE(), GETDATE(), 0, %1, %2);")
                       .arg(IntOrNull(computadorID, true), TextOrNull(texto, true))});
}

// Writes the fee choice and the discount in one update of an open sale. A fee code that neither
// clears nor charges leaves Status out of the update, so the check is then not marked either; by
// sale id, -1 is such a code.
QString TPAFConferencia::ValoresSQL(int dialect, qint64 lancamentoID, bool porAtendimento,
                                    qint16 taxaDeServico, double descontoPercentual,
                                    Currency descontoValor) {
    const SqlDialect& d = DialectFor(dialect);
    // Clearing ORs both bits in and XORs only the fee bit out, so the sale ends marked and without
    // the fee whatever its state before. Charging simply leaves both bits set.
    const int ambos = PAFStatus::Conferido | PAFStatus::TaxaDeServico;
    QStringList s{QStringLiteral("UPDATE vwLancamentos SET"),
                  QStringLiteral("Edicao = GETDATE(),")};
    // By sale id 0 clears the fee; by attendance number -1 does (0 leaves the status alone).
    if (taxaDeServico == (porAtendimento ? -1 : 0))
        s << QStringLiteral("Status = ") +
                 BitXor(dialect, QStringLiteral("(Status | %1)").arg(ambos),
                        QString::number(PAFStatus::TaxaDeServico)) +
                 QLatin1Char(',');
    else if (taxaDeServico == 1)
        s << QStringLiteral("Status = Status | %1,").arg(ambos);
    // The way the sale was named also decides how a zero discount is stored: NULL by attendance
    // number, a literal zero by sale id.
    const bool nulos = porAtendimento;
    // Each optional Status piece above ends in a comma, so Abatimento must always follow;
    // AbatimentoPercentual closes the SET list and carries none.
    s << QStringLiteral("Abatimento = ") +
             (nulos && descontoValor.units() == 0 ? QStringLiteral("NULL")
                                                  : d.CurrencyLiteral(descontoValor)) +
             QLatin1Char(',')
      << QStringLiteral("AbatimentoPercentual = ") + FloatOrNull(descontoPercentual, nulos)
      << QStringLiteral("WHERE") << QStringLiteral("(LancamentoID = %1) AND").arg(lancamentoID)
      << QStringLiteral("(Emissao IS NULL);");
    return Linhas(s);
}

// Sets the lock in the same update as the waiter and the guests, so the operation that uses it
// needs no separate BloqueiaSQL.
QString TPAFConferencia::PessoasSQL(int dialect, qint64 lancamentoID, qint64 vendedorID,
                                    qint16 homens, qint16 mulheres, qint16 criancas) {
    return Linhas(
        {QStringLiteral("UPDATE vwLancamentosVendas SET"), QStringLiteral("Edicao = GETDATE(),"),
         QStringLiteral("Bloqueado = ") + DialectFor(dialect).BoolLiteral(true) + QLatin1Char(','),
         QStringLiteral("VendedorID = %1,").arg(vendedorID),
         QStringLiteral("Homens = %1,").arg(homens), QStringLiteral("Mulheres = %1,").arg(mulheres),
         QStringLiteral("Criancas = %1").arg(criancas), QStringLiteral("WHERE"),
         whereLancamento(lancamentoID)});
}

// A document id of zero or less is stored as NULL. The person's text is filled in by the last arg
// call, so no later replacement can touch a marker inside it.
QString TPAFConferencia::RegistroSQL(qint64 conexaoID, qint64 lancamentoID,
                                     qint64 documentoFiscalID, const QString& pessoaID) {
    return Linhas({QStringLiteral("INSERT INTO vwLancamentosConferencias"),
                   QStringLiteral("(Inclusao, Edicao, Status, ConexaoID, LancamentoID, "
                                  "DocumentoFiscalID, PessoaID)"),
                   QStringLiteral("VALUES"),
                   QStringLiteral("(GETDATE(), GETDATE(), 0, %1, %2, %3, %4);")
                       .arg(conexaoID)
                       .arg(lancamentoID)
                       .arg(documentoFiscalID > 0 ? QString::number(documentoFiscalID)
                                                  : QStringLiteral("NULL"),
                            TextOrNull(pessoaID, true))});
}

QString TPAFConferencia::AtendimentoSQL(qint16 unidadeID, qint64 atendimento) {
    return VendasAbertasSQL(unidadeID, atendimento, true);
}

// The inner join drops printings whose DocumentoFiscalID is NULL, so the row returned is the
// latest one with a fiscal document, which need not be the latest printing. The highest
// LancamentoConferenciaID counts as the latest.
QString TPAFConferencia::ContadoresSQL(qint64 lancamentoID) {
    return Linhas(
        {QStringLiteral("SELECT TOP 1 D.ECF, D.CER, D.COO"), QStringLiteral("FROM"),
         QStringLiteral("vwLancamentosConferencias C JOIN"),
         QStringLiteral("vwDocumentosFiscais D ON C.DocumentoFiscalID = D.DocumentoFiscalID"),
         QStringLiteral("WHERE"), QStringLiteral("(C.LancamentoID = %1)").arg(lancamentoID),
         QStringLiteral("ORDER BY LancamentoConferenciaID DESC;")});
}

// ---- Operations ---------------------------------------------------------------------------

int TPAFConferencia::execute(const QString& statement, int expectedRows) {
    // Callers pass 1 where exactly one row must change and leave the default where zero rows is an
    // ordinary outcome. The count is read straight after the statement it belongs to.
    ExecuteSQL(m_connection, statement, expectedRows);
    return RowsAffected();
}

// Zero means that no single sale was found: requests and unlocking then return quietly, while
// recording a check raises an error.
qint64 TPAFConferencia::resolve(qint64 numero) {
    return UnicaVendaAberta(m_connection, numero);
}

bool TPAFConferencia::temLinhaDeVenda(qint64 lancamentoID) {
    TOneOffQuery venda(
        m_connection,
        Linhas({QStringLiteral("SELECT COUNT(*)"), QStringLiteral("FROM vwLancamentosVendas"),
                QStringLiteral("WHERE"), whereLancamento(lancamentoID)}));
    return !venda.empty() && venda->field(0).asInt64() > 0;
}

void TPAFConferencia::ConferenciaNaFila(qint64 lancamentoID, qint64 vendedorID,
                                        qint64 computadorID) {
    // Opened before the lookups so that the checks and the writes share one transaction. Both
    // early returns come before a row has changed, so leaving without Commit loses nothing.
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    const qint64 id = resolve(lancamentoID);
    // A sale without a sales row could be marked but never locked: it is left alone.
    if (id == 0 || !temLinhaDeVenda(id)) return;
    // Only the first request of a sale finds it unmarked; any other changes nothing.
    if (execute(MarcaSQL(id, true)) != 1) return;
    execute(BloqueiaSQL(m_connection.dialect(), id, true), 1);
    execute(FilaSQL(id, vendedorID, computadorID), 1);
    transacao.Commit();
}

void TPAFConferencia::ConferenciaNaFila(const QString& texto, qint64 computadorID) {
    execute(FilaSQL(texto, computadorID), 1);
}

void TPAFConferencia::GravaConferencia(qint64 lancamentoID, qint16 taxaDeServico,
                                       double descontoPercentual, Currency descontoValor,
                                       qint64 vendedorID, qint16 homens, qint16 mulheres,
                                       qint16 criancas) {
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    const qint64 id = resolve(lancamentoID);
    if (id == 0) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    const int dialect = m_connection.dialect();
    // The fee convention follows the number as the caller gave it, not the resolved id, which is a
    // sale id in either case. Thus a fee code of 0 clears the fee for a sale id but keeps it for
    // an attendance number.
    execute(ValoresSQL(dialect, id, !IsLancamento(lancamentoID), taxaDeServico, descontoPercentual,
                       descontoValor),
            1);
    execute(PessoasSQL(dialect, id, vendedorID, homens, mulheres, criancas), 1);
    transacao.Commit();
}

void TPAFConferencia::GravaConferencia(qint64 lancamentoID, qint64 documentoFiscalID,
                                       const QString& pessoaID) {
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    const qint64 id = resolve(lancamentoID);
    if (id == 0) RaiseWriteConflict(QStringLiteral("Registro não encontrado."));
    // The unconditional mark lets a bill check be printed again: each call refreshes the mark and
    // lock and adds one more printing row.
    execute(MarcaSQL(id, false), 1);
    execute(BloqueiaSQL(m_connection.dialect(), id, true), 1);
    execute(RegistroSQL(SessionInfo().ConnectionID, id, documentoFiscalID, pessoaID), 1);
    transacao.Commit();
}

void TPAFConferencia::CancelaConferencia(qint64 lancamentoID) {
    // Works on the id exactly as given, without resolve, so an attendance number is not accepted
    // here. The lock is left as it is; Desbloquear clears both.
    TPAFTransacao::Requerida(m_connection);
    execute(DesmarcaSQL(m_connection.dialect(), lancamentoID), 1);
}

void TPAFConferencia::Desbloquear(qint64 lancamentoID) {
    TPAFTransacao transacao(m_connection, TPAFTransacao::Participante);
    const qint64 id = resolve(lancamentoID);
    if (id == 0) return;
    execute(DesmarcaSQL(m_connection.dialect(), id), 1);
    // No row count is expected here, because a sale without a sales row has no lock to clear and
    // may still be unmarked.
    execute(BloqueiaSQL(m_connection.dialect(), id, false));
    transacao.Commit();
}

bool TPAFConferencia::GetConferencia(qint64 lancamentoID, qint32& ecf, qint32& cer, qint32& coo) {
    TOneOffQuery contadores(m_connection, ContadoresSQL(lancamentoID));
    if (contadores.empty()) {
        // The outputs are overwritten even when nothing is found, so a caller never keeps counters
        // from an earlier sale.
        ecf = cer = coo = 0;
        return false;
    }
    ecf = (*contadores)[QStringLiteral("ECF")].asInteger();
    cer = (*contadores)[QStringLiteral("CER")].asInteger();
    coo = (*contadores)[QStringLiteral("COO")].asInteger();
    return true;
}

bool TPAFConferencia::GetConferenciaImpressa(qint64 lancamentoID) {
    TOneOffQuery status(
        m_connection, Linhas({QStringLiteral("SELECT Status"), QStringLiteral("FROM vwLancamentos"),
                              QStringLiteral("WHERE"), whereLancamento(lancamentoID)}));
    // A missing sale reads as Status 0 and is therefore reported as not checked.
    const int valor = status.empty() ? 0 : status->field(0).asInteger();
    return PAFStatus::Tem(valor, PAFStatus::Conferido);
}
