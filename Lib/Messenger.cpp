/*
 * Exchanges short text messages between computers as sealed UDP datagrams, one datagram per
 * message. On the way out, the public send methods all pass through send, which builds and seals
 * the text, and then through sendDatagram and writeDatagram. On the way in, readDatagrams hands
 * each datagram to handle, which checks it step by step and only then fills the public message
 * fields and raises a callback. Commands go to handleCommand instead, which keeps UserList.
 * SetSite has to come before Activate, since an empty key stops both activation and sending.
 */
#include "Lib/Messenger.h"

#include "Lib/ApplicationErrors.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/FormRules.h"
#include "Lib/LocalWindows.h"
#include "Lib/StationDirectory.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Formatos.h"
#include "platform/UserInterface.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QSysInfo>
#include <QUdpSocket>

namespace {

// These words travel inside the messages and are compared exactly on arrival, so changing one cuts
// off every station that still uses the old word.
const QString kLine = QStringLiteral("LINE_MSG");
const QString kMemo = QStringLiteral("MEMO_MSG");
const QString kCommand = QStringLiteral("COMMAND_MSG");
const QString kEnd = QStringLiteral("END_MESSAGE");
const QString kOnlineNotify = QStringLiteral("ONLINE_NOTIFY");
const QString kOnlineResponse = QStringLiteral("ONLINE_RESPONSE");
const QString kOfflineNotify = QStringLiteral("OFFLINE_NOTIFY");
const QString kCannotOpenRemote = QStringLiteral("Could not Open a Remote Mail Slot");

// The datagrams read per notification: a flood at the port leaves room for the rest of
// the program between two batches.
constexpr int kBatch = 64;
// Field lengths a station of the suite never exceeds.
constexpr int kMaxTypeLength = 16;
constexpr int kMaxTimeLength = 40;
// The limits count QString characters, not the bytes of the datagram.
constexpr int kMaxNameLength = 63;
constexpr int kMaxTextParam = 255;

// A QPointer turns null by itself when the messenger is destroyed, so ProgramMessenger then
// returns null instead of a dangling pointer.
QPointer<TMainMessenger> g_programMessenger;

// An IPv4 address that arrives mapped into IPv6 is written in its plain IPv4 form, so one computer
// has one spelling in the drop records.
QString hostText(const QHostAddress& address) {
    bool ok = false;
    const quint32 v4 = address.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString() : address.toString();
}

} // namespace

void RegisterProgramMessenger(TMainMessenger* messenger) {
    g_programMessenger = messenger;
}

TMainMessenger* ProgramMessenger() {
    return g_programMessenger.data();
}

TMainMessenger::TMainMessenger(QObject* parent, const QString& computer)
    : QObject(parent), m_drops([](const QString& line) { UserInterface::Log(line); }) {
    const TSessionInfo& info = SessionInfo();
    // The name is chosen in this order: the argument, the session's computer name, the host's
    // name. Only the last is cut to 15 characters.
    FComputer = !computer.isEmpty()              ? computer
                : !info.OSComputerName.isEmpty() ? info.OSComputerName
                                                 : QSysInfo::machineHostName().left(15);
    FUser = info.OSUserName.isEmpty() ? qEnvironmentVariable("USER") : info.OSUserName;
    m_timer.setInterval(FInterval);
    // OnTimer is looked up at each tick, so the owner may set, replace or clear it while the timer
    // runs.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (OnTimer) RunGuarded([this] { OnTimer(this); });
    });
}

TMainMessenger::~TMainMessenger() {
    if (ActiveFlag) DeActivate();
}

void TMainMessenger::SetSite(TSite site) {
    m_site = std::move(site);
}

// The old box is left before the name changes, because the offline notice is sealed and addressed
// with FBoxName. If the new box cannot be opened, the messenger stays inactive under the new name.
void TMainMessenger::SetBoxName(const QString& name) {
    if (name == FBoxName) return;
    const bool wasActive = ActiveFlag;
    if (wasActive) DeActivate();
    FBoxName = name;
    if (wasActive) Activate();
}

void TMainMessenger::SetInterval(quint16 milliseconds) {
    FInterval = milliseconds;
    m_timer.setInterval(milliseconds);
}

quint16 TMainMessenger::LocalPort() const {
    return m_socket ? m_socket->localPort() : 0;
}

void TMainMessenger::error(const QString& message) {
    if (OnError) RunGuarded([&] { OnError(this, message); });
}

// ---- Activation ----------------------------------------------------------------------------

