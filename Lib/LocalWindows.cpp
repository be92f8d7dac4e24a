/*
 * Carries small fixed-size messages to registered window objects in this process and to other
 * programs of the same user. OpenChannel binds a datagram socket in a private folder, where each
 * open channel has its own socket file; sendToPrograms walks that folder and receive handles what
 * arrives. BroadcastToWindows serves local windows first and other programs second, while received
 * messages go to deliver alone and so are not sent on again. StationBroadcast also hands the
 * message, as a text line, to the messenger if there is one.
 */
#include "Lib/LocalWindows.h"

#include "Lib/Db/Text.h"
#include "Lib/Messenger.h"
#include "Lib/SiteKey.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'L', 'B'};
constexpr int kMaxPrefix = 63;

// Reads errno, so it must run before another system call can change it; OpenChannel calls it ahead
// of close for this reason.
QString errorText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder only this user may enter: made when missing, refused when it is someone else's,
// a link, or open to others.
bool privateFolder(const QString& path, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("a pasta %1 não pode ser criada: %2").arg(path, errorText());
        return false;
    }
    struct stat st {};
    // lstat does not follow a link, so a link to a folder fails the directory test. The mask
    // covers group and others: mode 0750 leaves 050 and is refused, 0700 leaves 0.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        if (error)
            *error = QStringLiteral("a pasta %1 deve pertencer a este usuário e só ele pode "
                                    "entrar nela (chmod 700).")
                         .arg(path);
        return false;
    }
    return true;
}

QString runtimeFolder(QString* error) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // No error is passed here because an unsuitable runtime folder just leads to the fallback. An
    // empty result means that the fallback failed too.
    if (!runtime.isEmpty() && privateFolder(runtime, nullptr)) return runtime;
    const QString fallback = QStringLiteral("/tmp/quirel-%1").arg(::geteuid());
    return privateFolder(fallback, error) ? fallback : QString();
}

bool socketAddress(const QString& path, sockaddr_un& address) {
    const QByteArray name = QFile::encodeName(path);
    // The comparison leaves room for the ending zero, which the memset supplies: a sun_path of 108
    // bytes takes names of up to 107.
    if (name.size() >= int(sizeof(address.sun_path))) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

bool startsWithPrefix(const QString& className, const QString& prefix) {
    return className.startsWith(prefix.isEmpty() ? WindowClassPrefix : prefix, Qt::CaseInsensitive);
}

} // namespace

// ---- The record ---------------------------------------------------------------------------

QString TMyMessage::text() const {
    int n = 0;
    while (n < 255 && sParam[n] != 0)
        ++n;
    return QString(reinterpret_cast<const QChar*>(sParam), n);
}

// Keeps at most 255 UTF-16 units, so a text of 300 loses its last 45 and a zero still follows.
// Clearing the whole array first matters because the record is sent as raw bytes.
void TMyMessage::setText(const QString& text) {
    const int n = int(std::min<qsizetype>(text.size(), 255));
    std::memset(sParam, 0, sizeof(sParam));
    std::memcpy(sParam, text.utf16(), size_t(n) * sizeof(char16_t));
}

bool IsSuiteMessage(qint32 message) {
    return message == NewMailMessage;
}

// ---- The broadcast line --------------------------------------------------------------------

QString BroadcastLine(const QString& computer, const QString& classPrefix, qint32 message,
                      quint32 iParam, const QString& sParam) {
    QString line =
        QStringLiteral("BROADCAST=Computer=") + computer + QStringLiteral(";System=1;ClassName=") +
        (classPrefix.isEmpty() ? WindowClassPrefix : classPrefix) + QStringLiteral(";Message=") +
        QString::number(message) + QStringLiteral(";iParam=") + QString::number(iParam);
    if (!sParam.isEmpty()) {
        QString text = sParam;
        // The value is wrapped in quotes, so a quote inside it would end it early.
        text.remove(QLatin1Char('"'));
        line += QStringLiteral(";sParam=\"") + text + QLatin1Char('"');
    }
    return line;
}

