// The users' mailbox: messages to a user, a group or everyone, never to the sender, each
// announced to the local windows; the pages of received and sent messages; deleting on one
// side; marking read.
#include "Lib/Mailbox.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/LocalWindows.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

using namespace Mailbox;

// Sets up three users and one group, with ADMIN as the current user, and a listener that collects
// what is announced to the local windows.
class MailboxTest : public DatabaseTest {
protected:
    void SetUp() override {
        // The base must run first, since the inserts below need its database.
        DatabaseTest::SetUp();
        admin = addUser(QStringLiteral("ADMIN"));
        ana = addUser(QStringLiteral("ANA"));
        beto = addUser(QStringLiteral("BETO"));
        ExecuteSQL(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (7, 'Cozinha')"));
        // ADMIN and ANA belong to group 7 and BETO does not, so a message from ADMIN to the group
        // should reach ANA alone.
        for (const QString& member : {admin, ana})
            ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuariosRegras (UsuarioID, RegraID) "
                                             "VALUES (:U, 7)"),
                              QVariantList{member.toInt()});
        // Send takes no sender argument; the sender is the current user of the session.
        SessionInfo().CurrentUser.ID = admin;
        SessionInfo().ConnectionID = 5;
        // The name starts with T_fm so that broadcasts using the usual prefix reach it. The text
        // announced is the recipient's ID, which is why the tests can compare it with the stored
        // recipients.
        LocalWindows().Register(&window, QStringLiteral("T_fmDLMensagens"),
                                [this](TMyMessage& m) { announced << m.text(); });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to be removed before the fixture goes away.
        // The session is then reset so that no user carries over into the next test.
        LocalWindows().Unregister(&window);
        SessionInfo() = TSessionInfo();
        DatabaseTest::TearDown();
    }
    static QString addUser(const QString& name) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome) VALUES (:N)"),
                          QVariantList{name});
        // The highest ID is taken as that of the user just inserted, which holds as long as IDs
        // rise and nothing else inserts in between.
        return LookupValue(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios")).toString();
    }
    // Recipients are read in the order of Código, so the lists expected by the tests depend on
    // order as well as content.
    static QStringList storedFor() {
        QStringList ids;
        TOneOffQuery d(QStringLiteral("SELECT Destinatário FROM Mensagens ORDER BY Código"));
        if (!d.empty())
            for (d->first(); !d->eof(); d->next())
                ids << d->field(0).asString();
        return ids;
    }

    QString admin, ana, beto;
    QObject window;
    QStringList announced;
};

TEST_F(MailboxTest, AMessageGoesToTheChosenRecipientsButNeverToTheSender) {
    // A leading "*" marks a group and an empty recipient means everyone. Writing only to oneself
    // is no error: it gives an empty list.
    const struct {
        const char* name;
        QString recipient;
        QStringList expected;
    } cases[] = {
        {"a user", QStringLiteral("BETO"), {beto}},
        {"a group the sender belongs to", QStringLiteral("*Cozinha"), {ana}},
        {"everyone", QString(), {ana, beto}},
        {"the sender alone", QStringLiteral("ADMIN"), {}},
    };
    for (const auto& c : cases) {
        // Both the table and the announcements are emptied, or the rows of one case would count in
        // the next.
        ExecuteSQL(QStringLiteral("DELETE FROM Mensagens"));
        announced.clear();
        EXPECT_EQ(Send(c.recipient, QStringLiteral("Pedido 12"), QStringLiteral("Sem cebola")),
                  c.expected)
            << c.name;
        EXPECT_EQ(storedFor(), c.expected) << c.name;
        // Each recipient's main window hears of it.
        EXPECT_EQ(announced, c.expected) << c.name;
    }
    // The last case stored nothing, so this message is the single row in the table and the query
    // below needs no filter.
    Send(QStringLiteral("BETO"), QStringLiteral("Pedido 12"), QStringLiteral("it's \"quoted\""));
    const QVariantList row = LookupValue(QStringLiteral("SELECT Remetente, Assunto, Mensagem, "
                                                        "Lida, Status FROM Mensagens"))
                                 .toList();
    // The elements are read by index below, so a wrong size has to stop the test here.
    ASSERT_EQ(row.size(), 5);
    EXPECT_EQ(row[0].toString(), admin);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Pedido 12"));
    EXPECT_EQ(row[2].toString(), QStringLiteral("it's \"quoted\""));
    EXPECT_EQ(row[3].toInt(), 0);
    EXPECT_EQ(row[4].toInt(), 0);
}

