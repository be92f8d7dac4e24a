// The service window among the stations of its site: its messenger talks with another
// station, the unread-messages question opens the mailbox as a window of its own and comes
// again when a station says a new message was stored, a message written here reaches the
// other station, and the live sessions window lists this session and another program's.
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/fmConexoesAtivas.h"
#include "Lib/Forms/fmDLMensagens.h"
#include "Lib/Mailbox.h"
#include "Lib/SiteKey.h"
#include "tests/support/Stations.h"
#include "tests/ui/WindowFixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <csignal>

namespace {

// Sets up two stations on one machine: the window's messenger and a peer, which share a site key
// and have a UDP port each. The peer records what reaches it, lines in its own list and memos in
// this fixture, so tests can check both ends. Each test creates the window itself, after these
// settings are in place.
class StationWindowsTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        // The key is created beside the ini file of this test and then read back, so the peer
        // works with the same key as the window's station.
        ASSERT_TRUE(SiteKey::Create(SiteKey::PathFor(iniPath())));
        key = SiteKey::Read(SiteKey::PathFor(iniPath()));
        // Both stations listen on the same host, so they need different ports.
        const quint16 port = FreeUdpPort(), peerPort = FreeUdpPort();
        const qint64 computer = SessionInfo().ComputerID;
        // Written to this computer's own record before any window exists, so the messenger finds
        // the loopback address and its port when the window is created.
        WriteComputerConfig(computer, QStringLiteral("MENSAGENS"), QStringLiteral("Endereço"),
                            "127.0.0.1");
        WriteComputerConfig(computer, QStringLiteral("MENSAGENS"), QStringLiteral("Porta\\CPQV"),
                            int(port));
        // Both ports are named, so what one station sends to all reaches the other on this host.
        SetBroadcastPorts({port, peerPort});
        peer = std::make_unique<TStationPeer>(QStringLiteral("PEER"), key, peerPort);
        // Set before Activate(), so no memo can arrive while there is nothing to record it. The
        // lambda holds this fixture, which is why TearDown destroys the peer explicitly.
        peer->messenger.OnNewMemo = [this](TMainMessenger*, const QString&, const QString&,
                                           const QStringList& lines) { memos << lines; };
        peer->messenger.Activate();
        // One unread message waits for the current user from the start; the mailbox test counts on
        // exactly this one.
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                         "Mensagem, Status, Lida) VALUES ('2', :D, 'Mesa 4', "
                                         "'Sem gelo', 0, 0)"),
                          QVariantList{SessionInfo().CurrentUser.ID});
    }
    // Window and peer go before the base fixture takes down what they were built on.
    void TearDown() override {
        window.reset();
        peer.reset();
        WindowFixture::TearDown();
    }
    // The unread-messages questions, answered yes.
    void answerYes() {
        // Says yes only to the unread-messages question and gives any other box its default
        // answer, so an unexpected box does not block a test. Every text is recorded.
        UserInterface::SetBoxHandler([this](const UserInterface::Box& box) {
            boxes << box.text;
            return box.text.contains(QStringLiteral("não lida")) ? UserInterface::Answer::Yes
                                                                 : box.defaultAnswer;
        });
    }
    // The searched words also occur inside the plural "não lidas", so questions about one message
    // and about several are both counted.
    int questions() const {
        return int(std::count_if(boxes.begin(), boxes.end(), [](const QString& b) {
            return b.contains(QStringLiteral("não lida"));
        }));
    }
    // Looks through the top-level widgets of the whole application, and counts only visible ones,
    // since a closed window may still exist hidden.
    static QList<T_fmDLMensagens*> mailboxes() {
        QList<T_fmDLMensagens*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<T_fmDLMensagens*>(w); m && m->isVisible()) found << m;
        return found;
    }

    QByteArray key;
    std::unique_ptr<TStationPeer> peer;
    QStringList memos;
};

} // namespace

