/*
 * Sends tickets to their printers and keeps those that fail in vwImpressoesPendentes, to go later
 * as reprints. Entregar sends a new ticket, or stores it through guardar when older ones wait or
 * the printer fails. EntregarPendentes probes unreachable printers, then hands the due ones to
 * entregarImpressora, which reserves a printer's rows, sends them by ascending ID and records the
 * outcome through registrar, falhou or liberar. ProximaTentativa is both the printer's pause and a
 * station's reservation of it. A spent time slice or a stop request ends the work between tickets.
 */
#include "printing/EntregasPendentes.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFPedido.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/StopRequest.h"
#include "platform/UserInterface.h"
#include "printing/DiarioDeEntregas.h"
#include "printing/TextPrinter.h"
#include "reference/Referencias.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <map>

namespace {

constexpr qint64 PrimeiraPausaMs = 10000;
constexpr qint64 MaiorPausaMs = 300000;
// How long the station that took a printer's kept tickets has them to itself.
constexpr qint64 ReservaMs = 300000;
// How often this station asks a printer it could not reach whether it answers again.
constexpr qint64 SondagemMs = 2000;
// How long a probe's answer is waited for at once; a slower one is asked again next time.
constexpr int EsperaDaSondaMs = 20;
// How long a new ticket lets the older tickets of its printer go first; those still waiting
// then go a slice at a time between the cycles, and the new one behind them.
constexpr qint64 AntesDoNovoMs = 100;
// Orders named in the line that says a printer is not printing.
constexpr int PedidosNomeados = 10;
const QString Reimpressao = QStringLiteral(" (reimpressão)");

// The probes of this station, by printer, and when the last one started.
struct Sondagem {
    // Empty while no probe is under way; inicio then spaces the next one.
    std::optional<PrinterDevice::Probe> sonda;
    TDateTime inicio;
};
// Kept outside TEntregaDeTickets because a probe outlasts it: EntregarPendentes() builds a new
// object for each call, and a probe still pending is asked again by the next.
std::map<qint16, Sondagem>& sondagens() {
    static std::map<qint16, Sondagem> s;
    return s;
}

QString options(const QString& configuracao) {
    const qsizetype semi = configuracao.indexOf(QLatin1Char(';'));
    return semi < 0 ? QString() : configuracao.mid(semi + 1);
}

// Where a kept document goes: the printer's configuration of now when only its device
// changed (the same options compose the same bytes), else the one it was composed for.
QString configuracaoDeEntrega(qint16 impressoraID, const QString& composta) {
    // Composed for "A;x", a document goes to "B;x" if that is the configuration now, but still to
    // "A;x" if it has become "B;y".
    const QString atual = GetPAFInfoImpressora(impressoraID).Configuracao;
    return !atual.isEmpty() && options(atual) == options(composta) ? atual : composta;
}

// Without a printer the result is a failure marked PrinterUnavailable, so the callers handle it
// like a failed print and have the printer probed.
TPrintDelivery enviar(TTextPrinter* printer, const QString& printerError,
                      const QByteArray& documento, const QString& titulo, int copias) {
    if (printer) return printer->Deliver(documento, titulo, copias);
    TPrintDelivery falha;
    falha.Copies = copias;
    falha.Error = printerError;
    falha.PrinterUnavailable = true;
    return falha;
}

// 3 copies with 1 delivered leave 2. A failed delivery owes at least 1, even when its counts say
// that none is left.
int copiasDevidas(const TPrintDelivery& d) {
    return qMax(d.Copies - d.Delivered, 1);
}

QString hora(TDateTime t) {
    return FormatDateTime(QStringLiteral("hh:nn:ss"), t);
}

TDateTime daquiA(qint64 ms) {
    return TDateTime::fromTotalMs(Clock::Now().totalMs() + ms);
}

TDataSet& run(TStatement& s, const TNamedValues& values) {
    s.executeNamed(values);
    return s.result();
}

void execute(TConnection& c, const QString& text, const TNamedValues& values) {
    TStatement s(c, text);
    s.executeNamed(values);
}

QString quantos(qint64 n, const char* um, const char* varios) {
    return FormatFloat(QStringLiteral("#,##0"), double(n)) + QLatin1Char(' ') +
           QString::fromUtf8(n == 1 ? um : varios);
}

} // namespace

