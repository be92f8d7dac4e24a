// The mailbox and the new message window driven with the keyboard and the mouse: the two
// pages, the read marks stored when the list goes, deleting on one side, sorting, and a
// message written, refused without subject, stored and announced.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Forms/fmDLMensagens.h"
#include "Lib/LocalWindows.h"
#include "tests/Forms/FormsFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>

namespace {

// ADMIN is logged on with two messages received and one sent, so each page has something different
// to list. The window is a member, built before SetUp inserts these rows, and tests show it
// through open().
class MailboxWindowTest : public FormsFixture {
protected:
    void SetUp() override {
        FormsFixture::SetUp();
        admin = addUser(QStringLiteral("ADMIN"));
        ana = addUser(QStringLiteral("ANA"));
        beto = addUser(QStringLiteral("BETO"));
        ExecuteSQL(
            QStringLiteral("INSERT INTO vwRegras (RegraID, RegraNome) VALUES (7, 'Cozinha')"));
        // ANA is the only member of rule 7, so a message to the group "*Cozinha" must end up with
        // her alone.
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuariosRegras (UsuarioID, RegraID) VALUES "
                                         "(:U, 7)"),
                          QVariantList{ana.toInt()});
        SessionInfo().CurrentUser.ID = admin;
        SessionInfo().ConnectionID = 3;
        addMessage(ana, admin, QStringLiteral("Batata"), QStringLiteral("Acabou a batata."),
                   QStringLiteral("2026-01-10 09:00:00.000"));
        // This subject starts with a small letter and the other received one with a capital, and
        // the dates are in different months, so that a wrong sort gives a visibly different order.
        addMessage(beto, admin, QStringLiteral("alface"), QStringLiteral("Chegou alface."),
                   QStringLiteral("2026-03-02 18:30:00.000"));
        addMessage(admin, beto, QStringLiteral("Caixa"), QStringLiteral("Fechar às 23h."),
                   QStringLiteral("2026-03-01 12:00:00.000"));
    }
    static QString addUser(const QString& name) {
        ExecuteWithParams(QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome) VALUES (:N)"),
                          QVariantList{name});
        // The highest code is the row just inserted, as nothing else adds users meanwhile. It is
        // returned as text, the form in which the session and the message rows take it here.
        return LookupValue(QStringLiteral("SELECT MAX(UsuarioID) FROM vwUsuarios")).toString();
    }
    static void addMessage(const QString& from, const QString& to, const QString& subject,
                           const QString& text, const QString& when) {
        // Status 0 and Lida 0 mean present on both sides and unread, the starting point for the
        // delete and read mark tests.
        ExecuteWithParams(QStringLiteral("INSERT INTO Mensagens (Remetente, Destinatário, Assunto, "
                                         "Mensagem, DataDaInclusão, Status, Lida) VALUES (:R, :D, "
                                         ":A, :M, :W, 0, 0)"),
                          QVariantList{from, to, subject, text, when});
    }
    // Rows are read from top to bottom as displayed, so a comparison checks the order as well as
    // the content.
    static QStringList column(QTreeWidget* list, int c) {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(c);
        return texts;
    }
    static QVariant stored(const QString& field, const QString& subject) {
        // The subject serves as the key, so each test needs subjects that occur once.
        return LookupValue(QStringLiteral("Mensagens"), field,
                           QStringLiteral("Assunto = ") + QuoteText(subject));
    }
    // The window must be active and its pending events handled before keys or focus mean anything.
    // Call this after changing data the first list should show.
    void open() {
        mailbox.show();
        QApplication::setActiveWindow(&mailbox);
        mailbox.activateWindow();
        QCoreApplication::processEvents();
    }
    // Presses a key on the window.
    void press(int k) {
        // The key goes to the focused widget as a real one would, or to the window when nothing
        // has the focus. Events are then processed so that the effects are in place before the
        // next check.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mailbox,
                        Qt::Key(k));
        QCoreApplication::processEvents();
    }

    QString admin, ana, beto;
    T_fmDLMensagens mailbox;
};

