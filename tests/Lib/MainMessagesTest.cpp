// What a program's main window does with the station messages: the unread-messages check
// and its question, the record of a new message making it run again, and a station
// broadcast between two stations reaching the local windows on both sides.
#include "Lib/MainMessages.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/SiteKey.h"
#include "platform/UserInterface.h"
#include "tests/support/Stations.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test runs as the station CAIXA, with ADMIN logged in on connection 41. The object under
// test is real; the question box and the opening of the mailbox are replaced by recorders, so a
// test reads what was asked in questions and how often the mailbox opened in mailboxes. Tests push
// time and records in by hand through Tick and MessageReceived; the broadcast test alone activates
// the messenger and uses real ports.
class MainMessagesTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        portCaixa = FreeUdpPort();
        portCozinha = FreeUdpPort();
        // The two stations share one machine, so each gets a port of its own and a broadcast has
        // to go to both.
        SetBroadcastPorts({portCaixa, portCozinha});
        TSessionInfo& info = SessionInfo();
        // The session info is shared by the whole process, so it starts blank here and is blanked
        // again in TearDown.
        info = TSessionInfo();
        info.OSComputerName = QStringLiteral("CAIXA");
        info.ComputerID = RegisterStation(QStringLiteral("CAIXA"), portCaixa);
        // Records are compared with this number: one carrying 41 in iParam is this session's own,
        // one carrying 77 comes from another.
        info.ConnectionID = 41;
        info.CurrentUser.ID = QStringLiteral("ADMIN");
        iniPath = folder.filePath(QStringLiteral("System.ini"));
        // The key file belongs to the path of the ini file. The broadcast test passes the same
        // iniPath to Activate, so the window works with the key that the other peers get from the
        // key member.
        ASSERT_TRUE(SiteKey::Create(SiteKey::PathFor(iniPath)));
        key = SiteKey::Read(SiteKey::PathFor(iniPath));
        // Checks on each question that No is the default answer, then replies with whatever the
        // test has put in answer. The handler captures the fixture, so TearDown must remove it.
        UserInterface::SetBoxHandler([this](const UserInterface::Box& box) {
            questions << box.text;
            EXPECT_EQ(box.defaultAnswer, UserInterface::Answer::No);
            return answer;
        });
        main = std::make_unique<TMainWindowMessages>(nullptr, windows);
        main->OpenMailbox = [this] { ++mailboxes; };
    }
    void TearDown() override {
        // The object under test goes first, while the window registry it was built on and the
        // database still exist.
        main.reset();
        UserInterface::SetBoxHandler({});
        SessionInfo() = TSessionInfo();
        DatabaseTest::TearDown();
    }
    // Status is a set of bits: 4 marks a message deleted by its sender, 8 one deleted by its
    // recipient, and 12 is both.
    void addMessage(const QString& to, int status, bool read) {
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                         "Mensagem, Status, Lida) VALUES ('COZINHA', :D, 'Pedido', "
                                         "'texto', :S, :L)"),
                          QVariantList{to, status, read ? 1 : 0});
    }
    // Calls Tick directly, so the count of ticks is exact and no test waits for a timer.
    void ticks(int n) {
        for (int i = 0; i < n; ++i)
            main->Tick();
    }
    // Builds the record that announces a new message: the sending connection goes in iParam and
    // the user it is meant for in the text.
    TMyMessage record(qint32 message, quint32 connection, const QString& user) {
        TMyMessage m;
        m.iMessage = message;
        m.iParam = connection;
        m.setText(user);
        return m;
    }

    QTemporaryDir folder;
    QString iniPath;
    QByteArray key;
    quint16 portCaixa = 0, portCozinha = 0;
    TLocalWindows windows;
    std::unique_ptr<TMainWindowMessages> main;
    QStringList questions;
    UserInterface::Answer answer = UserInterface::Answer::No;
    int mailboxes = 0;
};

TEST_F(MainMessagesTest, UnreadMessagesAreTheUsersUnreadOnesNotDeletedByHim) {
    // Of ADMIN's five rows, the ones with status 0 and 4 count. The third is already read, and 8
    // and 12 both carry the recipient's bit. A check for a status equal to 8, instead of for the
    // bit, would let the 12 through and give 3.
    addMessage(QStringLiteral("ADMIN"), 0, false);
    addMessage(QStringLiteral("ADMIN"), 4, false); // deleted by its sender only
    addMessage(QStringLiteral("ADMIN"), 0, true);
    addMessage(QStringLiteral("ADMIN"), 8, false);
    addMessage(QStringLiteral("ADMIN"), 12, false);
    addMessage(QStringLiteral("GARCOM"), 0, false);
    EXPECT_EQ(TMainWindowMessages::UnreadMessages(QStringLiteral("ADMIN")), 2);
    EXPECT_EQ(TMainWindowMessages::UnreadMessages(QStringLiteral("GARCOM")), 1);
}

TEST_F(MainMessagesTest, TheThirdTickAsksOnceAndYesOpensTheMailbox) {
    // Singular and plural differ in the verb, the noun and the pronoun, hence both texts in full.
    const std::pair<int, const char*> cases[] = {
        {1, "Existe 1 mensagem não lida em sua caixa de mensagens.\r\n\r\nVocê quer vê-la agora?"},
        {2, "Existem 2 mensagens não lidas em sua caixa de mensagens.\r\n\r\n"
            "Você quer vê-las agora?"},
    };
    // The rows add up: the second pass inserts one more beside the first, which gives its count of
    // 2.
    for (const auto& [count, text] : cases) {
        addMessage(QStringLiteral("ADMIN"), 0, false);
        // With the tag back at 0, the third tick from here asks again.
        main->msMensagens.Tag = 0;
        questions.clear();
        ticks(2);
        EXPECT_TRUE(questions.isEmpty());
        ticks(1);
        EXPECT_EQ(questions, QStringList{QString::fromUtf8(text)});
        // The messages are still unread, yet further ticks stay silent until the tag is reset.
        ticks(5);
        EXPECT_EQ(questions.size(), 1) << count;
    }
    EXPECT_EQ(mailboxes, 0);
    answer = UserInterface::Answer::Yes;
    // Called directly, the check asks at once, without waiting for ticks.
    main->CheckUnreadMessages();
    EXPECT_EQ(mailboxes, 1);
}