// One kept row without its document, which entregarImpressora loads just before sending it, so a
// long backlog does not fill the memory with documents.
struct TEntregaDeTickets::Guardado {
    qint64 id = 0;
    qint64 pedidoID = 0;
    qint64 ticketID = 0;
    QString nome;
    QString configuracao;
    QString titulo;
    int copias = 1;
    int tentativas = 0;
};

// The state of a printer with kept rows: proxima is the earliest time among them, and sondar is
// true if at least one asks for a probe.
struct TEntregaDeTickets::Pausa {
    TDateTime proxima;
    bool sondar = false;
};

// Returns null with erro filled when the ticket has no printer to go to. A substitute is turned
// down just when its device is FILE:; one on another device is used. A message GetPrinter left in
// erro is kept over the general one.
TTextPrinter* ImpressoraDoTicket(const QString& configuracao, const QString& nome, QString& erro) {
    TTextPrinter* printer = GetPrinter(configuracao, nullptr, &erro);
    // A queue that is not installed gives way to the default printer or, without one, to the
    // screen, where a ticket of the unattended service reaches nobody.
    if (printer && printer->IsSubstitute() && printer->Device() == QLatin1String("FILE:")) {
        erro = QStringLiteral("A impressora \"%1\" não está instalada.").arg(nome);
        return nullptr;
    }
    if (printer)
        printer->SetPrinterName(nome);
    else if (erro.isEmpty())
        erro = QStringLiteral("A impressora \"%1\" não está disponível.").arg(nome);
    return printer;
}

// The pause after a number of failures in a row: 1 gives 10 s, 2 gives 20 s, 5 gives 160 s, and 6
// is cut from 320 s to 300 s. The loop stops once past the maximum, so a large count cannot
// overflow.
qint64 TEntregaDeTickets::PausaMs(int falhas) {
    qint64 pausa = PrimeiraPausaMs;
    for (int i = 1; i < falhas && pausa < MaiorPausaMs; ++i)
        pausa *= 2;
    return qMin(pausa, MaiorPausaMs);
}

// True when the ticket went out whole now; false when it, or the copies still owed, was kept for
// later. documento is what goes now, while reimpressao is called just when the ticket is kept, so
// the reprint is composed only if it is needed.
bool TEntregaDeTickets::Entregar(const TTicketAEntregar& ticket, TTextPrinter* printer,
                                 const QString& printerError, const QByteArray& documento,
                                 const std::function<QByteArray()>& reimpressao) {
    std::optional<Pausa> pausa = pausaDe(ticket.ImpressoraID);
    if (pausa && pausa->proxima <= Clock::Now()) {
        // The older tickets of the printer go first.
        entregarImpressora(ticket.ImpressoraID, QDeadlineTimer(AntesDoNovoMs));
        // Read again, since the older tickets may all have gone, or a failure or a new reservation
        // may have moved the pause.
        pausa = pausaDe(ticket.ImpressoraID);
    }
    if (pausa) {
        // The ticket takes over the printer's time and probe flag and has no attempt of its own
        // yet. With a later ID it goes behind the older ones; sent now, it would overtake them.
        guardar(ticket, reimpressao(), 0, pausa->proxima, pausa->sondar, QString());
        UserInterface::Log(QStringLiteral("Impressora %1 com tickets pendentes: o ticket do pedido "
                                          "%2 aguarda a próxima tentativa, às %3.")
                               .arg(ticket.ImpressoraNome)
                               .arg(ticket.PedidoID)
                               .arg(hora(pausa->proxima)));
        return false;
    }
    const TPrintDelivery d = enviar(printer, printerError, documento, ticket.Titulo, ticket.Copias);
    if (d.Ok()) return true;
    TTicketAEntregar resto = ticket;
    // Copies already out are not repeated: the kept row asks for the rest.
    resto.Copias = copiasDevidas(d);
    if (d.Interrupted) {
        // The printer did nothing wrong: the ticket is due again as soon as the program runs.
        guardar(resto, reimpressao(), 0, Clock::Now(), false, d.Error);
        return false;
    }
    // Kept before falhou runs, so that its update and the count in its log line take in this
    // ticket too. Both use PausaMs(1), 10 s.
    guardar(resto, reimpressao(), 1, daquiA(PausaMs(1)), d.PrinterUnavailable, d.Error);
    falhou(ticket.ImpressoraID, ticket.ImpressoraNome, 1, d.PrinterUnavailable, d.Error);
    return false;
}