TEST_F(StationWindowsTest, TheServiceWindowsMessengerTalksWithTheOtherStation) {
    window = createWindow();
    TMessenger& messenger = window->msMensagens();
    ASSERT_TRUE(messenger.Active());
    // The same name ends the key under which SetUp stored the port, so the box and its port belong
    // together.
    EXPECT_EQ(messenger.BoxName(), QStringLiteral("CPQV"));
    const QString computer = messenger.Computer();
    // The stations have to find each other by messages, which takes time. Once this side lists the
    // peer, the peer must already list this computer and nobody else.
    ASSERT_TRUE(waitFor([&] { return messenger.UserList.contains(QStringLiteral("PEER")); }, 5000));
    EXPECT_EQ(peer->messenger.UserList, QStringList{computer});

    messenger.SendLine(QStringLiteral("PEER"), QStringLiteral("Mesa 5 pediu a conta"));
    messenger.SendMemo(QStringLiteral("PEER"), {QStringLiteral("Acabou o chope")});
    // Lines and memos are recorded in different places and their order of arrival is not assumed,
    // so the wait covers both.
    ASSERT_TRUE(waitFor([&] { return !peer->lines.isEmpty() && !memos.isEmpty(); }, 5000));
    EXPECT_EQ(peer->lines, QStringList{QStringLiteral("Mesa 5 pediu a conta")});
    EXPECT_EQ(memos, QStringList{QStringLiteral("Acabou o chope")});

    // Destroying the window has to sign its station off, which the peer notices by an empty user
    // list. The messenger reference points into the window and must not be used after this.
    window.reset();
    ASSERT_TRUE(waitFor([&] { return peer->messenger.UserList.isEmpty(); }, 5000));
}

TEST_F(StationWindowsTest, TheUnreadQuestionOpensTheMailboxAndComesAgainWithANewMessage) {
    answerYes();
    window = createWindow();
    // A short interval packs many ticks into the waits below, so the test does not depend on the
    // window's usual pace.
    window->tmPrincipal.setInterval(20);
    ASSERT_TRUE(waitFor([&] { return questions() == 1; }, 5000));
    EXPECT_EQ(boxes.last(), QStringLiteral("Existe 1 mensagem não lida em sua caixa de mensagens."
                                           "\r\n\r\nVocê quer vê-la agora?"));
    // A window of its own, over the messages received.
    ASSERT_EQ(mailboxes().size(), 1);
    // Kept to prove later that the second question reuses this very window and does not open
    // another.
    T_fmDLMensagens* mailbox = mailboxes()[0];
    EXPECT_TRUE(mailbox->isWindow());
    EXPECT_EQ(mailbox->lvMensagens->topLevelItemCount(), 1);

    // Another station stores a message for this user and says so.
    ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                     "Mensagem, Status, Lida) VALUES ('2', :D, 'Mesa 9', "
                                     "'Conta', 0, 0)"),
                      QVariantList{SessionInfo().CurrentUser.ID});
    // The insert alone only changes the database. This announcement from the peer, addressed to
    // the current user, is what tells the service window that there is something new.
    StationBroadcast(peer->windows, &peer->messenger, nullptr, NewMailMessage, 9999, QString(), 0,
                     SessionInfo().CurrentUser.ID);
    // Showing the mailbox did not mark the first message as read, so the second question speaks of
    // 1 + 1 = 2 messages.
    ASSERT_TRUE(waitFor([&] { return questions() == 2; }, 5000));
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Existem 2 mensagens")));
    // The same mailbox, with both.
    EXPECT_EQ(mailboxes(), QList<T_fmDLMensagens*>{mailbox});
    // The open list must have been filled again, since it held one line before.
    EXPECT_EQ(mailbox->lvMensagens->topLevelItemCount(), 2);
    // The search for mailboxes covers the whole application, so one left open would be counted by
    // a later test.
    mailbox->close();
}