std::optional<TBroadcastLine> ParseBroadcastLine(const QString& line) {
    const int equals = line.indexOf(QLatin1Char('='));
    // compare returns 0 for equal names, so a nonzero result here means another kind of line.
    if (equals < 0 || line.left(equals).compare(QLatin1String("BROADCAST"), Qt::CaseInsensitive))
        return std::nullopt;
    const QString pairs = line.mid(equals + 1);
    TBroadcastLine b;
    b.computer = GetParam(pairs, QStringLiteral("Computer"));
    b.className = GetParam(pairs, QStringLiteral("ClassName"), WindowClassPrefix);
    b.message = GetParam(pairs, QStringLiteral("Message")).toInt();
    b.iParam = GetParam(pairs, QStringLiteral("iParam")).toUInt();
    b.sParam = GetParam(pairs, QStringLiteral("sParam"));
    return b;
}

// ---- The local delivery ----------------------------------------------------------------------

TLocalWindows::TLocalWindows(QObject* parent) : QObject(parent) {}

TLocalWindows::~TLocalWindows() {
    CloseChannel();
}

bool TLocalWindows::OpenChannel(const QByteArray& siteKey, const QString& computerName,
                                QString* error) {
    // An earlier channel is closed first, so after a failed call no channel is open.
    CloseChannel();
    const QString runtime = runtimeFolder(error);
    if (runtime.isEmpty()) return false;
    const QString programs = runtime + QStringLiteral("/quirel-programas");
    // The folder name depends on the site key and the computer name in upper case, so programs
    // meet only when both agree; the case of the computer name does not matter.
    const QString folder =
        programs + QLatin1Char('/') +
        SiteKey::Tag(siteKey, QStringLiteral("programas:") + computerName.toUpper());
    // The order matters: mkdir makes one level, so the parent has to exist before the inner
    // folder.
    if (!privateFolder(programs, error) || !privateFolder(folder, error)) return false;

    static int serial = 0;
    // The serial number keeps channels of one process apart: process 4711 uses 4711-1, then 4711-2
    // after reopening.
    const QString path = folder + QStringLiteral("/%1-%2").arg(::getpid()).arg(++serial);
    sockaddr_un address;
    if (!socketAddress(path, address)) {
        if (error)
            *error = QStringLiteral("o caminho %1 é longo demais para um soquete.").arg(path);
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error) *error = errorText();
        return false;
    }
    ::unlink(address.sun_path);
    // bind fails when the path already exists, which is why a leftover file is unlinked just
    // before.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (error) *error = errorText();
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_folder = folder;
    m_socketPath = path;
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { receive(); });
    return true;
}

void TLocalWindows::CloseChannel() {
    if (m_fd < 0) return;
    // The notifier goes before the descriptor is closed, so it does not watch a closed or reused
    // number.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_fd);
    m_fd = -1;
    QFile::remove(m_socketPath);
    m_socketPath.clear();
    m_folder.clear();
}

void TLocalWindows::Register(QObject* window, const QString& className, Handler handler) {
    // A window has one registration at most: registering it again replaces its class name and
    // handler.
    Unregister(window);
    m_windows.append({window, className, std::move(handler)});
    connect(window, &QObject::destroyed, this, [this, window] { Unregister(window); });
}

void TLocalWindows::Unregister(QObject* window) {
    // Entries whose object already reads as null are dropped as well.
    m_windows.removeIf([window](const Window& w) { return w.object == window || !w.object; });
}

int TLocalWindows::deliver(TMyMessage& message, const QString& classPrefix,
                           const QObject* skipped) {
    // A receiver may open or close windows: the list is walked as it was.
    const QList<Window> windows = m_windows;
    int count = 0;
    for (const Window& w : windows) {
        if (!w.object || w.object == skipped || !startsWithPrefix(w.className, classPrefix))
            continue;
        w.handler(message);
        ++count;
        // Handlers share one record, so a handler that clears iContinue stops the walk. The window
        // that stopped it is included in the count.
        if (!message.iContinue) break;
    }
    return count;
}