TEST_F(MailboxTest, AMessageWithoutSubjectIsRefusedAndNothingStored) {
    try {
        // A subject made only of spaces counts as missing.
        Send(QStringLiteral("ANA"), QStringLiteral("   "), QStringLiteral("texto"));
        FAIL() << "no error";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Por favor, informe o assunto desta mensagem."));
    }
    // The refusal has to come before anything is written or announced.
    EXPECT_TRUE(storedFor().isEmpty());
    EXPECT_TRUE(announced.isEmpty());
}

TEST_F(MailboxTest, RecipientsAreTheOtherUsersAndTheGroups) {
    const QStringList choices = Recipients(admin);
    EXPECT_TRUE(choices.contains(QStringLiteral("*Cozinha")));
    EXPECT_TRUE(choices.contains(QStringLiteral("ANA")));
    EXPECT_TRUE(choices.contains(QStringLiteral("BETO")));
    EXPECT_FALSE(choices.contains(QStringLiteral("ADMIN")));
    // Comparing with a sorted copy checks the order without listing the names. As "*" sorts before
    // letters, groups come first.
    QStringList sorted = choices;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(choices, sorted);
}

TEST_F(MailboxTest, EachSideSeesAndDeletesItsOwnCopy) {
    // ANA becomes the sender, so ADMIN's received page and ANA's sent page show the same two
    // messages.
    SessionInfo().CurrentUser.ID = ana;
    Send(QStringLiteral("ADMIN"), QStringLiteral("Antiga"), QStringLiteral("o chefe's"));
    // The update has no filter and must run before the second Send, so that only the first message
    // gets the old date. The pages list the newest first, which puts "Nova" at index 0.
    ExecuteSQL(QStringLiteral("UPDATE Mensagens SET DataDaInclusão = '2026-01-01 10:00:00.000'"));
    Send(QStringLiteral("ADMIN"), QStringLiteral("Nova"), QString(600, QLatin1Char('x')));

    std::vector<TMessage> received = Load(TPage::Received, admin);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].subject, QStringLiteral("Nova"));
    EXPECT_EQ(received[0].otherUser, QStringLiteral("ANA"));
    // The preview is cut to 512 of the 600 characters while the full text is kept.
    EXPECT_EQ(received[0].preview.size(), 512);
    EXPECT_EQ(received[0].text.size(), 600);
    EXPECT_EQ(received[1].text, QStringLiteral("o chefe's"));
    EXPECT_EQ(OtherUserTitle(TPage::Received), QStringLiteral("Remetente"));

    // The older message is marked and the newer one deleted, so the one left at index 0 after
    // reloading must be the read one.
    SetRead(received[1].id, true);
    Delete(TPage::Received, {received[0].id});
    received = Load(TPage::Received, admin);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_TRUE(received[0].read);
    // The sender still has both.
    const std::vector<TMessage> sent = Load(TPage::Sent, ana);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].otherUser, QStringLiteral("ADMIN"));
    // The reverse check: deleting both on the sender's side leaves the recipient's remaining
    // message in place.
    Delete(TPage::Sent, {sent[0].id, sent[1].id});
    EXPECT_TRUE(Load(TPage::Sent, ana).empty());
    EXPECT_EQ(Load(TPage::Received, admin).size(), 1u);
}

} // namespace
