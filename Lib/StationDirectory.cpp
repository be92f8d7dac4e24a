/*
 * Answers where a station's message box can be reached and whether a station belongs to the site,
 * from a cached list of computers and from settings. The list is loaded on first use; a lookup
 * that misses may load it again through reloadFor, which limits how often the same miss does so.
 * Hosts and ports come from the computer's own setting first, then from fallbacks, so a lookup
 * gives an address even for an unknown name. The cache and the record of misses are shared by the
 * lookups.
 */
#include "Lib/StationDirectory.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Clock.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <algorithm>

namespace {
const QString kSection = QStringLiteral("MENSAGENS");
// Milliseconds that must pass before the same missing computer causes another load.
constexpr qint64 kMissMs = 10000;
constexpr int kMissLimit = 1024;

// "host[:port]"; a port that is not a number leaves the default.
TStationAddress parseAddress(const QString& text, quint16 defaultPort) {
    TStationAddress a;
    a.port = defaultPort;
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // PC1:47010 gives host PC1 and port 47010. The colon must follow at least one character, and
    // the port must lie between 1 and 65535.
    const uint port = colon > 0 ? t.mid(colon + 1).toUInt(&ok) : 0;
    if (ok && port > 0 && port < 65536) {
        a.host = t.left(colon);
        a.port = quint16(port);
    } else {
        a.host = t;
    }
    return a;
}
} // namespace

// Gives 47000 to 47999: a checksum of 12345 leaves 345, so port 47345. Upper case makes the
// spelling irrelevant. Sender and receiver must compute the same number, so the formula cannot
// change on one side alone; two names may share a port.
quint16 DefaultBoxPort(const QString& boxName) {
    const QByteArray name = boxName.toUpper().toLatin1();
    return quint16(47000 + qChecksum(QByteArrayView(name)) % 1000);
}

TStationDirectory::TStationDirectory(TConnection* connection) : m_connection(connection) {}

TConnection& TStationDirectory::connection() const {
    return m_connection ? *m_connection : Session();
}

QStringList SiteComputerNames(TConnection* connection) {
    TOneOffQuery d(connection ? *connection : Session(),
                   QStringLiteral("SELECT DISTINCT ComputadorNomeSO\n"
                                  "FROM vwComputadores\n"
                                  "WHERE ComputadorID > 0"));
    QStringList names;
    if (!d.empty())
        for (d->first(); !d->eof(); d->next()) {
            // Names are compared again here, because trimming can make two distinct rows equal and
            // letter case is ignored.
            const QString name = d->field(0).asString().trimmed();
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) names << name;
        }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

// Replaces the whole list, so computers gone from the view are forgotten. Iterators and pointers
// into m_computers taken earlier are no longer valid.
void TStationDirectory::load() {
    m_loaded = true;
    TOneOffQuery d(connection(),
                   QStringLiteral("SELECT ComputadorID, ComputadorNome, ComputadorNomeSO\n"
                                  "FROM vwComputadores\n"
                                  "WHERE ComputadorID > 0"));
    m_computers.clear();
    if (d.empty()) return;
    for (d->first(); !d->eof(); d->next()) {
        Computer c;
        c.id = d->field(0).asInteger();
        c.name = d->field(1).asString();
        c.osName = d->field(2).asString();
        m_computers.insert(c.id, c);
    }
}

bool TStationDirectory::reloadFor(const QString& missed) {
    const qint64 now = Clock::Now().totalMs();
    const auto last = m_misses.constFind(missed);
    // A miss at 0 loads; the same one at 4000 ms returns false and at 10000 ms loads again.
    // Refused attempts do not extend the wait.
    if (last != m_misses.cend() && now - last.value() < kMissMs) return false;
    // Keeps the record from growing without limit; forgetting it costs at most some earlier
    // reloads.
    if (m_misses.size() >= kMissLimit) m_misses.clear();
    m_misses.insert(missed, now);
    load();
    return true;
}

bool TStationDirectory::IsKnown(qint32 computerID, const QString& computerName) {
    if (!m_loaded) load();
    auto it = m_computers.constFind(computerID);
    // The # keeps numbers apart from the names AddressOf records. A known number with another name
    // is refused without a reload.
    if (it == m_computers.cend() && reloadFor(QLatin1Char('#') + QString::number(computerID)))
        it = m_computers.constFind(computerID);
    return it != m_computers.cend() && it->osName.compare(computerName, Qt::CaseInsensitive) == 0;
}

// Goes through the operating system names first, so another computer's display name cannot take
// precedence. The pointer lasts until the next load().
const TStationDirectory::Computer* TStationDirectory::find(const QString& name) const {
    for (const Computer& c : m_computers)
        if (c.osName.compare(name, Qt::CaseInsensitive) == 0) return &c;
    for (const Computer& c : m_computers)
        if (c.name.compare(name, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

quint16 TStationDirectory::portOf(qint32 computerID, const QString& boxName) {
    const QString key = QStringLiteral("Porta\\") + boxName.toUpper();
    // The computer's own setting wins over that of computer 0, which serves the whole site; a
    // value outside 1 to 65535 counts as not set.
    for (qint32 computer : {computerID, 0}) {
        const uint port = ReadComputerConfig(computer, kSection, key, "", &connection()).toDouble();
        if (port > 0 && port < 65536) return quint16(port);
    }
    return DefaultBoxPort(boxName);
}

TStationAddress TStationDirectory::AddressOf(const QString& computerName, const QString& boxName) {
    if (!m_loaded) load();
    const Computer* c = find(computerName);
    if (!c && reloadFor(computerName.toUpper())) c = find(computerName);
    // An unknown name is used as the host itself, with the site's port.
    if (!c) return {computerName, portOf(0, boxName)};
    TStationAddress a;
    a.host = ReadComputerConfig(c->id, kSection, QStringLiteral("Endereço"), "", &connection())
                 .trimmed();
    if (a.host.isEmpty()) a.host = c->osName.isEmpty() ? c->name : c->osName;
    a.port = portOf(c->id, boxName);
    return a;
}

QList<TStationAddress> TStationDirectory::BroadcastTargets(const QString& boxName) {
    const quint16 port = portOf(0, boxName);
    QList<TStationAddress> targets;
    const QString listed =
        ReadComputerConfig(0, kSection, QStringLiteral("Difusão"), "", &connection());
    for (const QString& entry : listed.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!entry.trimmed().isEmpty()) targets << parseAddress(entry, port);
    // A configured list replaces the search of the network interfaces.
    if (!targets.isEmpty()) return targets;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) ||
            !(i.flags() & QNetworkInterface::CanBroadcast))
            continue;
        // IPv6 has no broadcast, so only IPv4 entries count. The list is empty when no interface
        // qualifies.
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol && !e.broadcast().isNull())
                targets << TStationAddress{e.broadcast().toString(), port};
    }
    return targets;
}
