#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class TConnection;
class TTextPrinter;

// A finished production ticket on its way to its printer.
struct TTicketAEntregar {
    qint64 PedidoID = 0;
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
// sent again later; an order is marked printed once none of its tickets is kept. A failing
// printer is left alone for a pause that grows with its failures (10 s, doubling up to
// 5 min), during which its new tickets are kept behind the older ones without trying it,
// so a dead printer costs one bounded wait per pause and never holds up the other
// printers. Everything lives in the database: a restart changes nothing, and of two
// stations retrying one printer only the one that takes its tickets first sends them. Main
// thread only.
class TEntregaDeTickets {
public:
    explicit TEntregaDeTickets(TConnection& connection) : m_connection(connection) {}

    // Sends the document to the printer (null when its object could not be created, for the
    // reason printerError), or keeps the reprint for later when the printer is failing. The
    // reprint is composed only when it is kept.
    void Entregar(const TTicketAEntregar& ticket, TTextPrinter* printer,
                  const QString& printerError, const QByteArray& documento,
                  const std::function<QByteArray()>& reimpressao);
    // Tries again each printer whose pause is over, its kept tickets in the order they came,
    // up to its first failure.
    void EntregarPendentes();
    // True while a ticket of the order is kept.
    bool Pendente(qint64 pedidoID);

private:
    struct Guardado;
    // The pause after a printer's n-th failure in a row.
    static qint64 PausaMs(int falhas);
    std::optional<TDateTime> proximaTentativa(qint16 impressoraID);
    // Takes the printer's due tickets for this station: false when none is due, also when
    // another station has just taken them.
    bool reservar(qint16 impressoraID);
    void entregarImpressora(qint16 impressoraID);
    void guardar(const TTicketAEntregar& ticket, const QByteArray& documento, int tentativas,
                 TDateTime proxima, const QString& erro);
    void falhou(qint16 impressoraID, const QString& nome, int falhas, const QString& erro);
    void entregue(const Guardado& guardado);
    QString aguardando(qint16 impressoraID);

    TConnection& m_connection;
};

// The cached printer object of a ticket's configuration, shown under the printer's name;
// null, with the reason in erro, when it cannot be created or stands in for a queue that is
// not installed by showing documents on screen.
TTextPrinter* ImpressoraDoTicket(const QString& configuracao, const QString& nome, QString& erro);

// Each import cycle calls it: the kept tickets whose printer is due are sent again on the
// session connection. Never raises: what fails is logged.
void EntregarPendentes();

// The kept tickets, oldest first, on the session connection.
std::vector<TImpressaoPendente> ImpressoesPendentes();