TEST_F(MailboxWindowTest, EachPageListsItsMessagesTheLatestFirst) {
    open();
    EXPECT_EQ(mailbox.windowTitle(), QStringLiteral("Mensagens"));
    QTreeWidget* list = mailbox.lvMensagens;
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Remetente"));
    // BETO wrote in March and ANA in January, so BETO comes first although the rows were inserted
    // the other way round.
    EXPECT_EQ(column(list, 1), (QStringList{QStringLiteral("BETO"), QStringLiteral("ANA")}));
    EXPECT_EQ(column(list, 3), (QStringList{QStringLiteral("02/03/2026 18:30:00"),
                                            QStringLiteral("10/01/2026 09:00:00")}));
    // The first is focused and its text shown.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    EXPECT_EQ(mailbox.meMensagem->toPlainText(), QStringLiteral("Chegou alface."));
    // The text below follows the current item, even when it is changed by code rather than by a
    // click.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_EQ(mailbox.meMensagem->toPlainText(), QStringLiteral("Acabou a batata."));

    // The second page lists what ADMIN sent, so the same column now names the other party, the
    // recipient.
    mailbox.tcPaginas->setCurrentIndex(1);
    EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Destinatário"));
    EXPECT_EQ(column(list, 2), QStringList{QStringLiteral("Caixa")});
}

TEST_F(MailboxWindowTest, AColumnClickSortsByItsTextInAnyCaseOrByDate) {
    open();
    QTreeWidget* list = mailbox.lvMensagens;
    const auto clickHeader = [&](int c) {
        QHeaderView* header = list->header();
        // The click lands a few pixels inside the section, not on its border, where a press could
        // start a resize. The position is taken from the viewport, so it holds when the header is
        // scrolled.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
    };
    // The column's values as the sort of its last click orders them.
    const auto expected = [&](QStringList ascending) {
        // The direction is read from the header after the click, so the test does not depend on
        // which way a first click sorts. The list is a copy and can be reversed in place.
        if (list->header()->sortIndicatorOrder() == Qt::DescendingOrder)
            std::reverse(ascending.begin(), ascending.end());
        return ascending;
    };
    // In any case "alface" comes before "Batata"; by the date's text "02/03" would come
    // before "10/01".
    for (int click = 0; click < 2; ++click) {
        clickHeader(2);
        // Two clicks cover both directions. Comparing plain character codes would put "Batata"
        // first, since B is 66 and a is 97.
        EXPECT_EQ(column(list, 2), expected({QStringLiteral("alface"), QStringLiteral("Batata")}));
    }
    for (int click = 0; click < 2; ++click) {
        clickHeader(3);
        EXPECT_EQ(column(list, 3), expected({QStringLiteral("10/01/2026 09:00:00"),
                                             QStringLiteral("02/03/2026 18:30:00")}));
    }
}

TEST_F(MailboxWindowTest, ReadMarksAreStoredWhenTheListGoes) {
    open();
    QTreeWidget* list = mailbox.lvMensagens;
    // The user ticks the first message as read.
    QTreeWidgetItem* first = list->topLevelItem(0);
    const QRect row = list->visualItemRect(first);
    QStyleOptionViewItem option;
    // The style works out where the tick box lies in this row, and reserves room for one only when
    // the option says the item has it. A click elsewhere in the row would only select it.
    option.rect = row;
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    // Shows that the click hit the box; otherwise the database checks below would prove nothing.
    ASSERT_EQ(first->checkState(0), Qt::Checked);
    // The tick lives only in the list so far. Changing the page replaces the list, and that is
    // when the mark is written.
    EXPECT_EQ(stored(QStringLiteral("Lida"), QStringLiteral("alface")).toInt(), 0);
    mailbox.tcPaginas->setCurrentIndex(1);
    EXPECT_EQ(stored(QStringLiteral("Lida"), QStringLiteral("alface")).toInt(), 1);

    mailbox.tcPaginas->setCurrentIndex(0);
    // The item is fetched again, because the page changes refilled the list and the earlier
    // pointer may no longer be valid.
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    mailbox.close();
    // Closing the window is the other way the list goes, and an unticked mark is written back just
    // as a ticked one is.
    EXPECT_EQ(stored(QStringLiteral("Lida"), QStringLiteral("alface")).toInt(), 0);
}

TEST_F(MailboxWindowTest, DeleteAsksAndRemovesTheMessageFromThisSideOnly) {
    open();
    QTreeWidget* list = mailbox.lvMensagens;
    list->setFocus();
    // The first item is still current after this, so the refusal shows that F6 goes by the
    // selection.
    list->clearSelection();
    press(Qt::Key_F6);
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Por favor, selecione a mensagem a ser excluída.")});

    // The messages shown pile up in this list and are compared as a whole, so the earlier one must
    // go first.
    boxes.clear();
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    answers = {UserInterface::Answer::No};
    press(Qt::Key_F6);
    EXPECT_EQ(boxes, QStringList{QStringLiteral(
                         "A mensagem selecionada será excluída.\r\n\r\nVocê quer continuar?")});
    EXPECT_EQ(list->topLevelItemCount(), 2);

    answers = {UserInterface::Answer::Yes};
    press(Qt::Key_F6);
    EXPECT_EQ(column(list, 2), QStringList{QStringLiteral("Batata")});
    // The neighbour takes over the selection, so another F6 would have a message to work on.
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    // The row stays in the table: only its Status goes from 0 to 8, which hides it from the
    // recipient.
    EXPECT_EQ(stored(QStringLiteral("Status"), QStringLiteral("alface")).toInt(), 8);
    // Its sender still has it.
    SessionInfo().CurrentUser.ID = beto;
    // The page change reads the list again for the user now in the session, so BETO's sent
    // messages appear in the same window.
    mailbox.tcPaginas->setCurrentIndex(1);
    EXPECT_EQ(column(list, 2), QStringList{QStringLiteral("alface")});
}