bool TEntregaDeTickets::Entregue(qint64 pedidoID, qint64 ticketID,
                                 std::optional<bool> outrosDevidos) {
    // A noted ticket waits for the journal to be recorded, so true here does not mean that the
    // database knows of it. One without a TicketID has no record to update and goes straight to
    // registrar.
    if (m_diario && ticketID > 0) {
        if (m_diario->Anotar(pedidoID, ticketID)) return true;
        // Tickets of the order noted before count as owed until the journal is recorded,
        // which then marks the order.
        outrosDevidos = std::nullopt;
    }
    return registrar(pedidoID, ticketID, 0, outrosDevidos);
}

// True when work was left because the slice ran out, a stop was asked for or a delivery was
// interrupted; false when the due printers all had their turn, even if they failed or another
// station holds them.
bool TEntregaDeTickets::EntregarPendentes(qint64 fatiaMs) {
    // What is written here is safe from the end of the program: should the machine lose it,
    // a ticket goes once more, as a reprint.
    const TDurability marcas(m_connection, TConnection::Durability::System);
    // Before the query below, so a printer found to answer is due in this same call.
    sondar();
    const QDeadlineTimer relogio(fatiaMs);
    // The printer with the oldest due ticket comes first.
    TStatement s(m_connection,
                 QStringLiteral("SELECT ImpressoraID, MIN(ImpressaoPendenteID) Primeira\n"
                                "FROM vwImpressoesPendentes\n"
                                "WHERE ProximaTentativa <= :Agora\n"
                                "GROUP BY ImpressoraID\n"
                                "ORDER BY Primeira"));
    TDataSet& d = run(s, {{QStringLiteral("Agora"), QVariant::fromValue(Clock::Now())}});
    std::vector<qint16> impressoras;
    for (d.first(); !d.eof(); d.next())
        impressoras.push_back(qint16(d[QStringLiteral("ImpressoraID")].asInteger()));
    for (const qint16 impressoraID : impressoras) {
        if (relogio.hasExpired() || StopRequest::Raised()) return true;
        if (entregarImpressora(impressoraID, relogio)) return true;
    }
    return false;
}

// An order is pending while it has a ticket not delivered or a kept row. A ticket that is both
// counts twice, which does no harm, as the sum is just compared with 0.
bool TEntregaDeTickets::Pendente(qint64 pedidoID) {
    TStatement s(m_connection,
                 QStringLiteral("SELECT\n"
                                "  (SELECT COUNT(*) FROM vwTickets WHERE (PedidoID = :PedidoID) "
                                "AND (Entregue IS NULL)) +\n"
                                "  (SELECT COUNT(*) FROM vwImpressoesPendentes WHERE PedidoID "
                                "= :PedidoID)"));
    TDataSet& d = run(s, {{QStringLiteral("PedidoID"), pedidoID}});
    return !d.isEmpty() && d.field(0).asInt64() > 0;
}

