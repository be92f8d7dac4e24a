// What a connection to SQL Server puts on the wire, against a TDS listener on loopback that
// plays a server which stays silent, cuts the login, offers encryption or takes the login
// in the clear. The real FreeTDS driver speaks to it.
#include "Lib/Db/Connection.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QtEndian>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Packet types, as the first byte of a TDS header gives them. The last is the login of the
// protocol before version 7, which a client falling back to it would send.
constexpr char kPrelogin = 0x12, kLogin7 = 0x10, kOldLogin = 0x02;

// Listens on loopback and plays one scripted role from a thread of its own. Connections are served
// one after another, and the bytes of each are kept in a separate entry. Tests read them through
// received() once the client has given up.
class FakeTdsServer {
public:
    enum class Mode {
        Silent,           // takes the connection and never answers
        Cut,              // closes the connection once the first packet is in
        OffersEncryption, // answers the prelogin with encryption on offer
        NoEncryption,     // answers that it cannot encrypt; closes once the login is in
    };

    explicit FakeTdsServer(Mode mode) : m_mode(mode) {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so the system picks a free one; getsockname() then tells which, and
        // the test puts it in its connection string.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "no loopback listener";
        m_port = ntohs(address.sin_port);
        // Started last, when the listener and the port are ready.
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeTdsServer() {
        // The thread looks at this flag between polls of 50 ms, so join() returns soon. The
        // listener is closed after the join, so the thread does not poll a descriptor that is
        // already gone.
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    FakeTdsServer(const FakeTdsServer&) = delete;
    FakeTdsServer& operator=(const FakeTdsServer&) = delete;

    quint16 port() const { return m_port; }
    // What each accepted connection sent, in order of connection.
    std::vector<QByteArray> received() const {
        // Returns a copy made under the lock, because the server thread may still be adding bytes.
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    // Waits for readable data until the server stops; false when nothing came.
    bool readable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            // The short wait bounds how long a stop goes unnoticed. A closed peer also counts as
            // readable, and recv() then reports the end.
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }

    void serve() {
        while (readable(m_listener)) {
            const int fd = ::accept(m_listener, nullptr, nullptr);
            if (fd < 0) continue;
            size_t index;
            {
                std::lock_guard lock(m_mutex);
                // The entry is made on accept, before any data, so the size of the list counts
                // connections, even those that send nothing. That is how the tests notice a retry.
                index = m_received.size();
                m_received.emplace_back();
            }
            talk(fd, index);
            ::close(fd);
        }
    }

    // Records what arrives until the client leaves, the server stops or the mode says to hang up.
    // Returning makes serve() close the connection.
    void talk(int fd, size_t index) {
        bool answered = false;
        char buffer[4096];
        while (readable(fd)) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            // Zero means the client closed its side, a negative value an error; either way the
            // talk is over.
            if (n <= 0) return;
            {
                std::lock_guard lock(m_mutex);
                // Stored before the mode is looked at, so the packet that makes the server hang up
                // is on record too.
                m_received[index].append(buffer, n);
            }
            switch (m_mode) {
            case Mode::Silent:
                break;
            case Mode::Cut:
                return;
            case Mode::OffersEncryption:
            case Mode::NoEncryption:
                // The first data on the connection is taken as the prelogin and answered once.
                // When encryption is on offer, whatever follows is recorded but not answered, so
                // the client's handshake waits until its time-out.
                if (!answered) {
                    answered = true;
                    const QByteArray reply =
                        preloginReply(m_mode == Mode::OffersEncryption ? 0 : 2);
                    // Without MSG_NOSIGNAL, writing to a client that has already gone would raise
                    // SIGPIPE and end the whole test program.
                    if (::send(fd, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL) < 0)
                        return;
                } else if (m_mode == Mode::NoEncryption && buffer[0] == kLogin7) {
                    return;
                }
                break;
            }
        }
    }

    // A prelogin answer: server version, the encryption choice (0 offered, 2 not
    // supported), no instance, no thread id, no MARS.
    static QByteArray preloginReply(char encryption) {
        const std::vector<std::pair<char, QByteArray>> options = {
            {0, QByteArray("\x0f\x00\x07\xd0\x00\x00", 6)},
            {1, QByteArray(1, encryption)},
            {2, QByteArray(1, '\0')},
            {3, QByteArray()},
            {4, QByteArray(1, '\0')}};
        QByteArray head, data;
        // Each option takes 5 bytes in the list: token, 16-bit offset and 16-bit length. One more
        // byte ends the list. Five options make 26, so the version's 6 bytes start at 26, the
        // encryption byte is at 32 and the instance at 33.
        int offset = int(options.size()) * 5 + 1;
        for (const auto& [token, value] : options) {
            head.append(token);
            // Offsets and lengths are sent high byte first, and offsets count from the start of
            // the body, not of the packet.
            head.append(char(offset >> 8)).append(char(offset & 0xff));
            head.append(char(value.size() >> 8)).append(char(value.size() & 0xff));
            offset += int(value.size());
            data += value;
        }
        // 0xff marks the end of the option list; the values follow in the same order.
        const QByteArray body = head + '\xff' + data;
        QByteArray packet;
        // The length in the header includes the 8 header bytes: a body of 35 bytes gives 43.
        const int length = 8 + int(body.size());
        // Type 4 is a server's reply, and status 1 marks the last packet of the message.
        packet.append(char(0x04)).append(char(0x01));
        packet.append(char(length >> 8)).append(char(length & 0xff));
        packet.append(4, '\0');
        packet[6] = 1; // packet id
        return packet + body;
    }

    Mode m_mode;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    // Guards m_received, which the server thread fills and the test reads; mutable so that
    // received() can be const.
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_received;
    std::thread m_thread;
};

// The TDS packets of a byte stream: type and payload.
std::vector<std::pair<char, QByteArray>> packets(const QByteArray& bytes) {
    std::vector<std::pair<char, QByteArray>> result;
    // Leaves out a trailing piece shorter than a header. A last packet that was cut off is
    // returned with the payload that did arrive.
    for (qsizetype at = 0; at + 8 <= bytes.size();) {
        const int length = (uchar(bytes[at + 2]) << 8) | uchar(bytes[at + 3]);
        // A length below the header's own size cannot be right, and a zero would keep the loop on
        // the same byte without end.
        if (length < 8) break;
        result.emplace_back(bytes[at], bytes.mid(at + 8, length - 8));
        at += length;
    }
    return result;
}

// The fields of a login packet; the password undone from its nibble swap and XOR.
struct Login7 {
    quint32 tdsVersion = 0;
    QString user, password, application, database;
};

// The body must be the payload of a complete login packet, so callers check the packet type first.
// Its fixed part holds numbers low byte first, unlike the packet header.
Login7 readLogin7(const QByteArray& body) {
    const auto* b = reinterpret_cast<const uchar*>(body.constData());
    // Each text has a pair in the fixed part: its offset from the start of the body, then its
    // length in UTF-16 characters, hence twice as many bytes to take.
    const auto text = [&](int at, bool scrambled) {
        const int offset = qFromLittleEndian<quint16>(b + at);
        const int chars = qFromLittleEndian<quint16>(b + at + 2);
        QByteArray raw = body.mid(offset, chars * 2);
        if (scrambled)
            for (char& c : raw) {
                // The sender swaps the nibbles and then applies the XOR, so the steps are undone
                // in reverse. For "a", 0x61, the wire has 0xB3: the XOR gives 0x16 and the swap
                // gives 0x61 again.
                const uchar x = uchar(c) ^ 0xA5;
                c = char(((x & 0x0f) << 4) | (x >> 4));
            }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), chars);
    };
    Login7 login;
    login.tdsVersion = qFromLittleEndian<quint32>(b + 4);
    login.user = text(40, false);
    login.password = text(44, true);
    login.application = text(48, false);
    login.database = text(68, false);
    return login;
}

