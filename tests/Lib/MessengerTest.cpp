// Station messengers on the loopback of one database's site: who is online, lines, memos
// and broadcasts between two stations, and what a raw UDP peer sends that is dropped.
#include "Lib/Messenger.h"
#include "Lib/Configuracao.h"
#include "Lib/LocalWindows.h"
#include "Lib/StationDirectory.h"
#include "tests/support/Stations.h"
#include "tests/support/TestDatabase.h"

#include <QUdpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Two stations with the same site key, each on its own port. Station a is built in SetUp but left
// inactive, so a test can still change its settings; b exists only after startB. The events of a
// are turned into text in memos, userListChanges and errors, and the tests compare those lists
// whole, which also catches an event too many.
class MessengerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        key = NewSiteKey();
        portA = FreeUdpPort();
        portB = FreeUdpPort();
        // Both ports are broadcast targets, so what one station broadcasts reaches the other and
        // comes back to itself.
        SetBroadcastPorts({portA, portB});
        a = std::make_unique<TStationPeer>(QStringLiteral("CAIXA"), key, portA);
        a->messenger.OnNewMemo = [this](TMainMessenger*, const QString& origin, const QString&,
                                        const QStringList& lines) {
            // A memo becomes one entry, such as "COZINHA: linha 1|linha 2".
            memos << origin + QStringLiteral(": ") + lines.join(QLatin1Char('|'));
        };
        a->messenger.OnUserListChange = [this](TMainMessenger*, const QStringList& list) {
            // Each change adds one entry with the names joined by commas; a list that became empty
            // adds an empty string.
            userListChanges << list.join(QLatin1Char(','));
        };
        a->messenger.OnError = [this](TMainMessenger*, const QString& e) { errors << e; };
    }
    void TearDown() override {
        // Both stations go before the database does, and while the lists that a's handlers write
        // to still exist.
        b.reset();
        a.reset();
        DatabaseTest::TearDown();
    }
    // Call it after a is active when the test needs a to hear the notice b sends on activating.
    TStationPeer& startB() {
        b = std::make_unique<TStationPeer>(QStringLiteral("COZINHA"), key, portB);
        b->messenger.Activate();
        return *b;
    }

    QByteArray key;
    quint16 portA = 0, portB = 0;
    std::unique_ptr<TStationPeer> a, b;
    QStringList memos, userListChanges, errors;
};