std::optional<TEntregaDeTickets::Pausa> TEntregaDeTickets::pausaDe(qint16 impressoraID) {
    // Once found without rows, a printer is not looked up again by this object until guardar keeps
    // a ticket for it.
    if (m_semPausa.count(impressoraID)) return std::nullopt;
    TStatement s(m_connection, QStringLiteral("SELECT MIN(ProximaTentativa), MAX(Sondar) FROM "
                                              "vwImpressoesPendentes WHERE ImpressoraID = "
                                              ":ImpressoraID"));
    TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
    // MIN over no rows still returns one row, with null in it.
    if (d.isEmpty() || d.field(0).isNull()) {
        m_semPausa.insert(impressoraID);
        return std::nullopt;
    }
    return Pausa{d.field(0).asDateTime(), d.field(1).asInteger() != 0};
}

// The printers left to their pause because they could not be reached are asked, without
// waiting, whether they answer; one that does has its tickets due at once.
void TEntregaDeTickets::sondar() {
    const TDateTime agora = Clock::Now();
    // One row per printer, the oldest of those still waiting with Sondar set, supplies the name
    // and configuration to probe with.
    TStatement s(m_connection,
                 QStringLiteral("SELECT P.ImpressoraID, P.ImpressoraNome, P.Configuracao\n"
                                "FROM vwImpressoesPendentes P\n"
                                "WHERE P.ImpressaoPendenteID IN (\n"
                                "  SELECT MIN(ImpressaoPendenteID) FROM vwImpressoesPendentes\n"
                                "  WHERE (Sondar = 1) AND (ProximaTentativa > :Agora)\n"
                                "  GROUP BY ImpressoraID)"));
    TDataSet& d = run(s, {{QStringLiteral("Agora"), QVariant::fromValue(agora)}});
    struct Sondada {
        qint16 id;
        QString nome, configuracao;
    };
    std::vector<Sondada> impressoras;
    for (d.first(); !d.eof(); d.next())
        impressoras.push_back(
            {qint16(d.field(0).asInteger()), d.field(1).asString(), d.field(2).asString()});
    std::map<qint16, Sondagem>& todas = sondagens();
    // A printer that no longer waits loses its probe and its start time, so entries do not pile up
    // in the static map.
    std::erase_if(todas, [&](const auto& s) {
        return std::none_of(impressoras.begin(), impressoras.end(),
                            [&](const Sondada& i) { return i.id == s.first; });
    });
    for (const Sondada& i : impressoras) {
        Sondagem& sondagem = todas[i.id];
        if (!sondagem.sonda) {
            // With a probe started at 0 ms and already finished, the next may start from 2000 ms
            // on.
            if (agora.totalMs() - sondagem.inicio.totalMs() < SondagemMs) continue;
            QString erro;
            TTextPrinter* printer =
                ImpressoraDoTicket(configuracaoDeEntrega(i.id, i.configuracao), i.nome, erro);
            if (!printer) continue;
            sondagem.sonda = printer->StartProbe();
            // Set even when StartProbe gave no probe, so the next try waits SondagemMs as well.
            sondagem.inicio = agora;
            if (!sondagem.sonda) continue;
        }
        const PrinterDevice::Probe::State estado = sondagem.sonda->state(EsperaDaSondaMs);
        if (estado == PrinterDevice::Probe::State::Pending) continue;
        // A finished probe is used up whatever it found; the next one starts afresh.
        sondagem.sonda.reset();
        if (estado != PrinterDevice::Probe::State::Answered) continue;
        UserInterface::Log(
            QStringLiteral("Impressora %1 voltou a responder: os tickets pendentes vão agora.")
                .arg(i.nome));
        // Rows pulled to the present are found by the query in EntregarPendentes, which reads the
        // clock later. Sondar can stay set, as rows already due are not probed.
        execute(m_connection,
                QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                               "  Edicao = GETDATE(),\n"
                               "  ProximaTentativa = :Agora\n"
                               "WHERE (ImpressoraID = :ImpressoraID) AND (ProximaTentativa > "
                               ":Agora)"),
                {{QStringLiteral("Agora"), QVariant::fromValue(agora)},
                 {QStringLiteral("ImpressoraID"), i.id}});
    }
}

