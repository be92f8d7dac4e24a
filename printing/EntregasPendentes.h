#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class TConnection;
class TDiarioDeEntregas;
class TTextPrinter;

// A finished production ticket on its way to its printer.
struct TTicketAEntregar {
    qint64 PedidoID = 0;
    qint64 TicketID = 0; // its record of delivery (vwTickets); 0 for a ticket without one
    qint16 ImpressoraID = 0;
    QString ImpressoraNome;
    QString Configuracao; // the configuration the document was composed for
    QString Titulo;
    int Copias = 1;
};

// A ticket kept in vwImpressoesPendentes, as the window lists it.
struct TImpressaoPendente {
    qint64 ImpressaoPendenteID = 0;
    qint64 PedidoID = 0;
    qint16 ImpressoraID = 0;
    QString ImpressoraNome;
    QString Titulo;
    int Copias = 0;     // copies still owed
    int Tentativas = 0; // failed deliveries of this ticket
    TDateTime Inclusao;
    TDateTime ProximaTentativa;
    QString UltimoErro;
};

// Delivers production tickets exactly once. A ticket its printer does not take is kept in
// vwImpressoesPendentes (as a reprint: its header says so) with the copies still owed, and
// sent again later; an order is marked printed once it owes no ticket (none recorded as
// owed in vwTickets, none kept). A printer that accepted a ticket and failed is left alone
// for a pause that grows with its failures (10 s, doubling up to 5 min), during which its
// new tickets are kept behind the older ones without trying it; a printer that could not be
// reached at all is probed cheaply every few seconds meanwhile (a connection attempt that
// does not wait), and its tickets go as soon as it answers. So a dead printer costs one
// bounded wait and never holds up the other printers. Everything but the probes lives in
// the database: a restart changes nothing, and of two stations retrying one printer only
// the one that takes its tickets first sends them. Main thread only.
class TEntregaDeTickets {
public:
    // How long one call of EntregarPendentes sends kept tickets before the program goes on.
    static constexpr qint64 FatiaMs = 500;

    // diario (when given): where the deliveries of new tickets are noted, to be recorded in
    // the database later, all at once (TDiarioDeEntregas::Assentar).
    explicit TEntregaDeTickets(TConnection& connection, TDiarioDeEntregas* diario = nullptr)
        : m_connection(connection), m_diario(diario) {}

    // Sends the document to the printer (null when its object could not be created, for the
    // reason printerError), or keeps the reprint for later when the printer is failing or
    // does not take it. The reprint is composed only when it is kept. True when the printer
    // took the ticket now: the caller records it with Entregue.
    bool Entregar(const TTicketAEntregar& ticket, TTextPrinter* printer,
                  const QString& printerError, const QByteArray& documento,
                  const std::function<QByteArray()>& reimpressao);
    // The printer took the order's ticket of record ticketID (0: a ticket without one): the
    // record says so and, when the order owes no other ticket, the order is marked printed,
    // in one transaction (or in the caller's); or, with a journal, the delivery is noted
    // there. Its commit survives the end of the program but
    // does not wait for the disk: should the machine lose it, the ticket goes once more, as a
    // reprint. A caller that knows whether the order still owes other tickets says so
    // (outrosDevidos), and the database is not asked. False when the record could not be
    // written (the failure is logged).
    bool Entregue(qint64 pedidoID, qint64 ticketID,
                  std::optional<bool> outrosDevidos = std::nullopt);
    // Probes the printers that could not be reached, then tries again each printer whose
    // pause is over or that answered, its kept tickets in the order they came, up to its
    // first failure, for at most fatiaMs (or until a stop request). True when due tickets
    // are left for the next call.
    bool EntregarPendentes(qint64 fatiaMs = FatiaMs);
    // True while the order owes a ticket: one recorded as owed, or one kept.
    bool Pendente(qint64 pedidoID);

private:
    struct Guardado;
    struct Pausa;
    // The pause after a printer's n-th failure in a row.
    static qint64 PausaMs(int falhas);
    std::optional<Pausa> pausaDe(qint16 impressoraID);
    void sondar();
    // Takes the printer's due tickets for this station: false when none is due, also when
    // another station has just taken them.
    bool reservar(qint16 impressoraID);
    // True when it stopped for the time or a stop request with tickets left.
    bool entregarImpressora(qint16 impressoraID, const QDeadlineTimer& prazo);
    void liberar(qint16 impressoraID);
    void guardar(const TTicketAEntregar& ticket, const QByteArray& documento, int tentativas,
                 TDateTime proxima, bool sondarImpressora, const QString& erro);
    void falhou(qint16 impressoraID, const QString& nome, int falhas, bool sondarImpressora,
                const QString& erro);
    bool registrar(qint64 pedidoID, qint64 ticketID, qint64 guardadoID,
                   std::optional<bool> outrosDevidos);
    QString aguardando(qint16 impressoraID);

    TConnection& m_connection;
    TDiarioDeEntregas* m_diario;
    // Printers found without kept tickets by this object: their new tickets go straight to
    // them, without asking again, until one of theirs is kept.
    std::set<qint16> m_semPausa;
};

// The cached printer object of a ticket's configuration, shown under the printer's name;
// null, with the reason in erro, when it cannot be created or stands in for a queue that is
// not installed by showing documents on screen.
TTextPrinter* ImpressoraDoTicket(const QString& configuracao, const QString& nome, QString& erro);

// Each import cycle calls it: the kept tickets whose printer is due (or answers again) are
// sent again on the session connection, for a slice of time. True when due tickets are left
// for the next call. What fails is logged; only a database held by another program longer
// than the wait allows is raised (EDatabaseError with the fault Busy), for the cycle to end.
bool EntregarPendentes();

// The kept tickets, oldest first, on the session connection.
std::vector<TImpressaoPendente> ImpressoesPendentes();