TEST_F(MessengerTest, StationsLearnWhoIsOnlineAndWhoLeaves) {
    a->messenger.Activate();
    ASSERT_TRUE(a->messenger.Active()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(a->messenger.LocalPort(), portA);
    startB();
    // B's list fills only after A has heard B's notice and answered it, so A's list is already
    // complete and needs no wait of its own.
    ASSERT_TRUE(WaitFor([&] { return !b->messenger.UserList.isEmpty(); }, 5000));
    // A answered B's notice; neither lists itself, though each heard its own notice.
    EXPECT_EQ(a->messenger.UserList, QStringList{QStringLiteral("COZINHA")});
    EXPECT_EQ(b->messenger.UserList, QStringList{QStringLiteral("CAIXA")});
    // A single entry: A's own notice, which it also heard, changed nothing.
    EXPECT_EQ(userListChanges, QStringList{QStringLiteral("COZINHA")});

    b->messenger.DeActivate();
    ASSERT_TRUE(WaitFor([&] { return a->messenger.UserList.isEmpty(); }, 5000));
    // The second entry is the emptied list after B's departure.
    EXPECT_EQ(userListChanges, (QStringList{QStringLiteral("COZINHA"), QString()}));
    // A deactivated messenger keeps its list.
    EXPECT_EQ(b->messenger.UserList, QStringList{QStringLiteral("CAIXA")});
}

TEST_F(MessengerTest, LinesAndMemosReachTheRecipient) {
    a->messenger.Activate();
    startB();
    EXPECT_TRUE(b->messenger.SendLine(QStringLiteral("CAIXA"), QStringLiteral("Mesa 12 fechou")));
    // The name is in lower case on purpose: a recipient is found whatever the case.
    EXPECT_TRUE(b->messenger.SendMemo(QStringLiteral("caixa"),
                                      {QStringLiteral("linha 1"), QStringLiteral("linha 2")}));
    ASSERT_TRUE(WaitFor([&] { return !a->lines.isEmpty() && !memos.isEmpty(); }, 5000));
    EXPECT_EQ(a->lines, QStringList{QStringLiteral("Mesa 12 fechou")});
    EXPECT_EQ(memos, QStringList{QStringLiteral("COZINHA: linha 1|linha 2")});
    // These fields describe the message received last, here the memo, because it was sent after
    // the line.
    EXPECT_EQ(a->messenger.MsgType, QStringLiteral("MEMO_MSG"));
    EXPECT_EQ(a->messenger.MsgSender, QStringLiteral("COZINHA"));
    // Eight characters, as in 12:00:00.
    EXPECT_EQ(a->messenger.MsgTime.size(), 8);
    EXPECT_TRUE(b->lines.isEmpty());
}

TEST_F(MessengerTest, OnlyBroadcastSendsALineToEveryStation) {
    a->messenger.Activate();
    startB();
    // An asterisk is refused as a recipient for lines and memos alike. The lists compared below
    // hold just the broadcast, which proves that neither of these went out.
    EXPECT_FALSE(a->messenger.SendLine(QStringLiteral("*"), QStringLiteral("a todos?")));
    EXPECT_FALSE(a->messenger.SendMemo(QStringLiteral("*"), {QStringLiteral("a todos?")}));
    EXPECT_TRUE(a->messenger.Broadcast(QStringLiteral("a todos")));
    // Every station hears it, the sender too.
    ASSERT_TRUE(WaitFor([&] { return !a->lines.isEmpty() && !b->lines.isEmpty(); }, 5000));
    EXPECT_EQ(b->lines, QStringList{QStringLiteral("a todos")});
    EXPECT_EQ(a->lines, QStringList{QStringLiteral("a todos")});
    // B dropped nothing, so the refused texts did not arrive as bad datagrams either.
    EXPECT_EQ(b->messenger.Drops().Total(), 0);
}

TEST_F(MessengerTest, ATextLongerThanOneDatagramIsRefused) {
    a->messenger.Activate();
    startB();
    // With 700 characters the finished datagram passes the limit of 1,400 bytes. The send returns
    // false and reports one error; the text is not cut or split.
    EXPECT_FALSE(a->messenger.SendLine(QStringLiteral("COZINHA"), QString(700, QLatin1Char('x'))));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Desculpe, a mensagem não foi enviada")));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("1.400 bytes"))) << errors[0].toStdString();
    // A refusal leaves the messenger in working order: the next short line goes out, and it is the
    // only one B gets.
    EXPECT_TRUE(a->messenger.SendLine(QStringLiteral("COZINHA"), QStringLiteral("curta")));
    ASSERT_TRUE(WaitFor([&] { return !b->lines.isEmpty(); }, 5000));
    EXPECT_EQ(b->lines, QStringList{QStringLiteral("curta")});
}

TEST_F(MessengerTest, TheTimerTicksOnlyWhileActive) {
    int ticks = 0;
    a->messenger.OnTimer = [&](TMainMessenger*) { ++ticks; };
    a->messenger.SetInterval(20);
    // At 20 ms the timer would have ticked several times in this pause, so a count of 0 means it
    // is not running yet.
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(ticks, 0);
    a->messenger.Activate();
    ASSERT_TRUE(WaitFor([&] { return ticks >= 3; }, 5000));
    a->messenger.DeActivate();
    // Taken after DeActivate, so a single late tick would show as a difference.
    const int stopped = ticks;
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(ticks, stopped);
}

TEST_F(MessengerTest, ANewBoxNameMovesAnActiveMessengerToItsPort) {
    const quint16 other = FreeUdpPort();
    // The port of a box is read from the computer's settings under the box name, so it must be
    // stored before SetBoxName looks for it.
    WriteComputerConfig(a->computerID, QStringLiteral("MENSAGENS"), QStringLiteral("Porta\\OUTRA"),
                        int(other));
    a->messenger.Activate();
    // The move happens while active: the messenger leaves its old port, takes the new one and is
    // active again when the call returns.
    a->messenger.SetBoxName(QStringLiteral("OUTRA"));
    EXPECT_TRUE(a->messenger.Active());
    EXPECT_EQ(a->messenger.LocalPort(), other);
    // The port of the old box is left.
    startB();
    b->messenger.SendLine(QStringLiteral("CAIXA"), QStringLiteral("para CPQV"));
    // That nothing arrives cannot be waited for, so the test pauses long enough for a line on
    // loopback to have come.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(a->lines.isEmpty());
}

TEST_F(MessengerTest, FailuresAreReportedThroughOnError) {
    a->messenger.Activate();
    // The second call only reports an error. The messenger stays active and keeps its port, which
    // the next part relies on.
    a->messenger.Activate();
    // Taking the entry out leaves the list empty, so the size check further down counts new errors
    // alone.
    EXPECT_EQ(errors.takeFirst(),
              QStringLiteral("You tried to Activate an active TMessenger component"));

    // The port of a box is this computer's: a second program cannot take it.
    TStationPeer second(QStringLiteral("CAIXA2"), key, portA);
    second.messenger.OnError = [this](TMainMessenger*, const QString& e) { errors << e; };
    second.messenger.Activate();
    EXPECT_FALSE(second.messenger.Active());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.takeFirst().startsWith(QStringLiteral("Could not Create Mail Slot")));

    a->messenger.DeActivate();
    // The first call succeeds in silence and only this one reports.
    a->messenger.DeActivate();
    EXPECT_EQ(errors.takeFirst(),
              QStringLiteral("Cannot Deactivate an Inactive TMessenger Component"));
}

