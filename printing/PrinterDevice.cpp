/*
 * Delivers a finished document to a network printer or a device path, and probes whether either
 * can be reached. Descriptors are opened non-blocking, and the sending functions do their waiting
 * in waitFor, which heeds both a deadline and the stop request. A Result separates a device that
 * could not be reached from one that failed after it was opened, and from an interruption. A
 * socket delivery counts as done only when the printer closes its side with nothing left
 * unacknowledged; a file delivery, when the system has accepted the bytes. A Probe starts its
 * attempt when made and is asked for the outcome through state().
 */
#include "printing/PrinterDevice.h"

#include "platform/StopRequest.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace PrinterDevice {
namespace {

// The longest a wait goes without looking at the stop request.
constexpr int SliceMs = 50;

// unavailable is true when the connection or the open failed, so no byte of the document left;
// false means that part of it may have reached the device.
Result failure(bool unavailable, const QString& error) {
    return {false, unavailable, false, error};
}

Result interrupted(const QString& device) {
    return {false, false, true,
            QStringLiteral("A impressão em %1 foi interrompida: o programa está sendo encerrado.")
                .arg(device)};
}

qint64 nowMs() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is changed, so the age of a probe stays
    // right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString socketReason(int error) {
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("conexão recusada");
    case ETIMEDOUT:
        return QStringLiteral("sem resposta");
    case ECONNRESET:
    case EPIPE:
        return QStringLiteral("a impressora encerrou a conexão");
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
        return QStringLiteral("falha na rede");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString fileReason(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("não existe");
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não está pronto");
    case EBUSY:
        return QStringLiteral("o dispositivo está ocupado");
    // WriteToFile sets this code itself when its deadline passes, hence a text about time.
    case EAGAIN:
        return QStringLiteral("o dispositivo não recebeu os dados a tempo");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Owns one descriptor and closes it on the way out; -1 stands for none. release gives it up
// without closing, which is how a connected candidate outlives its turn in the loop of
// SendToSocket.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

enum class Wait { Ready, TimedOut, Stopped };

// Waits in slices for the events on fd, until the deadline or a stop request.
Wait waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        if (StopRequest::Raised()) return Wait::Stopped;
        const qint64 left = deadline.remainingTime();
        if (left <= 0) return Wait::TimedOut;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(qMin<qint64>(left, SliceMs)));
        if (n > 0) return Wait::Ready;
        if (n < 0 && errno != EINTR) return Wait::Ready; // the next call says what is wrong
    }
}

// Reading SO_ERROR also clears it, so the value has to be used from this one call.
int pendingError(int fd) {
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
}

// Bytes the connection has sent and the printer has not acknowledged yet (or not sent).
int unacknowledged(int fd) {
    int n = 0;
    // If the count cannot be had, 0 is returned and the bytes written are taken as received.
    return ::ioctl(fd, SIOCOUTQ, &n) == 0 ? n : 0;
}

struct Addresses {
    addrinfo* list = nullptr;
    int error = 0;
    // Owns the list that getaddrinfo allocates, for IPv4 and IPv6 alike. The lookup blocks until
    // the resolver answers; the caller sees a failure in error and has to test it before using
    // list.
    Addresses(const QString& host, quint16 port) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV;
        error = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(),
                              &hints, &list);
    }
    ~Addresses() {
        if (list) ::freeaddrinfo(list);
    }
    Addresses(const Addresses&) = delete;
    Addresses& operator=(const Addresses&) = delete;
};

int openSocket(const addrinfo& a) {
    // Non-blocking, so that connect, send and recv return at once and the waiting stays in
    // waitFor; close-on-exec keeps the socket out of child processes.
    return ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
}

// Keeps a pipe whose reader went away from ending the program: the write fails with EPIPE
// instead, and the signal it raised is taken back before the mask is restored.
class PipeSignalBlock {
public:
    PipeSignalBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~PipeSignalBlock() {
        // A zero timeout takes only a signal that is already pending; without it the destructor
        // would hang whenever no SIGPIPE was raised.
        const timespec none{0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
};

int openFile(const QString& path) {
    // Non-blocking also matters for the open itself: a named pipe without a reader fails at once
    // with ENXIO instead of holding the program.
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    // A missing device must be reported as missing; creating it would leave a plain file under
    // /dev/ that swallows the documents. Elsewhere the path may be an ordinary file, made on first
    // use.
    if (!path.startsWith(QLatin1String("/dev/"))) flags |= O_CREAT;
    return ::open(QFile::encodeName(path).constData(), flags, 0644);
}

} // namespace

Result SendToSocket(const QString& host, quint16 port, const QByteArray& data, int timeoutMs) {
    const QString address = QStringLiteral("%1:%2").arg(host).arg(port);
    // This one deadline spans lookup, connection, sending and confirmation; a timeout of 0 or less
    // takes the default.
    const QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : DeliveryTimeoutMs);
    const auto unavailable = [&](const QString& why) {
        return failure(
            true, QStringLiteral("A impressora em %1 não está disponível: %2.").arg(address, why));
    };