TEST_F(MainMessagesTest, NoUnreadMessageAsksNothing) {
    addMessage(QStringLiteral("ADMIN"), 8, false);
    ticks(3);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MainMessagesTest, ANewMessageForThisUserFromAnotherSessionAsksAgain) {
    // This row stays unread through all the cases, so a question depends only on whether the
    // record restarted the ticks.
    addMessage(QStringLiteral("ADMIN"), 0, false);
    int forwarded = 0;
    main->FOnMessage = [&](TMyMessage&) { ++forwarded; };
    // Uses up the first check, so that a later question can come only from a record.
    ticks(3);
    ASSERT_EQ(questions.size(), 1);
    // The first case also shows that the user name is compared without regard to case. Each of the
    // others changes one thing that must stop the question: the connection, the user or the
    // message number.
    const struct {
        const char* name;
        TMyMessage record;
        bool asks;
    } cases[] = {
        {"this user, another session", record(50, 77, QStringLiteral("admin")), true},
        {"this session's own", record(50, 41, QStringLiteral("ADMIN")), false},
        {"another user", record(50, 77, QStringLiteral("GARCOM")), false},
        {"another message", record(49, 77, QStringLiteral("ADMIN")), false},
    };
    for (auto c : cases) {
        questions.clear();
        main->MessageReceived(c.record);
        ticks(3);
        EXPECT_EQ(questions.size(), c.asks ? 1 : 0) << c.name;
    }
    // The window's own handler sees all four records, including the three that did not restart the
    // check.
    EXPECT_EQ(forwarded, 4);
}

TEST_F(MainMessagesTest, AStationBroadcastReachesTheLocalWindowsOnBothSides) {
    // This station: the main window and a mailbox of its own; another program of this
    // computer with a window.
    QObject mailbox, siblingWindow;
    QList<TMyMessage> atMailbox, atSibling;
    int atMain = 0;
    windows.Register(&mailbox, QStringLiteral("T_fmDLMensagens"),
                     [&](TMyMessage& m) { atMailbox << m; });
    main->FOnMessage = [&](TMyMessage&) { ++atMain; };
    main->Activate(iniPath, QStringLiteral("T_fmPRQuirel"));
    ASSERT_TRUE(main->msMensagens.Active());
    // The sibling has no messenger of its own. It joins through the local channel, with the same
    // key and computer name, so what it gets from the other station was passed on by this one.
    TLocalWindows sibling;
    ASSERT_TRUE(sibling.OpenChannel(key, QStringLiteral("CAIXA"), nullptr));
    sibling.Register(&siblingWindow, QStringLiteral("T_fmCaixa"),
                     [&](TMyMessage& m) { atSibling << m; });

    // The other station: its main window and one window more.
    TStationPeer cozinha(QStringLiteral("COZINHA"), key, portCozinha);
    QObject cozinhaWindow;
    QList<TMyMessage> atCozinha;
    cozinha.windows.Register(&cozinhaWindow, QStringLiteral("T_fmDLPedidos"),
                             [&](TMyMessage& m) { atCozinha << m; });
    cozinha.messenger.Activate();

    EXPECT_EQ(StationBroadcast(cozinha.windows, &cozinha.messenger, nullptr, 50, 77, QString(), 0,
                               QStringLiteral("ADMIN")),
              1);
    ASSERT_EQ(atCozinha.size(), 1);
    EXPECT_TRUE(cozinha.received.empty()); // the caller's window is skipped
    // The record reaches this side by UDP and the sibling through the channel, so both have to be
    // waited for.
    ASSERT_TRUE(WaitFor([&] { return atMain == 1 && !atSibling.isEmpty(); }, 5000));
    ASSERT_EQ(atMailbox.size(), 1);
    EXPECT_EQ(atMailbox[0].iMessage, 50);
    EXPECT_EQ(atMailbox[0].iParam, 77u);
    EXPECT_EQ(atMailbox[0].text(), QStringLiteral("ADMIN"));
    EXPECT_EQ(atSibling[0].text(), QStringLiteral("ADMIN"));
    // The record made the check run again.
    EXPECT_EQ(main->msMensagens.Tag, 0);

    // This station's own broadcast: its windows get it once, though its line comes back.
    atMailbox.clear();
    StationBroadcast(windows, &main->msMensagens, nullptr, 50, 41, QString(), 0,
                     QStringLiteral("GARCOM"));
    // It reaches the other station, as the other station's own broadcast did.
    ASSERT_TRUE(WaitFor([&] { return cozinha.lines.size() == 2; }, 5000));
    EXPECT_EQ(cozinha.lines[1], QStringLiteral("BROADCAST=Computer=CAIXA;System=1;ClassName=T_fm;"
                                               "Message=50;iParam=41;sParam=\"GARCOM\""));
    // The condition cannot hold, so this is a plain pause that gives a second copy time to arrive
    // before the counts are checked.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(atMailbox.size(), 1);
    EXPECT_EQ(atMain, 1);
}

} // namespace