// Sends the printer's kept tickets in order until one fails. True means that the slice, a stop or
// an interruption left some behind; false covers the other ends: all gone through, a failure, or
// no reservation.
bool TEntregaDeTickets::entregarImpressora(qint16 impressoraID, const QDeadlineTimer& relogio) {
    if (!reservar(impressoraID)) return false;
    std::vector<Guardado> guardados;
    {
        // Takes the printer's rows whether due or not, so a ticket kept by another station
        // meanwhile has its place in the order. The block ends this statement before the first
        // ticket goes.
        TStatement s(m_connection,
                     QStringLiteral("SELECT ImpressaoPendenteID, PedidoID, TicketID, "
                                    "ImpressoraNome, Configuracao, Titulo, Copias, Tentativas\n"
                                    "FROM vwImpressoesPendentes\n"
                                    "WHERE ImpressoraID = :ImpressoraID\n"
                                    "ORDER BY ImpressaoPendenteID"));
        TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
        for (d.first(); !d.eof(); d.next())
            guardados.push_back(
                {d[QStringLiteral("ImpressaoPendenteID")].asInt64(),
                 d[QStringLiteral("PedidoID")].asInt64(), d[QStringLiteral("TicketID")].asInt64(),
                 d[QStringLiteral("ImpressoraNome")].asString(),
                 d[QStringLiteral("Configuracao")].asString(),
                 d[QStringLiteral("Titulo")].asString(), d[QStringLiteral("Copias")].asInteger(),
                 d[QStringLiteral("Tentativas")].asInteger()});
    }
    TStatement documento(m_connection, QStringLiteral("SELECT Documento FROM "
                                                      "vwImpressoesPendentes WHERE "
                                                      "ImpressaoPendenteID = :ID"));
    int entregues = 0;
    const auto contar = [&](qsizetype restam) {
        if (entregues == 0) return;
        UserInterface::Log(
            restam > 0 ? QStringLiteral("Impressora %1: %2 entregue(s) como reimpressão; %3.")
                             .arg(guardados.front().nome,
                                  quantos(entregues, "ticket pendente", "tickets pendentes"),
                                  quantos(restam, "ainda na fila", "ainda na fila"))
                       : QStringLiteral("Impressora %1 voltou a imprimir: %2 ticket(s) pendente(s) "
                                        "entregue(s) como reimpressão.")
                             .arg(guardados.front().nome)
                             .arg(entregues));
    };
    for (size_t i = 0; i < guardados.size(); ++i) {
        // The first ticket is tried even with the slice spent: with 100 ms and tickets that take
        // 300 ms, a turn still sends one and the backlog shrinks.
        if (i > 0 && (relogio.hasExpired() || StopRequest::Raised())) {
            // Ends the reservation, so the rest is due in the next turn and not after five
            // minutes.
            liberar(impressoraID);
            contar(qsizetype(guardados.size() - i));
            return true;
        }
        const Guardado& g = guardados[i];
        TDataSet& bytes = run(documento, {{QStringLiteral("ID"), g.id}});
        if (bytes.isEmpty()) continue; // delivered meanwhile by a station that took it over
        QString erro;
        TTextPrinter* printer =
            ImpressoraDoTicket(configuracaoDeEntrega(impressoraID, g.configuracao), g.nome, erro);
        const TPrintDelivery d =
            enviar(printer, erro, bytes.field(0).value().toByteArray(), g.titulo, g.copias);
        if (d.Ok()) {
            // The result is not needed: the ticket is out and counts as delivered even when its
            // order could not be marked.
            registrar(g.pedidoID, g.ticketID, g.id, std::nullopt);
            ++entregues;
            continue;
        }
        if (d.Interrupted) {
            liberar(impressoraID);
            contar(qsizetype(guardados.size() - i));
            return true;
        }
        // The row remembers its failure and the copies still owed, then falhou puts the whole
        // printer on pause by this row's count. The tickets after it are not tried, which keeps
        // their order and spares a printer that does not print.
        execute(m_connection,
                QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                               "  Edicao = GETDATE(),\n"
                               "  Tentativas = :Tentativas,\n"
                               "  Copias = :Copias,\n"
                               "  UltimoErro = :UltimoErro\n"
                               "WHERE ImpressaoPendenteID = :ImpressaoPendenteID"),
                {{QStringLiteral("Tentativas"), g.tentativas + 1},
                 {QStringLiteral("Copias"), copiasDevidas(d)},
                 {QStringLiteral("UltimoErro"), d.Error.left(255)},
                 {QStringLiteral("ImpressaoPendenteID"), g.id}});
        contar(0);
        falhou(impressoraID, g.nome, g.tentativas + 1, d.PrinterUnavailable, d.Error);
        return false;
    }
    // Rows kept by another station during this turn took the reservation for a pause and copied
    // its time; this makes them due now.
    liberar(impressoraID);
    contar(0);
    return false;
}