// Looks for the secret both as UTF-8 and as UTF-16, the form TDS 7 uses for text, so a password
// sent plainly in either form is found.
bool readable(const QByteArray& bytes, const QString& secret) {
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    return bytes.contains(secret.toUtf8()) || bytes.contains(utf16);
}

class TdsLoginTest : public ::testing::Test {
protected:
    // These tests need Qt's ODBC plugin and are skipped where it is not installed.
    void SetUp() override {
        if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
            GTEST_SKIP() << "QODBC ausente";
    }

    // Opens a server connection and returns the error it failed with.
    QString failedOpen(const QString& connectionString, int loginTimeout = 5) {
        TConnection c(QStringLiteral("cnServidor"));
        c.setLoginTimeout(loginTimeout);
        c.setConnectionString(connectionString);
        try {
            c.open();
        } catch (const EDatabaseError& e) {
            return e.message();
        }
        // Not one of the fake servers completes a login, so an open that succeeds is a failure of
        // the test.
        ADD_FAILURE() << "the connection opened";
        return QString();
    }

    static QString serverString(quint16 port, const QString& password) {
        // SQL Server takes the port after a comma in Data Source. The password goes in as it is,
        // so it must not hold characters the connection string gives a meaning to.
        return QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=Vendas;"
                              "User ID=quirel;Password=%2")
            .arg(port)
            .arg(password);
    }
};

} // namespace

TEST_F(TdsLoginTest, SilentServerIsGivenUpWithinTheLoginTimeoutAfterOneModernAttempt) {
    FakeTdsServer server(FakeTdsServer::Mode::Silent);
    QElapsedTimer clock;
    clock.start();
    const QString error = failedOpen(serverString(server.port(), QStringLiteral("Segr3do")), 2);
    // One attempt bounded by the time-out; the old protocol's retry took minutes.
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral(
            "Não foi possível conectar ao servidor SQL Server \"127.0.0.1,%1\": o servidor não "
            "respondeu em 2 segundos")
            .arg(server.port())))
        << error.toStdString();
    // A single opening parenthesis means the message carries one detail in brackets and not one
    // for each layer that handled the error.
    EXPECT_EQ(error.count(QLatin1Char('(')), 1) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Desculpe")));

    const auto received = server.received();
    // A second try would have connected again and left a second entry.
    ASSERT_EQ(received.size(), 1u);
    const auto sent = packets(received[0]);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, kPrelogin);
    // The server has not answered yet, so nothing is known about encryption and the password must
    // not have been sent.
    EXPECT_FALSE(readable(received[0], QStringLiteral("Segr3do")));
}

