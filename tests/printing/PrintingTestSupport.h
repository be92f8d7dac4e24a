#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTcpServer>
#include <QTimer>

#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A device part that is never written to: documents are finished without delivery.
inline QString undelivered(const QString& options) {
    return QStringLiteral("/quirel-teste-inexistente/nunca.prn;") + options;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop for a moment.
inline void pumpEvents(int ms = 20) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// How a loopback printer treats each connection (read when the connection is accepted).
struct PrinterBehaviour {
    // Reads this many bytes of a connection, then stops reading it (-1: reads to the end).
    qsizetype readLimit = -1;
    // At the limit: closes the connection at once (a reset, for what it has not read)...
    bool closeAtLimit = false;
    // ...else resets it this many ms later (0: keeps it open until the printer goes).
    int resetAfterMs = 0;
    // A pause before each read of 64 bytes: a printer that crawls.
    int crawlMs = 0;
};

// A raw printer on loopback, on a thread of its own (so that a delivery that waits for the
// printer to close the connection, on the test's thread, gets its answer): a document is
// what a connection sent until its sender closed it, after which the printer closes its
// side too. Connections cut by the printer's behaviour, and those that sent nothing, are not
// documents.
class RawPrinterListener {
public:
    explicit RawPrinterListener(quint16 port = 0, PrinterBehaviour behaviour = {});
    ~RawPrinterListener();
    RawPrinterListener(const RawPrinterListener&) = delete;
    RawPrinterListener& operator=(const RawPrinterListener&) = delete;

    quint16 port() const { return m_port; }
    bool listening() const { return m_listener >= 0; }
    // For the connections accepted from now on.
    void setBehaviour(const PrinterBehaviour& behaviour);
    // Called on the printer's thread: as a connection is accepted, and as a document is
    // complete (before the printer closes its side).
    void onAccept(std::function<void()> callback);
    void onDocument(std::function<void(const QByteArray&)> callback);

    QList<QByteArray> documents() const;
    int accepted() const;
    void clear();
    // Until count documents have arrived, or ms have passed.
    bool waitFor(qsizetype count, int ms = 5000) const;

private:
    struct Connection;
    void run();

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    mutable std::mutex m_mutex;
    PrinterBehaviour m_behaviour;
    std::function<void()> m_onAccept;
    std::function<void(const QByteArray&)> m_onDocument;
    QList<QByteArray> m_documents;
    int m_accepted = 0;
    std::thread m_thread;
};

inline RawPrinterListener::RawPrinterListener(quint16 port, PrinterBehaviour behaviour)
    : m_behaviour(behaviour) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    socklen_t size = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return;
    }
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    m_port = ntohs(a.sin_port);
    m_listener = fd;
    if (::pipe2(m_wake, O_CLOEXEC) != 0) return;
    m_thread = std::thread([this] { run(); });
}

inline RawPrinterListener::~RawPrinterListener() {
    if (m_thread.joinable()) {
        const char c = 0;
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
        m_thread.join();
    }
    for (int fd : {m_listener, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

inline void RawPrinterListener::setBehaviour(const PrinterBehaviour& behaviour) {
    std::lock_guard lock(m_mutex);
    m_behaviour = behaviour;
}
inline void RawPrinterListener::onAccept(std::function<void()> callback) {
    std::lock_guard lock(m_mutex);
    m_onAccept = std::move(callback);
}
inline void RawPrinterListener::onDocument(std::function<void(const QByteArray&)> callback) {
    std::lock_guard lock(m_mutex);
    m_onDocument = std::move(callback);
}
inline QList<QByteArray> RawPrinterListener::documents() const {
    std::lock_guard lock(m_mutex);
    return m_documents;
}
inline int RawPrinterListener::accepted() const {
    std::lock_guard lock(m_mutex);
    return m_accepted;
}
inline void RawPrinterListener::clear() {
    std::lock_guard lock(m_mutex);
    m_documents.clear();
}
inline bool RawPrinterListener::waitFor(qsizetype count, int ms) const {
    const QDeadlineTimer deadline(ms);
    while (documents().size() < count && !deadline.hasExpired())
        pumpEvents(10);
    return documents().size() >= count;
}

struct RawPrinterListener::Connection {
    int fd;
    PrinterBehaviour behaviour;
    QByteArray data;
    QDeadlineTimer resetAt{QDeadlineTimer::Forever};
    bool stopped = false; // reached its read limit
};

inline void RawPrinterListener::run() {
    std::vector<Connection> connections;
    const auto drop = [](Connection& c, bool reset) {
        if (reset) {
            const linger l{1, 0};
            ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(c.fd);
        c.fd = -1;
    };
    for (;;) {
        std::vector<pollfd> polled{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Connection& c : connections)
            polled.push_back({c.fd, short(c.stopped ? 0 : POLLIN), 0});
        ::poll(polled.data(), nfds_t(polled.size()), 10);
        if (polled[0].revents) break;
        if (polled[1].revents & POLLIN) {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                std::function<void()> callback;
                {
                    std::lock_guard lock(m_mutex);
                    ++m_accepted;
                    connections.push_back({fd, m_behaviour, {}, {}, false});
                    callback = m_onAccept;
                }
                Connection& c = connections.back();
                if (c.behaviour.readLimit == 0) {
                    c.stopped = true;
                    if (c.behaviour.closeAtLimit)
                        c.resetAt = QDeadlineTimer(0);
                    else if (c.behaviour.resetAfterMs > 0)
                        c.resetAt = QDeadlineTimer(c.behaviour.resetAfterMs);
                }
                if (callback) callback();
            }
        }
        for (size_t i = 0; i < connections.size(); ++i) {
            Connection& c = connections[i];
            if (c.stopped) {
                if (c.resetAt.hasExpired()) drop(c, true);
                continue;
            }
            if (!(polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const PrinterBehaviour& b = c.behaviour;
            if (b.crawlMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(b.crawlMs));
            qsizetype want = b.crawlMs > 0 ? 64 : 65536;
            if (b.readLimit >= 0) want = qMin(want, b.readLimit - c.data.size());
            char buffer[65536];
            const ssize_t n = want > 0 ? ::recv(c.fd, buffer, size_t(want), 0) : 0;
            if (n > 0) {
                c.data.append(buffer, qsizetype(n));
                if (b.readLimit >= 0 && c.data.size() >= b.readLimit) {
                    if (b.closeAtLimit) {
                        drop(c, false);
                    } else {
                        c.stopped = true;
                        if (b.resetAfterMs > 0) c.resetAt = QDeadlineTimer(b.resetAfterMs);
                    }
                }
            } else if (n == 0 && want > 0) {
                std::function<void(const QByteArray&)> callback;
                {
                    std::lock_guard lock(m_mutex);
                    callback = m_onDocument;
                }
                // A connection that sent nothing (a probe) prints nothing.
                if (callback && !c.data.isEmpty()) callback(c.data);
                if (!c.data.isEmpty()) {
                    std::lock_guard lock(m_mutex);
                    m_documents << c.data;
                }
                drop(c, false);
            } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
                drop(c, false);
            }
        }
        std::erase_if(connections, [](const Connection& c) { return c.fd < 0; });
    }
    for (Connection& c : connections)
        ::close(c.fd);
}
