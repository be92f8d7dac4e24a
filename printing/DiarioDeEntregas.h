#pragma once

#include <QString>
#include <QtGlobal>

class TConnection;

// The tickets this computer's import delivered and has not yet recorded in the database,
// each noted in a file of the computer the moment its printer took it. A note outlives the
// program however it ends (once written it is the system's: only the loss of the machine
// takes it, and then its ticket goes once more, as a reprint), and costs the write of a few
// bytes instead of a commit per ticket. Assentar records the notes in the database, all in
// one transaction, and removes the file: the import does it after each cycle's tickets, and
// at start before the tickets recorded as owed go out again. One file per database and
// computer, in a folder of the user's own; one importer at a time uses it (the importer's
// lock). Main thread only.
class TDiarioDeEntregas {
public:
    // The file of the connection's database for this computer (SessionInfo().ComputerID).
    explicit TDiarioDeEntregas(TConnection& connection);
    ~TDiarioDeEntregas();
    TDiarioDeEntregas(const TDiarioDeEntregas&) = delete;
    TDiarioDeEntregas& operator=(const TDiarioDeEntregas&) = delete;

    // Notes that the printer took the ticket. False when it could not be noted (no folder
    // for the file, or a write that failed): from then on nothing more is noted, and the
    // caller records the delivery in the database itself.
    bool Anotar(qint64 pedidoID, qint64 ticketID);
    // Records the tickets the file holds as delivered (those not recorded yet) and marks
    // printed each of their orders that owes no other ticket, in one transaction, then
    // removes the file. A note the file does not hold whole (the end of a write the
    // machine lost) is passed over. The database's errors are raised, the file kept for the
    // next time.
    void Assentar();
    const QString& Caminho() const { return m_caminho; }

private:
    TConnection& m_connection;
    QString m_pasta; // empty when this user has no folder for it
    QString m_caminho;
    int m_fd = -1;
    bool m_falhou = false;
};