void TMainMessenger::Activate() {
    if (ActiveFlag)
        return error(QStringLiteral("You tried to Activate an active TMessenger component"));
    if (m_site.key.isEmpty()) return error(QStringLiteral("desligadas, ") + m_site.keyProblem);
    // The default port of the box serves only when there is no directory; otherwise this
    // computer's own directory entry decides where it listens.
    quint16 port = DefaultBoxPort(FBoxName);
    try {
        if (m_site.directory) port = m_site.directory->AddressOf(FComputer, FBoxName).port;
    } catch (const EError& e) {
        return error(QStringLiteral("Could not Create Mail Slot") + QStringLiteral(": ") +
                     e.message());
    }
    auto* socket = new QUdpSocket(this);
    // One program per computer holds a box, as one mailslot name per computer.
    if (!socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::DontShareAddress)) {
        // The reason is copied before the socket that holds it is deleted.
        const QString reason = socket->errorString();
        delete socket;
        return error(QStringLiteral("Could not Create Mail Slot") +
                     QStringLiteral(" (porta UDP %1: %2)").arg(port).arg(reason));
    }
    // The socket is stored before the online notice is sent, so that writeDatagram sends the
    // notice from the bound port. The notice's result is not checked: the messenger becomes active
    // even if the notice could not be sent.
    m_socket = socket;
    connect(m_socket, &QUdpSocket::readyRead, this, [this] { readDatagrams(); });
    m_timer.start();
    send(QStringLiteral("*"), kCommand, {kOnlineNotify});
    ActiveFlag = true;
}

void TMainMessenger::DeActivate() {
    if (!ActiveFlag)
        return error(QStringLiteral("Cannot Deactivate an Inactive TMessenger Component"));
    m_timer.stop();
    // The box is closed first, so the offline notice below leaves through m_sender. Clearing the
    // pointer is essential, as writeDatagram and readDatagrams both test it.
    delete m_socket;
    m_socket = nullptr;
    send(QStringLiteral("*"), kCommand, {kOfflineNotify});
    ActiveFlag = false;
}

// ---- Sending --------------------------------------------------------------------------------

bool TMainMessenger::SendLine(const QString& recipient, const QString& text) {
    // For send, "*" means every computer. It is refused here without raising OnError, which leaves
    // Broadcast as the public way to reach them all.
    if (recipient == QLatin1String("*")) return false;
    return send(recipient, kLine, {text});
}

bool TMainMessenger::SendMemo(const QString& recipient, const QStringList& lines) {
    if (recipient == QLatin1String("*")) return false;
    return send(recipient, kMemo, QStringList{QStringLiteral("BEGIN_MEMO")} + lines);
}

bool TMainMessenger::Broadcast(const QString& text) {
    return send(QStringLiteral("*"), kLine, {text});
}

// Returns true once the datagram has been passed on, which does not prove delivery. A failed name
// lookup or socket write is reported later or separately through OnError, without changing the
// result.
bool TMainMessenger::send(const QString& recipient, const QString& type, const QStringList& body) {
    if (m_site.key.isEmpty()) {
        error(QStringLiteral("desligadas, ") + m_site.keyProblem);
        return false;
    }
    // Broadcast("oi") gives five lines: LINE_MSG, the time, this computer's name, oi and
    // END_MESSAGE.
    QStringList lines{type, FormatDateTime(QStringLiteral("hh:nn:ss"), Clock::Now()), FComputer};
    lines << body << kEnd;
    StationEnvelope::TContents contents;
    contents.senderID = m_site.computerID;
    // The time and the nonce are what the receiver's replay guard judges, so they are taken anew
    // for each message. A broadcast is sealed once, and all its targets get the same bytes.
    contents.sentAtMs = StationEnvelope::NowMs();
    contents.nonce = StationEnvelope::NewNonce();
    contents.text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // The limit applies to the whole sealed datagram, not to the text alone, so a text somewhat
    // below it can still be refused.
    const int size = StationEnvelope::DatagramSize(contents.text);
    if (size > StationEnvelope::MaxDatagramSize) {
        error(PluralText(QStringLiteral("Desculpe, a mensagem não foi enviada: com %c byte*s, "
                                        "ela não cabe num datagrama de 1.400 bytes."),
                         size));
        return false;
    }
    // The box name goes into sealing here and into opening in handle, so both ends must use the
    // same one.
    const QByteArray datagram = StationEnvelope::Seal(m_site.key, FBoxName, contents);
    if (datagram.isEmpty()) {
        error(kCannotOpenRemote);
        return false;
    }
    try {
        if (recipient == QLatin1String("*")) {
            // Without a directory the list is empty and a broadcast goes to nobody.
            const QList<TStationAddress> targets =
                m_site.directory ? m_site.directory->BroadcastTargets(FBoxName)
                                 : QList<TStationAddress>{};
            for (const TStationAddress& target : targets)
                sendDatagram(datagram, target.host, target.port);
        } else {
            // Without a directory the recipient's name itself serves as the host name, with the
            // default port of the box.
            const TStationAddress target =
                m_site.directory ? m_site.directory->AddressOf(recipient, FBoxName)
                                 : TStationAddress{recipient, DefaultBoxPort(FBoxName)};
            sendDatagram(datagram, target.host, target.port);
        }
    } catch (const EError& e) {
        error(kCannotOpenRemote + QStringLiteral(": ") + e.message());
        return false;
    }
    return true;
}