    // The connection.
    const Addresses addresses(host, port);
    if (addresses.error != 0 || !addresses.list)
        return unavailable(QStringLiteral("endereço não encontrado"));
    // Shared by the addresses of the host, not granted to each, and cut to what the lookup left of
    // the whole time.
    const QDeadlineTimer connectDeadline(qMin<qint64>(ConnectTimeoutMs, deadline.remainingTime()));
    Descriptor socket;
    int connectError = ETIMEDOUT;
    // Addresses are tried in turn until one connects. A failed candidate is closed as it goes out
    // of scope, and the last error is the one reported.
    for (const addrinfo* a = addresses.list; a && socket.get() < 0; a = a->ai_next) {
        Descriptor candidate(openSocket(*a));
        if (candidate.get() < 0) {
            connectError = errno;
            continue;
        }
        // EINPROGRESS is the usual answer of a non-blocking connect: the attempt goes on and is
        // awaited below.
        if (::connect(candidate.get(), a->ai_addr, a->ai_addrlen) != 0 && errno != EINPROGRESS) {
            connectError = errno;
            continue;
        }
        switch (waitFor(candidate.get(), POLLOUT, connectDeadline)) {
        case Wait::Stopped:
            return interrupted(address);
        case Wait::TimedOut:
            connectError = ETIMEDOUT;
            continue;
        case Wait::Ready:
            // A socket becomes writable when the attempt ends, well or badly; only the pending
            // error tells which.
            connectError = pendingError(candidate.get());
            if (connectError == 0) socket.reset(candidate.release());
            break;
        }
    }
    if (socket.get() < 0) return unavailable(socketReason(connectError));

    // The document, then our side closed: the printer's close says it has taken it all.
    const int fd = socket.get();
    qint64 written = 0;
    int error = 0;
    const auto failed = [&](const QString& what) {
        // Reports what the printer acknowledged rather than what was handed to the system: 1000
        // bytes written with 300 unacknowledged are shown as 700.
        return failure(false, QStringLiteral("A impressora em %1 %2 (%3 de %4 bytes enviados).")
                                  .arg(address, what)
                                  .arg(qMax<qint64>(written - unacknowledged(fd), 0))
                                  .arg(data.size()));
    };
    const auto late = [&] { return failed(QStringLiteral("não recebeu o documento a tempo")); };
    while (written < data.size()) {
        // MSG_NOSIGNAL makes a closed connection give EPIPE instead of a signal that would end the
        // program. A send may take only part of the data, so the loop goes on from written.
        const ssize_t n =
            ::send(fd, data.constData() + written, size_t(data.size() - written), MSG_NOSIGNAL);
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            break;
        }
        const Wait w = waitFor(fd, POLLOUT, deadline);
        if (w == Wait::Stopped) return interrupted(address);
        if (w == Wait::TimedOut) return late();
    }
    if (error != 0)
        return failed(QStringLiteral("não recebeu o documento: ") + socketReason(error));
    ::shutdown(fd, SHUT_WR);
    // What the printer sends back is read and dropped, because its close is seen only after its
    // data has been read. A printer that keeps the connection open ends in a timeout, worded by
    // whether bytes are still unacknowledged.
    char discard[512];
    for (;;) {
        const ssize_t n = ::recv(fd, discard, sizeof discard, 0);
        if (n == 0) break; // the printer closed its side
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return failed(QStringLiteral("não recebeu o documento: ") + socketReason(errno));
        const Wait w = waitFor(fd, POLLIN, deadline);
        if (w == Wait::Stopped) return interrupted(address);
        if (w == Wait::TimedOut)
            return unacknowledged(fd) > 0
                       ? late()
                       : failed(QStringLiteral("não confirmou o recebimento do documento a tempo"));
    }
    // A close alone is not enough: the connection may carry an error, or the printer may have
    // closed with part of the document still in our queue.
    if (const int e = pendingError(fd); e != 0)
        return failed(QStringLiteral("não recebeu o documento: ") + socketReason(e));
    if (unacknowledged(fd) > 0)
        return failed(QStringLiteral("encerrou a conexão antes de receber o documento"));
    return {true, false, false, QString()};
}