// What is left of the printer's tickets (and what another station kept meanwhile) is due at
// once.
void TEntregaDeTickets::liberar(qint16 impressoraID) {
    execute(m_connection,
            QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                           "  Edicao = GETDATE(),\n"
                           "  ProximaTentativa = :Agora,\n"
                           "  Sondar = 0\n"
                           "WHERE ImpressoraID = :ImpressoraID"),
            {{QStringLiteral("Agora"), QVariant::fromValue(Clock::Now())},
             {QStringLiteral("ImpressoraID"), impressoraID}});
}

// Takes the printer's due tickets for this station by moving them five minutes ahead. Of two
// stations that try at once, the second finds none due and gets false. If the program ends before
// releasing them, they fall due by themselves when the time is up.
bool TEntregaDeTickets::reservar(qint16 impressoraID) {
    const TDateTime agora = Clock::Now();
    TStatement s(m_connection, QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                                              "  Edicao = GETDATE(),\n"
                                              "  ProximaTentativa = :Reserva\n"
                                              "WHERE\n"
                                              "  (ImpressoraID = :ImpressoraID) AND\n"
                                              "  (ProximaTentativa <= :Agora)"));
    s.executeNamed({{QStringLiteral("Reserva"),
                     QVariant::fromValue(TDateTime::fromTotalMs(agora.totalMs() + ReservaMs))},
                    {QStringLiteral("ImpressoraID"), impressoraID},
                    {QStringLiteral("Agora"), QVariant::fromValue(agora)}});
    return s.rowsAffected() > 0;
}

void TEntregaDeTickets::guardar(const TTicketAEntregar& ticket, const QByteArray& documento,
                                int tentativas, TDateTime proxima, bool sondarImpressora,
                                const QString& erro) {
    // Without this, pausaDe would go on reporting no pause, and the next ticket would pass this
    // one.
    m_semPausa.erase(ticket.ImpressoraID);
    // The title gains the reprint mark here, so what goes out from the table carries it. A missing
    // ticket ID or error is stored as null.
    execute(
        m_connection,
        QStringLiteral(
            "INSERT INTO vwImpressoesPendentes (Inclusao, Edicao, PedidoID, TicketID, "
            "ImpressoraID, ImpressoraNome, Configuracao, Titulo, Copias, Documento, Tentativas, "
            "ProximaTentativa, UltimoErro, Sondar)\n"
            "VALUES (GETDATE(), GETDATE(), :PedidoID, :TicketID, :ImpressoraID, "
            ":ImpressoraNome, :Configuracao, :Titulo, :Copias, :Documento, :Tentativas, "
            ":ProximaTentativa, :UltimoErro, :Sondar)"),
        {{QStringLiteral("PedidoID"), ticket.PedidoID},
         {QStringLiteral("TicketID"), ticket.TicketID > 0 ? QVariant(ticket.TicketID) : QVariant()},
         {QStringLiteral("ImpressoraID"), ticket.ImpressoraID},
         {QStringLiteral("ImpressoraNome"), ticket.ImpressoraNome.left(60)},
         {QStringLiteral("Configuracao"), ticket.Configuracao.left(255)},
         {QStringLiteral("Titulo"), (ticket.Titulo + Reimpressao).left(255)},
         {QStringLiteral("Copias"), ticket.Copias},
         {QStringLiteral("Documento"), documento},
         {QStringLiteral("Tentativas"), tentativas},
         {QStringLiteral("ProximaTentativa"), QVariant::fromValue(proxima)},
         {QStringLiteral("UltimoErro"), erro.isEmpty() ? QVariant() : QVariant(erro.left(255))},
         {QStringLiteral("Sondar"), sondarImpressora ? 1 : 0}});
}