TEST_F(StationWindowsTest, AMessageWrittenHereIsAnnouncedToTheOtherStation) {
    ExecuteSQL(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome) VALUES ('ANA')"));
    // The new user's number is given by the database, so it is read back as the highest one right
    // after the insert.
    const QString ana =
        LookupValue(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios")).toString();
    // The window has to exist before sending, because the announcement goes out through its
    // messenger.
    window = createWindow();
    // Send answers with the numbers of the users it wrote to, here only the one found for the
    // name.
    EXPECT_EQ(Mailbox::Send(QStringLiteral("ANA"), QStringLiteral("Troca de turno"),
                            QStringLiteral("Às 18h")),
              QStringList{ana});
    ASSERT_TRUE(waitFor([&] { return !peer->lines.isEmpty(); }, 5000));
    // The announcement travels as an ordinary messenger line, so the peer receives text and it has
    // to be parsed before its parts can be checked.
    const auto b = ParseBroadcastLine(peer->lines.last());
    ASSERT_TRUE(b.has_value()) << peer->lines.last().toStdString();
    EXPECT_EQ(b->computer, window->msMensagens().Computer());
    EXPECT_EQ(b->message, NewMailMessage);
    // The number parameter names the session that sent the message, and the text parameter the
    // user it is for.
    EXPECT_EQ(qint64(b->iParam), SessionInfo().ConnectionID);
    EXPECT_EQ(b->sParam, ana);
}

TEST_F(StationWindowsTest, TheLiveSessionsListThisOneAndAnotherProgramsToWriteTo) {
    QProcess other;
    // Passes the other program's error output on to that of the test, where a failed start can be
    // read.
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
                QStringList{QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath()} +
                    logonArguments());
    ASSERT_TRUE(other.waitForStarted(10000));
    // A started process has not necessarily logged on yet. Its row in vwConexoes, found by process
    // id, shows that it has, and the window is opened only then so that it lists both sessions.
    ASSERT_TRUE(waitFor(
        [&] {
            return LookupValue(QStringLiteral("vwConexoes"), QStringLiteral("COUNT(*)"),
                               QStringLiteral("SPID = %1").arg(other.processId()))
                       .toInt() > 0;
        },
        20000));

    T_fmConexoesAtivas sessions;
    sessions.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(sessions.windowTitle(), QStringLiteral("Conexões Ativas"));
    TTable& list = sessions.qeConexoes;
    ASSERT_EQ(list.recordCount(), 2);
    // This session is the one selected.
    EXPECT_EQ(list.dataFieldByName(QStringLiteral("Conexão")).value().toLongLong(),
              SessionInfo().ConnectionID);
    EXPECT_EQ(list.dataFieldByName(QStringLiteral("Mensagem")).displayText(),
              QStringLiteral("Conexão corrente"));
    // The number is padded with zeros to three digits: connection 7 would read 00.007.
    EXPECT_EQ(list.dataFieldByName(QStringLiteral("Conexão")).displayText(),
              QStringLiteral("00.%1").arg(SessionInfo().ConnectionID, 3, 10, QLatin1Char('0')));
    TDBGrid* grid = sessions.grConexoes;
    const int own = list.recNo();
    // Record numbers count from zero and there are exactly two rows, so 1 - own turns 0 into 1 and
    // 1 into 0.
    const int another = 1 - own;
    // Finds the column by its field, so the test does not depend on the order of the columns. An
    // unknown field gives an invalid index.
    const auto cell = [&](int row, const QString& field) {
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->dataModel()->columnField(c) == list.findDataField(field))
                return grid->model()->index(row, c);
        return QModelIndex();
    };
    EXPECT_EQ(cell(another, QStringLiteral("Mensagem")).data().toString(),
              QStringLiteral("Enviar mensagem..."));

    // A click on this session's message cell writes nothing; on the other's it writes to
    // its user.
    QString preselected;
    int dialogs = 0;
    // Must be called before the click: the dialog is modal and the click returns only after it
    // closes. The zero timer then fires inside the dialog's event loop, notes the recipient and
    // rejects the dialog. If no dialog opened, it counts nothing.
    const auto capture = [&] {
        QTimer::singleShot(0, [&] {
            if (auto* d = qobject_cast<T_fmDLMensagens_Nova*>(QApplication::activeModalWidget())) {
                ++dialogs;
                preselected = d->FDestinatario;
                d->done(QDialog::Rejected);
            }
        });
    };
    const auto click = [&](const QModelIndex& index, bool twice) {
        // visualRect() answers in viewport coordinates, so the mouse events go to the viewport and
        // not to the grid.
        const QPoint at = grid->visualRect(index).center();
        // A double click is a click and then the second press.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        if (twice) QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
    capture();
    click(cell(another, QStringLiteral("Usuário")), true);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(preselected, QStringLiteral("ADMIN"));
    capture();
    click(cell(own, QStringLiteral("Mensagem")), false);
    // Lets the timer armed above run out while no dialog is open. Left pending, it would fire in
    // the next dialog and mix the two checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs, 1);
    capture();
    click(cell(another, QStringLiteral("Mensagem")), false);
    EXPECT_EQ(dialogs, 2);
    sessions.close();

    ::kill(pid_t(other.processId()), SIGTERM);
    // The other program has to end by itself on SIGTERM within the limit; a QProcess destroyed
    // while its program still runs would kill it.
    EXPECT_TRUE(other.waitForFinished(15000));
}