TEST_F(TdsLoginTest, CutLoginIsNotRetriedWithTheOldProtocol) {
    FakeTdsServer server(FakeTdsServer::Mode::Cut);
    const QString error = failedOpen(serverString(server.port(), QStringLiteral("Segr3do")));
    EXPECT_TRUE(error.contains(QStringLiteral("o servidor encerrou a conexão durante o login")))
        << error.toStdString();
    const auto received = server.received();
    // Retrying after the cut would need a new connection, so one entry already rules it out; the
    // loop checks that the one attempt used the modern protocol.
    ASSERT_EQ(received.size(), 1u);
    for (const auto& [type, payload] : packets(received[0])) {
        EXPECT_NE(type, kOldLogin);
        EXPECT_EQ(type, kPrelogin);
    }
    EXPECT_FALSE(readable(received[0], QStringLiteral("Segr3do")));
}

TEST_F(TdsLoginTest, EncryptionOnOfferIsTakenBeforeTheLogin) {
    FakeTdsServer server(FakeTdsServer::Mode::OffersEncryption);
    // The error text does not matter here. The server leaves the handshake unanswered, so the open
    // has to fail, and the short time-out keeps the wait small.
    failedOpen(serverString(server.port(), QStringLiteral("Segr3do")), 2);
    const auto received = server.received();
    ASSERT_EQ(received.size(), 1u);
    const auto sent = packets(received[0]);
    ASSERT_GE(sent.size(), 2u);
    // The client's prelogin says it can encrypt (option 1 is not "not supported")...
    const QByteArray& prelogin = sent[0].second;
    // Options are 5 bytes each, so the second one starts at byte 5 and its offset is in bytes 6
    // and 7, high byte first.
    ASSERT_EQ(prelogin[5], 1); // the second option token is the encryption choice
    const int at = (uchar(prelogin[6]) << 8) | uchar(prelogin[7]);
    EXPECT_NE(prelogin[at], 2);
    // ...and answers the offer with a TLS handshake, never a login in the clear.
    EXPECT_EQ(sent[1].first, kPrelogin);
    // TLS travels inside packets of the prelogin type. 0x16 marks a handshake record and 0x03 is
    // the major version that follows it.
    EXPECT_TRUE(sent[1].second.startsWith("\x16\x03"));
    for (const auto& [type, payload] : sent)
        EXPECT_NE(type, kLogin7);
    EXPECT_FALSE(readable(received[0], QStringLiteral("Segr3do")));
}

TEST_F(TdsLoginTest, LoginCarriesTheValuesOfTheConnectionString) {
    struct Case {
        const char* written; // as System.ini holds it
        const char* password;
    };
    // Quotes around a value are removed and a doubled quote inside stands for one. Braces,
    // semicolons and quotes also mean something in an ODBC connection string, so the value has to
    // be quoted anew for the driver: "{x}}y;z}" must arrive with each brace in place.
    const Case cases[] = {
        {"'a;b'", "a;b"},
        {"\"it's \"\"x\"\"\"", "it's \"x\""},
        {"'{x}}y;z}'", "{x}}y;z}"},
        {"s3nha", "s3nha"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        FakeTdsServer server(FakeTdsServer::Mode::NoEncryption);
        // Uses "(local)" and not an address, so the name also has to lead to the loopback
        // listener.
        failedOpen(QStringLiteral("Provider=SQLOLEDB.1;Data Source=(local),%1;Initial "
                                  "Catalog=Vendas;User ID=quirel;Password=%2;Persist Security "
                                  "Info=False")
                       .arg(server.port())
                       .arg(QString::fromUtf8(c.written)),
                   2);
        const auto received = server.received();
        ASSERT_EQ(received.size(), 1u);
        const auto sent = packets(received[0]);
        // One prelogin and one login: the server said it cannot encrypt, so the login follows at
        // once, and the server hangs up after recording it.
        ASSERT_EQ(sent.size(), 2u);
        ASSERT_EQ(sent[1].first, kLogin7);
        const Login7 login = readLogin7(sent[1].second);
        EXPECT_EQ(login.tdsVersion, 0x74000004u);
        EXPECT_EQ(login.user, QStringLiteral("quirel"));
        EXPECT_EQ(login.password, QString::fromUtf8(c.password));
        EXPECT_EQ(login.database, QStringLiteral("Vendas"));
        // The connection string gives no application name, so this one is supplied on the way to
        // the driver.
        EXPECT_EQ(login.application, QStringLiteral("Quirel"));
        // Even without encryption the login carries the password scrambled, so its plain form must
        // not appear in the bytes.
        EXPECT_FALSE(readable(received[0], QString::fromUtf8(c.password)));
    }
}