// Puts the printer on pause after a failure. All its rows get the same time and probe flag, so
// they are retried together: a third failure moves them 40 s ahead. The new time also replaces the
// reservation.
void TEntregaDeTickets::falhou(qint16 impressoraID, const QString& nome, int falhas,
                               bool sondarImpressora, const QString& erro) {
    const TDateTime proxima = daquiA(PausaMs(falhas));
    execute(m_connection,
            QStringLiteral("UPDATE vwImpressoesPendentes SET\n"
                           "  Edicao = GETDATE(),\n"
                           "  ProximaTentativa = :ProximaTentativa,\n"
                           "  Sondar = :Sondar\n"
                           "WHERE ImpressoraID = :ImpressoraID"),
            {{QStringLiteral("ProximaTentativa"), QVariant::fromValue(proxima)},
             {QStringLiteral("Sondar"), sondarImpressora ? 1 : 0},
             {QStringLiteral("ImpressoraID"), impressoraID}});
    // The last four texts go in with one call of arg, so a "%5" inside the error is not taken for
    // a place to fill.
    UserInterface::Log(
        QStringLiteral("Impressora %1 sem imprimir (%2ª falha seguida): %3 "
                       "Aguardando: %4. Nova tentativa às %5%6.")
            .arg(nome)
            .arg(falhas)
            .arg(erro, aguardando(impressoraID), hora(proxima),
                 sondarImpressora ? QStringLiteral(", ou assim que ela responder") : QString()));
}

// "3 tickets de 2 pedidos (10, 11)": the count, and at most ten order numbers.
QString TEntregaDeTickets::aguardando(qint16 impressoraID) {
    TStatement s(m_connection,
                 QStringLiteral("SELECT PedidoID, COUNT(*) FROM vwImpressoesPendentes "
                                "WHERE ImpressoraID = :ImpressoraID GROUP BY PedidoID "
                                "ORDER BY PedidoID"));
    TDataSet& d = run(s, {{QStringLiteral("ImpressoraID"), impressoraID}});
    QStringList pedidos;
    qint64 tickets = 0;
    for (d.first(); !d.eof(); d.next()) {
        // Names stop at ten while the counting goes on: 12 orders give ten numbers and " e
        // outros".
        if (pedidos.size() < PedidosNomeados) pedidos << QString::number(d.field(0).asInt64());
        tickets += d.field(1).asInt64();
    }
    const int total = d.recordCount();
    return quantos(tickets, "ticket", "tickets") + QStringLiteral(" de ") +
           quantos(total, "pedido", "pedidos") + QStringLiteral(" (") +
           pedidos.join(QStringLiteral(", ")) +
           (total > pedidos.size() ? QStringLiteral(" e outros") : QString()) + QLatin1Char(')');
}

