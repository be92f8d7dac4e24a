#pragma once

#include "Lib/LocalWindows.h"
#include "Lib/Messenger.h"
#include "Lib/StationDirectory.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class TConnection;

// Lets events run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int ms);

// A UDP port of the loopback that nothing holds at the moment of asking.
quint16 FreeUdpPort();
// A site key of the test's own.
QByteArray NewSiteKey();

// Registers a computer of the site on the session connection (or the one given): its
// record with that OS computer name, and the port its box "CPQV" listens on. Its id.
qint32 RegisterStation(const QString& computerName, quint16 port,
                       TConnection* connection = nullptr);
// Messages to every station go to these loopback ports.
void SetBroadcastPorts(const QList<quint16>& ports, TConnection* connection = nullptr);

// Another station of the site inside the test: a computer registered under its own name,
// its messenger on box "CPQV" and a window of its own that records what it receives.
class TStationPeer {
public:
    TStationPeer(const QString& computerName, const QByteArray& key, quint16 port);
    ~TStationPeer();

    TLocalWindows windows;
    TStationDirectory directory;
    TMainMessenger messenger;
    QObject window;
    std::vector<TMyMessage> received; // the records its window got
    QStringList lines;                // the lines its messenger raised
    qint32 computerID = 0;
};