TEST_F(MailboxWindowTest, EscClosesTheWindow) {
    open();
    mailbox.lvMensagens->setFocus();
    press(Qt::Key_Escape);
    EXPECT_FALSE(mailbox.isVisible());
}

TEST_F(MailboxWindowTest, ANewMessageIsWrittenStoredAndAnnounced) {
    QObject kitchen;
    QStringList announced;
    // The handler refers to local variables, so it must be unregistered before they go. A failed
    // ASSERT inside the lambdas below leaves only that lambda, so the last line is still reached.
    LocalWindows().Register(&kitchen, QStringLiteral("T_fmPRCozinha"),
                            [&](TMyMessage& m) { announced << m.text(); });
    open();
    mailbox.tcPaginas->setCurrentIndex(1);
    const bool ran = drive(
        [&] {
            mailbox.lvMensagens->setFocus();
            // F5 opens the new message window modally, and this call returns only once that window
            // closes.
            press(Qt::Key_F5);
            return true;
        },
        [&] {
            auto* dialog = qobject_cast<T_fmDLMensagens_Nova*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Nova mensagem"));
            EXPECT_EQ(dialog->cbPara->itemText(0), QStringLiteral("(Todos)"));
            // The user writing is left out of the recipients.
            EXPECT_EQ(dialog->cbPara->findText(QStringLiteral("ADMIN")), -1);
            focus(dialog->cbPara);
            // The asterisk marks a group; the stored row is addressed to its member.
            dialog->cbPara->setCurrentIndex(dialog->cbPara->findText(QStringLiteral("*Cozinha")));
            // Without a subject OK is refused on the subject.
            key(Qt::Key_F12);
            EXPECT_EQ(boxes,
                      QStringList{QStringLiteral("Por favor, informe o assunto desta mensagem.")});
            // The refusal leaves the cursor on the missing field, so the subject can be typed
            // right away.
            EXPECT_EQ(focused(), dialog->edAssunto);
            type(QStringLiteral("Pedido 12"));
            focus(dialog->meMensagem);
            type(QStringLiteral("sem cebola"));
            key(Qt::Key_F12);
        });
    EXPECT_TRUE(ran);
    // Subject and text are stored in capitals, hence the search for "PEDIDO 12". The recipient is
    // ANA's code, not the group's name.
    EXPECT_EQ(stored(QStringLiteral("Destinatário"), QStringLiteral("PEDIDO 12")).toString(), ana);
    EXPECT_EQ(stored(QStringLiteral("Mensagem"), QStringLiteral("PEDIDO 12")).toString(),
              QStringLiteral("SEM CEBOLA"));
    // The announcement carries the code of the recipient, once for the single member of the group.
    EXPECT_EQ(announced, QStringList{ana});
    // The page of the messages sent shows it.
    EXPECT_TRUE(column(mailbox.lvMensagens, 2).contains(QStringLiteral("PEDIDO 12")));
    LocalWindows().Unregister(&kitchen);
}

TEST_F(MailboxWindowTest, TheRecipientGivenIsPreselectedAndCancelStoresNothing) {
    const QVariant before = LookupValue(QStringLiteral("Mensagens"), QStringLiteral("COUNT(*)"));
    T_fmDLMensagens_Nova dialog;
    // Must be set before exec; the name is matched in any case, so "beto" selects BETO.
    dialog.FDestinatario = QStringLiteral("beto");
    drive([&] { return dialog.exec() == QDialog::Accepted; },
          [&] {
              EXPECT_EQ(dialog.cbPara->currentText(), QStringLiteral("BETO"));
              key(Qt::Key_Escape);
          });
    // Counting the rows before and after catches a message stored under whatever subject or
    // recipient.
    EXPECT_EQ(LookupValue(QStringLiteral("Mensagens"), QStringLiteral("COUNT(*)")), before);
}

} // namespace