// The ticket is out: its kept row (guardadoID, when it was kept) goes, its record says so,
// and the order is marked printed when it owes no other ticket (outrosDevidos, when the
// caller knows; else the database tells).
bool TEntregaDeTickets::registrar(qint64 pedidoID, qint64 ticketID, qint64 guardadoID,
                                  std::optional<bool> outrosDevidos) {
    const QString apaga =
        QStringLiteral("DELETE FROM vwImpressoesPendentes WHERE ImpressaoPendenteID = :ID");
    // One statement is a transaction of its own.
    const bool uma = guardadoID <= 0 && outrosDevidos.value_or(false);
    const bool propria = !uma && !m_connection.inTransaction();
    // A mark lost with the machine (not with the program) only prints the ticket once more,
    // as a reprint: it need not wait for the disk.
    std::optional<TDurability> marca;
    if (!m_connection.inTransaction()) marca.emplace(m_connection, TConnection::Durability::System);
    if (propria) m_connection.beginTrans();
    try {
        if (guardadoID > 0) execute(m_connection, apaga, {{QStringLiteral("ID"), guardadoID}});
        if (ticketID > 0)
            execute(m_connection,
                    QStringLiteral("UPDATE vwTickets SET\n"
                                   "  Edicao = GETDATE(),\n"
                                   "  Entregue = GETDATE()\n"
                                   "WHERE TicketID = :TicketID"),
                    {{QStringLiteral("TicketID"), ticketID}});
        // Asked after the delete and the update, so this ticket no longer counts as pending.
        if (!(outrosDevidos ? *outrosDevidos : Pendente(pedidoID)))
            MarcarPedidoImpresso(m_connection, pedidoID);
        if (propria) m_connection.commitTrans();
        return true;
    } catch (const EError& e) {
        // The rollback brings the kept row back, so it is deleted again below, on its own.
        if (propria && m_connection.inTransaction()) m_connection.rollbackTrans();
        // The ticket is out: it must not be sent again, even when its order is not marked.
        if (guardadoID > 0) execute(m_connection, apaga, {{QStringLiteral("ID"), guardadoID}});
        UserInterface::Log(QStringLiteral("Pedido %1 não marcado como impresso: %2")
                               .arg(pedidoID)
                               .arg(e.message()));
        return false;
    }
}

// Runs one turn on the session's connection. A busy database is passed on to the caller; the other
// errors caught here are logged and give false, the same as a turn with nothing left.
bool EntregarPendentes() {
    try {
        return TEntregaDeTickets(Session()).EntregarPendentes();
    } catch (const EDatabaseError& e) {
        if (e.fault() == EDatabaseError::Fault::Busy) throw;
        UserInterface::Log(QStringLiteral("Impressões pendentes não entregues: ") + e.message());
    } catch (const EError& e) {
        UserInterface::Log(QStringLiteral("Impressões pendentes não entregues: ") + e.message());
    }
    return false;
}

// Lists the kept tickets as plain copies, without the documents, by ascending ID, which is also
// the order in which a printer's tickets are sent.
std::vector<TImpressaoPendente> ImpressoesPendentes() {
    TStatement s(Session(), QStringLiteral("SELECT ImpressaoPendenteID, PedidoID, ImpressoraID, "
                                           "ImpressoraNome, Titulo, Copias, Tentativas, Inclusao, "
                                           "ProximaTentativa, UltimoErro\n"
                                           "FROM vwImpressoesPendentes\n"
                                           "ORDER BY ImpressaoPendenteID"));
    TDataSet& d = run(s, {});
    std::vector<TImpressaoPendente> pendentes;
    for (d.first(); !d.eof(); d.next()) {
        TImpressaoPendente p;
        p.ImpressaoPendenteID = d[QStringLiteral("ImpressaoPendenteID")].asInt64();
        p.PedidoID = d[QStringLiteral("PedidoID")].asInt64();
        p.ImpressoraID = qint16(d[QStringLiteral("ImpressoraID")].asInteger());
        p.ImpressoraNome = d[QStringLiteral("ImpressoraNome")].asString();
        p.Titulo = d[QStringLiteral("Titulo")].asString();
        p.Copias = d[QStringLiteral("Copias")].asInteger();
        p.Tentativas = d[QStringLiteral("Tentativas")].asInteger();
        p.Inclusao = d[QStringLiteral("Inclusao")].asDateTime();
        p.ProximaTentativa = d[QStringLiteral("ProximaTentativa")].asDateTime();
        p.UltimoErro = d[QStringLiteral("UltimoErro")].asString();
        pendentes.push_back(p);
    }
    return pendentes;
}