Result WriteToFile(const QString& path, const QByteArray& data, int timeoutMs) {
    const int fd = openFile(path);
    if (fd < 0)
        return failure(true,
                       QStringLiteral("O dispositivo de impressão %1 não está disponível: %2.")
                           .arg(path, fileReason(errno)));
    // Closes the descriptor on each return below, the interrupted one included.
    const Descriptor file(fd);
    const QDeadlineTimer deadline(timeoutMs > 0 ? timeoutMs : DeliveryTimeoutMs);
    const PipeSignalBlock pipeSignal;
    qint64 written = 0;
    int error = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            error = errno;
            break;
        }
        // Reached when the device takes nothing for now: the wait ends when it has room, at the
        // deadline or on a stop request.
        const Wait w = waitFor(fd, POLLOUT, deadline);
        if (w == Wait::Stopped) return interrupted(path);
        if (w == Wait::TimedOut) {
            error = EAGAIN;
            break;
        }
    }
    // A deadline and a write error meet here, told apart by error. Empty data skips the loop and
    // succeeds once the path has been opened.
    if (written < data.size())
        return failure(false,
                       QStringLiteral("O dispositivo de impressão %1 falhou: %2 (%3 de %4 bytes).")
                           .arg(path, fileReason(error))
                           .arg(written)
                           .arg(data.size()));
    return {true, false, false, QString()};
}

// ---- Probes ------------------------------------------------------------------------------

Probe Probe::ForSocket(const QString& host, quint16 port) {
    Probe probe;
    probe.m_startedMs = nowMs();
    const Addresses addresses(host, port);
    if (addresses.error != 0 || !addresses.list) return probe;
    // Only the first address is tried, where SendToSocket goes through the whole list.
    const int fd = openSocket(*addresses.list);
    if (fd < 0) return probe;
    if (::connect(fd, addresses.list->ai_addr, addresses.list->ai_addrlen) == 0) {
        ::close(fd);
        probe.m_state = State::Answered;
    } else if (errno == EINPROGRESS) {
        // The probe now owns the descriptor, until state() settles or the probe is destroyed.
        probe.m_fd = fd;
        probe.m_state = State::Pending;
    } else {
        ::close(fd);
    }
    return probe;
}

// Opening is the whole test, so the outcome is known at once. Nothing is written, but a path
// outside /dev/ that does not exist is created, as in a delivery.
Probe Probe::ForFile(const QString& path) {
    Probe probe;
    probe.m_startedMs = nowMs();
    const int fd = openFile(path);
    if (fd >= 0) {
        ::close(fd);
        probe.m_state = State::Answered;
    }
    return probe;
}

Probe::~Probe() {
    if (m_fd >= 0) ::close(m_fd);
}

// The source is left with -1, so that only one of the two closes the descriptor.
Probe::Probe(Probe&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_state(other.m_state), m_startedMs(other.m_startedMs) {}

Probe& Probe::operator=(Probe&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_state = other.m_state;
        m_startedMs = other.m_startedMs;
    }
    return *this;
}

// A settled outcome is kept and returned without polling again. While pending, it waits up to
// waitMs; a negative value counts as 0, since poll would take it as no limit.
Probe::State Probe::state(int waitMs) {
    if (m_state != State::Pending) return m_state;
    pollfd p{m_fd, POLLOUT, 0};
    // The socket is asked before the clock, so an answer that has arrived counts even if the
    // connection time has passed since.
    if (::poll(&p, 1, qMax(waitMs, 0)) > 0) {
        m_state = pendingError(m_fd) == 0 ? State::Answered : State::Failed;
    } else if (nowMs() - m_startedMs >= ConnectTimeoutMs) {
        m_state = State::Failed;
    }
    if (m_state != State::Pending) {
        ::close(m_fd);
        // Cleared after the close so that the destructor does not close the same number again,
        // which may by then belong to another file.
        m_fd = -1;
    }
    return m_state;
}

} // namespace PrinterDevice
