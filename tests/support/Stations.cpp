/*
 * Sets up several stations of one site inside a single test process, all on the loopback. A
 * station is a record in vwComputadores plus its address and port in the configuration;
 * TStationPeer registers one, then gives its messenger the resulting id and collects what arrives.
 * Messages arrive only while events run, so tests wait for them with WaitFor.
 */
#include "tests/support/Stations.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>

#include <openssl/rand.h>

bool WaitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer t;
    t.start();
    QTimer wake;
    // Waiting for events blocks until one comes; this timer brings one every 10 ms, so the
    // condition and the time limit are checked even when nothing else happens.
    wake.start(10);
    while (!condition()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

quint16 FreeUdpPort() {
    QUdpSocket probe;
    // Port 0 lets the system choose. The probe closes on return, so the port is free for the
    // caller but not reserved.
    probe.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::DontShareAddress);
    return probe.localPort();
}

QByteArray NewSiteKey() {
    QByteArray key(32, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), int(key.size()));
    return key;
}

qint32 RegisterStation(const QString& computerName, quint16 port, TConnection* connection) {
    TConnection& c = connection ? *connection : Session();
    // Insert and identity query go as one batch, so the id comes back from the same call. The name
    // fills both the display name and the OS name.
    const qint32 id =
        LookupValue(c,
                    QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, ComputadorNomeSO, "
                                   "Ativo, Status) VALUES (:N, :SO, 1, 0);\nSELECT @@IDENTITY;"),
                    QString(), QString(), QString(), QString(),
                    QVariantList{computerName, computerName})
            .toInt();
    WriteComputerConfig(id, QStringLiteral("MENSAGENS"), QStringLiteral("Endereço"), "127.0.0.1",
                        &c);
    WriteComputerConfig(id, QStringLiteral("MENSAGENS"), QStringLiteral("Porta\\CPQV"), int(port),
                        &c);
    return id;
}

void SetBroadcastPorts(const QList<quint16>& ports, TConnection* connection) {
    QStringList targets;
    for (quint16 p : ports)
        targets << QStringLiteral("127.0.0.1:%1").arg(p);
    WriteComputerConfig(0, QStringLiteral("MENSAGENS"), QStringLiteral("Difusão"),
                        targets.join(QLatin1Char(';')), connection);
}

TStationPeer::TStationPeer(const QString& computerName, const QByteArray& key, quint16 port)
    : messenger(nullptr, computerName) {
    // Uses the session connection, which must be set by now, and comes first because SetSite needs
    // the id. The box name below must match the "Porta\CPQV" key that the port was stored under.
    computerID = RegisterStation(computerName, port);
    messenger.SetBoxName(QStringLiteral("CPQV"));
    messenger.SetSite({key, QString(), computerID, &directory});
    messenger.OnNewLine = [this](TMainMessenger*, const QString&, const QString&,
                                 const QString& line) { lines << line; };
    windows.Register(&window, QStringLiteral("T_fmPRPeer"),
                     [this](TMyMessage& m) { received.push_back(m); });
    windows.SetMainWindow(&window);
}

TStationPeer::~TStationPeer() {
    if (messenger.Active()) messenger.DeActivate();
}