void TMainMessenger::sendDatagram(const QByteArray& datagram, const QString& host, quint16 port) {
    // The address is null when the text is not a numeric address; it is then taken as a name to
    // look up.
    const QHostAddress address(host);
    if (!address.isNull()) return writeDatagram(datagram, address, port);
    // A name goes through the host's resolver without holding the event loop.
    QHostInfo::lookupHost(host, this, [this, datagram, host, port](const QHostInfo& info) {
        // The first IPv4 address gets the datagram and ends the function, since stations listen on
        // IPv4 only. The error below is reached when the lookup failed or gave no such address.
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return writeDatagram(datagram, a, port);
        error(kCannotOpenRemote + QStringLiteral(" (") + host + QStringLiteral(")"));
    });
}

void TMainMessenger::writeDatagram(const QByteArray& datagram, const QHostAddress& address,
                                   quint16 port) {
    // While active, the bound socket also sends. Otherwise a second, unbound socket is created on
    // first need and kept for later; as a child of the messenger it is deleted with it.
    QUdpSocket* socket = m_socket;
    if (!socket) {
        if (!m_sender) m_sender = new QUdpSocket(this);
        socket = m_sender;
    }
    // A failed write returns -1, which differs from the size like a partial one would.
    if (socket->writeDatagram(datagram, address, port) != datagram.size())
        error(kCannotOpenRemote + QStringLiteral(" (%1:%2: %3)")
                                      .arg(address.toString())
                                      .arg(port)
                                      .arg(socket->errorString()));
}

// ---- Receiving ------------------------------------------------------------------------------

void TMainMessenger::readDatagrams() {
    // m_socket is tested on each turn because a callback raised by handle may deactivate the
    // messenger and clear it.
    for (int i = 0; i < kBatch && m_socket && m_socket->hasPendingDatagrams(); ++i) {
        const qint64 size = m_socket->pendingDatagramSize();
        QHostAddress from;
        if (size > StationEnvelope::MaxDatagramSize) {
            // Reading into no buffer discards the datagram but still tells who sent it. Without
            // this read it would stay at the head of the queue and hold up those behind it.
            m_socket->readDatagram(nullptr, 0, &from);
            m_drops.Drop(TDropReason::Oversized, hostText(from),
                         QStringLiteral("%1 bytes").arg(size), StationEnvelope::NowMs());
            continue;
        }
        // The pending size can be -1 on failure, which must not become the length of the buffer.
        QByteArray datagram(qMax<qint64>(size, 0), '\0');
        const qint64 read = m_socket->readDatagram(datagram.data(), datagram.size(), &from);
        if (read < 0) continue;
        datagram.truncate(read);
        handle(datagram, hostText(from));
    }
}