TEST_F(MessengerTest, WithoutTheSiteKeyNothingIsSentOrHeard) {
    TStationPeer keyless(QStringLiteral("VISITA"), QByteArray(), portB);
    // The second member is the reason the key is missing. It comes back in the error text, after
    // "desligadas, ".
    keyless.messenger.SetSite({QByteArray(), QStringLiteral("a chave não foi encontrada."),
                               keyless.computerID, &keyless.directory});
    QStringList keylessErrors;
    keyless.messenger.OnError = [&](TMainMessenger*, const QString& e) { keylessErrors << e; };
    keyless.messenger.Activate();
    EXPECT_FALSE(keyless.messenger.Active());
    EXPECT_FALSE(keyless.messenger.SendLine(QStringLiteral("CAIXA"), QStringLiteral("oi")));
    // One error from Activate and one from SendLine: a send without the key fails with a report,
    // not silently.
    ASSERT_EQ(keylessErrors.size(), 2);
    EXPECT_EQ(keylessErrors[0], QStringLiteral("desligadas, a chave não foi encontrada."));
    // Its port stays free.
    QUdpSocket probe;
    // An exclusive bind fails if another socket holds the port, so success shows that the
    // messenger did not take it.
    EXPECT_TRUE(probe.bind(QHostAddress::AnyIPv4, portB, QUdpSocket::DontShareAddress));
}

// ---- A raw UDP peer at the port ---------------------------------------------------------------

class RawPeerTest : public MessengerTest {
protected:
    void SetUp() override {
        MessengerTest::SetUp();
        a->messenger.Activate();
        ASSERT_TRUE(a->messenger.Active());
        // PEAO exists only as a registered computer. No messenger runs for it; the tests write its
        // datagrams by hand.
        peerID = RegisterStation(QStringLiteral("PEAO"), FreeUdpPort());
    }
    // What a station of the site would send, sealed as asked.
    QByteArray datagram(const QString& line, qint64 offsetMs = 0, qint32 sender = -1,
                        const QByteArray& withKey = QByteArray(),
                        const QString& name = QStringLiteral("PEAO")) {
        StationEnvelope::TContents c;
        // A negative sender stands for PEAO's own id; the forgery cases pass another number, such
        // as 999.
        c.senderID = sender < 0 ? peerID : sender;
        // The offset shifts the time of sending, so -180000 makes a datagram that claims to be
        // three minutes old.
        c.sentAtMs = StationEnvelope::NowMs() + offsetMs;
        // A new nonce on each call keeps two datagrams with the same text from being taken for a
        // replay.
        c.nonce = StationEnvelope::NewNonce();
        // The layout of a line message: type, time, sender's name, text and end mark, each closed
        // by CR LF. The name stands here besides the id in the envelope, and the two have to
        // agree.
        c.text = QStringLiteral("LINE_MSG\r\n12:00:00\r\n") + name + QStringLiteral("\r\n") + line +
                 QStringLiteral("\r\nEND_MESSAGE\r\n");
        // An empty withKey means the site's key.
        return StationEnvelope::Seal(withKey.isEmpty() ? key : withKey, QStringLiteral("CPQV"), c);
    }
    void send(QUdpSocket& from, const QByteArray& d) {
        ASSERT_EQ(from.writeDatagram(d, QHostAddress::LocalHost, portA), d.size());
    }
    // Sends two datagrams made alike from an address of their own: both are dropped for
    // the reason and counted, the log says so once, and nothing acts on them.
    void expectDropped(const char* name, const std::function<QByteArray()>& make,
                       TDropReason reason) {
        SCOPED_TRACE(name);
        QUdpSocket from;
        ASSERT_TRUE(from.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(++senders)), 0));
        const TStationDrops& drops = a->messenger.Drops();
        // The counters run on for the whole test, so each case is measured from where they stand
        // now.
        const int before = drops.Count(reason), total = drops.Total();
        const int lines = drops.LinesWritten();
        // Calls make twice, so each datagram normally has its own nonce; the replay case hands
        // back the same bytes both times.
        send(from, make());
        send(from, make());
        EXPECT_TRUE(WaitFor([&] { return drops.Total() >= total + 2; }, 5000));
        EXPECT_EQ(drops.Count(reason), before + 2);
        EXPECT_EQ(drops.LinesWritten(), lines + 1);
        // This looks at all the lines received so far, so the caller must clear any accepted
        // earlier.
        EXPECT_TRUE(a->lines.isEmpty());
    }

    int senders = 10;
    qint32 peerID = 0;
};