int TLocalWindows::BroadcastToWindows(QObject* window, qint32 message, quint32 iParam,
                                      bool includeSelf, const QString& classPrefix, quint32 pData,
                                      const QString& sParam) {
    TMyMessage record;
    record.iMessage = message;
    record.iSystem = 1;
    record.iParam = iParam;
    record.setText(sParam);
    record.pData = pData;
    record.iContinue = 1;
    // Without a window the main one counts as the caller, and it is skipped unless includeSelf is
    // set.
    const QObject* caller = window ? window : m_main.data();
    const int count = deliver(record, classPrefix, includeSelf ? nullptr : caller);
    // A local window that stops the message also keeps it from the other programs.
    if (!record.iContinue) return count;
    return count + sendToPrograms(record, classPrefix);
}

int TLocalWindows::sendToPrograms(const TMyMessage& message, const QString& classPrefix) {
    if (m_fd < 0) return 0;
    // The cut matches the limit in receive, which drops longer prefixes. The datagram holds 4
    // marker bytes, 1 length byte, 2 bytes per prefix character and the raw record, so sender and
    // receiver must share the layout of TMyMessage.
    const QString prefix =
        (classPrefix.isEmpty() ? WindowClassPrefix : classPrefix).left(kMaxPrefix);
    QByteArray datagram(kMagic, 4);
    datagram.append(char(prefix.size()));
    datagram.append(reinterpret_cast<const char*>(prefix.utf16()), prefix.size() * 2);
    datagram.append(reinterpret_cast<const char*>(&message), sizeof(TMyMessage));
    int reached = 0;
    const QDir folder(m_folder);
    // Sockets are not regular files, and Qt lists them under QDir::System.
    for (const QString& entry : folder.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
        const QString path = folder.filePath(entry);
        if (path == m_socketPath) continue;
        sockaddr_un address;
        if (!socketAddress(path, address)) continue;
        const ssize_t sent =
            ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), MSG_DONTWAIT,
                     reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // Counts programs whose socket took the datagram, not windows, so BroadcastToWindows
        // returns local windows plus programs. Other failures, such as a full queue, leave the
        // socket file in place.
        if (sent == datagram.size())
            ++reached;
        else if (sent < 0 && (errno == ECONNREFUSED || errno == ENOENT))
            ::unlink(address.sun_path); // the program of that socket has ended
    }
    return reached;
}

void TLocalWindows::receive() {
    char buffer[1024];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof(buffer), MSG_DONTWAIT);
        // Drains the queue: recv reports an error once nothing is waiting, and the notifier calls
        // again for later datagrams.
        if (n < 0) return;
        if (n < 5 || std::memcmp(buffer, kMagic, 4) != 0) continue;
        const int prefixSize = quint8(buffer[4]);
        // The length must match exactly: a prefix of 3 characters needs 5 + 6 bytes plus the
        // record. This check comes before the prefix and record are copied from the buffer.
        if (prefixSize > kMaxPrefix || n != 5 + 2 * prefixSize + qsizetype(sizeof(TMyMessage)))
            continue;
        const QString prefix(reinterpret_cast<const QChar*>(buffer + 5), prefixSize);
        TMyMessage record;
        std::memcpy(&record, buffer + 5 + 2 * prefixSize, sizeof(TMyMessage));
        record.sParam[255] = 0;
        record.iContinue = 1;
        deliver(record, prefix, nullptr);
        // A handler may have closed the channel, and then there is no descriptor left to read.
        if (m_fd < 0) return;
    }
}

TLocalWindows& LocalWindows() {
    static TLocalWindows windows;
    return windows;
}

int StationBroadcast(TLocalWindows& windows, TMainMessenger* messenger, QObject* window,
                     qint32 message, quint32 iParam, const QString& classPrefix, quint32 pData,
                     const QString& sParam) {
    const int count =
        windows.BroadcastToWindows(window, message, iParam, false, classPrefix, pData, sParam);
    // The messenger gets the line even when a local window stopped the message. pData is not part
    // of the line, so it does not travel this way.
    if (messenger)
        messenger->Broadcast(
            BroadcastLine(messenger->Computer(), classPrefix, message, iParam, sParam));
    return count;
}

int StationBroadcast(QObject* window, qint32 message, quint32 iParam, const QString& classPrefix,
                     quint32 pData, const QString& sParam) {
    return StationBroadcast(LocalWindows(), ProgramMessenger(), window, message, iParam,
                            classPrefix, pData, sParam);
}