void TMainMessenger::handle(const QByteArray& datagram, const QString& from) {
    const qint64 now = StationEnvelope::NowMs();
    StationEnvelope::TContents c;
    // The envelope is opened before anything else, because the contents in c may be used only
    // after TFault::None.
    switch (StationEnvelope::Open(m_site.key, FBoxName, datagram, c)) {
    case StationEnvelope::TFault::None:
        break;
    case StationEnvelope::TFault::Malformed:
        return m_drops.Drop(TDropReason::Malformed, from, QString(), now);
    case StationEnvelope::TFault::Oversized:
        return m_drops.Drop(TDropReason::Oversized, from, QString(), now);
    case StationEnvelope::TFault::BadMac:
        return m_drops.Drop(TDropReason::BadMac, from, QString(), now);
    }
    switch (m_replay.Check(c, now)) {
    case TReplayGuard::TVerdict::Fresh:
        break;
    case TReplayGuard::TVerdict::Stale:
        // The difference is negative for a message from the past: one sent 90,000 ms ago is logged
        // as -90 s. A positive number means that the sender's clock is ahead.
        return m_drops.Drop(TDropReason::Stale, from,
                            QStringLiteral("diferença de %1 s").arg((c.sentAtMs - now) / 1000),
                            now);
    case TReplayGuard::TVerdict::Replayed:
        return m_drops.Drop(TDropReason::Replayed, from, QString(), now);
    }

    QStringList lines = c.text.split(QStringLiteral("\r\n"));
    // The closing CR LF leaves an empty piece after the split: five lines give six pieces, and the
    // last is removed.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    // The four references below need four lines. A shorter text is ignored without being counted
    // as a drop.
    if (lines.size() < 4) return;
    const QString &type = lines[0], &time = lines[1], &sender = lines[2], &text = lines[3];
    if (type.size() > kMaxTypeLength || time.size() > kMaxTimeLength ||
        sender.size() > kMaxNameLength)
        return m_drops.Drop(TDropReason::Oversized, from, QStringLiteral("campo do cabeçalho"),
                            now);
    // Both the number from the envelope and the name from the text are put to the directory.
    // Without a directory known stays false, so such a messenger can send but accepts nothing.
    bool known = false;
    try {
        known = m_site.directory && m_site.directory->IsKnown(c.senderID, sender);
    } catch (const EError&) {
        // Without the database no sender can be told apart from a stranger.
    }
    if (!known)
        return m_drops.Drop(TDropReason::UnknownSender, from,
                            QStringLiteral("computador %1, \"%2\"").arg(c.senderID).arg(sender),
                            now);
    if (type == kLine) {
        // Only a text that parses as a station broadcast undergoes these checks; any other line
        // goes on to OnNewLine as plain text.
        if (const auto b = ParseBroadcastLine(text)) {
            if (b->computer.size() > kMaxNameLength || b->className.size() > kMaxNameLength ||
                b->sParam.size() > kMaxTextParam)
                return m_drops.Drop(TDropReason::Oversized, from,
                                    QStringLiteral("campo da difusão"), now);
            if (!IsSuiteMessage(b->message) ||
                !b->className.startsWith(WindowClassPrefix, Qt::CaseInsensitive))
                return m_drops.Drop(
                    TDropReason::UnknownMessage, from,
                    QStringLiteral("mensagem %1, classe \"%2\"").arg(b->message).arg(b->className),
                    now);
        }
    }

    // The fields change only after the last check, so a dropped message leaves those of the
    // previous one in place.
    MsgType = type;
    MsgTime = time;
    MsgSender = sender;
    MsgText = text;
    MemoLines.clear();
    // The four header lines and the last line are cut off by position. A memo of two lines arrives
    // as seven, and mid(4, 2) returns the two; with five lines or fewer MemoLines stays empty.
    if (lines.size() > 5) MemoLines = lines.mid(4, lines.size() - 5);
    if (type == kCommand) {
        handleCommand(sender, text);
    } else if (type == kLine) {
        if (OnNewLine) RunGuarded([&] { OnNewLine(this, sender, time, text); });
    } else if (type == kMemo) {
        if (OnNewMemo) RunGuarded([&] { OnNewMemo(this, sender, time, MemoLines); });
    }
}

void TMainMessenger::handleCommand(const QString& sender, const QString& command) {
    // A broadcast may come back to its sender; ignoring it keeps this computer from listing or
    // answering itself.
    if (sender == FComputer) return;
    if (command == kOnlineNotify) {
        if (!UserList.contains(sender)) {
            UserList << sender;
            if (OnUserListChange) RunGuarded([this] { OnUserListChange(this, UserList); });
        }
        // The answer goes out even to a computer already listed, because one whose program was
        // restarted begins with an empty list. A response is not answered in turn, so the exchange
        // ends there.
        send(sender, kCommand, {kOnlineResponse});
    } else if (command == kOnlineResponse) {
        if (!UserList.contains(sender)) UserList << sender;
    } else if (command == kOfflineNotify) {
        // Both additions above test for the name first, so removing one entry is enough.
        const qsizetype at = UserList.lastIndexOf(sender);
        if (at >= 0) UserList.removeAt(at);
        if (OnUserListChange) RunGuarded([this] { OnUserListChange(this, UserList); });
    }
}