TEST_F(RawPeerTest, EachKindOfForgeryIsDroppedCountedAndLoggedOnce) {
    // A line that would be accepted, so a case built on it fails only for the one thing it
    // changes.
    const QString ok = QStringLiteral("BROADCAST=Computer=PEAO;System=1;ClassName=T_fm;Message=50;"
                                      "iParam=9;sParam=\"ADMIN\"");
    const auto line = [this](const QString& text, qint64 offsetMs = 0, qint32 sender = -1,
                             const QByteArray& withKey = QByteArray(),
                             const QString& name = QStringLiteral("PEAO")) {
        // The arguments are captured by copy because they are gone by the time the maker runs.
        // Sealing then, and not here, keeps the time of sending fresh.
        return [=, this] { return datagram(text, offsetMs, sender, withKey, name); };
    };
    // The limits are tried one step beyond: 256 characters against 255, 64 against 63 and 1,401
    // bytes against 1,400. The garbage passes its length of 9 because it begins with a zero byte,
    // which would otherwise end the string at once.
    const struct {
        const char* name;
        std::function<QByteArray()> make;
        TDropReason reason;
    } cases[] = {
        {"bad MAC",
         [&] {
             QByteArray d = datagram(ok);
             // Flipping one bit of the last byte changes it whatever its value was, so the MAC
             // cannot match.
             d[d.size() - 1] = char(d[d.size() - 1] ^ 0x40);
             return d;
         },
         TDropReason::BadMac},
        {"another site's key", line(ok, 0, -1, NewSiteKey()), TDropReason::BadMac},
        {"sent three minutes ago", line(ok, -180000), TDropReason::Stale},
        {"sent three minutes ahead", line(ok, 180000), TDropReason::Stale},
        {"a computer not registered", line(ok, 0, 999), TDropReason::UnknownSender},
        {"a registered id under another name",
         line(ok, 0, -1, QByteArray(), QStringLiteral("CAIXA")), TDropReason::UnknownSender},
        {"a message number the suite does not send",
         line(QStringLiteral("BROADCAST=Computer=PEAO;Message=7;iParam=0")),
         TDropReason::UnknownMessage},
        {"a class outside the frame's windows",
         line(QStringLiteral("broadcast=Computer=PEAO;ClassName=TForm;Message=50")),
         TDropReason::UnknownMessage},
        {"a text parameter above 255 characters",
         line(QStringLiteral("BROADCAST=Computer=PEAO;Message=50;sParam=\"") +
              QString(256, QLatin1Char('x')) + QLatin1Char('"')),
         TDropReason::Oversized},
        {"a sender name above 63 characters",
         line(QStringLiteral("oi"), 0, -1, QByteArray(), QString(64, QLatin1Char('P'))),
         TDropReason::Oversized},
        {"a datagram above 1,400 bytes", [] { return QByteArray(1401, 'Q'); },
         TDropReason::Oversized},
        {"garbage", [] { return QByteArray("\x00\x01garbage", 9); }, TDropReason::Malformed},
    };
    for (const auto& c : cases)
        expectDropped(c.name, c.make, c.reason);

    // A genuine message is taken once; the same datagram again is a replay.
    const QByteArray genuine = datagram(QStringLiteral("genuína"));
    QUdpSocket station;
    send(station, genuine);
    ASSERT_TRUE(WaitFor([&] { return !a->lines.isEmpty(); }, 5000));
    EXPECT_EQ(a->lines, QStringList{QStringLiteral("genuína")});
    // Cleared because expectDropped requires that no line has been received.
    a->lines.clear();
    // Both copies come from an address other than that of the first, so a replay is recognised by
    // its content and not by who sends it.
    expectDropped(
        "replayed", [&] { return genuine; }, TDropReason::Replayed);
}

} // namespace
