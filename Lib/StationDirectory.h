#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class TConnection;

// The OS computer names of the site's registered computers (those a station message can be
// addressed to), sorted without regard to case, each once.
QStringList SiteComputerNames(TConnection* connection = nullptr);

// Where a station is reached: a host (an address, or a name for the host's resolver) and
// the UDP port of a box.
struct TStationAddress {
    QString host;
    quint16 port = 0;
};

// The port of a box name when the settings give none: 47000 plus the CRC-16 (ISO 3309) of
// the name in upper case, modulo 1000 ("CPQV" listens on 47531).
quint16 DefaultBoxPort(const QString& boxName);

// The stations of the site as its database knows them: the computers registered in
// vwComputadores (the only senders a messenger listens to) and the settings that say where
// each one listens, in section "MENSAGENS":
//   "Endereço" (a computer's own): its address or host name; its OS computer name when
//     empty;
//   "Porta\" + box name (a computer's own, else the general one of computer 0): the port
//     of that box; DefaultBoxPort when neither is set;
//   "Difusão" (general): where a message to every station goes, "host[:port]" entries
//     separated by ";"; when empty, the broadcast address of each network interface.
// What is read is kept. A sender or a name not found reads the database again (a station
// registered since), unless that same one was missed in the last ten seconds.
class TStationDirectory {
public:
    explicit TStationDirectory(TConnection* connection = nullptr); // null: the session's

    // The computer record exists and its OS computer name is that one (in any case).
    bool IsKnown(qint32 computerID, const QString& computerName);
    // Where the station of a computer (by its OS computer name or its profile name) listens
    // for the box; an unregistered name is taken as a host name.
    TStationAddress AddressOf(const QString& computerName, const QString& boxName);
    QList<TStationAddress> BroadcastTargets(const QString& boxName);

private:
    struct Computer {
        qint32 id = 0;
        QString name;   // ComputadorNome
        QString osName; // ComputadorNomeSO
    };
    TConnection& connection() const;
    void load();
    // Reads the database again for a sender or name not found, when it may.
    bool reloadFor(const QString& missed);
    const Computer* find(const QString& name) const;
    quint16 portOf(qint32 computerID, const QString& boxName);

    TConnection* m_connection;
    QHash<qint32, Computer> m_computers;
    QHash<QString, qint64> m_misses; // sender or name -> when it was last missed
    bool m_loaded = false;
};
