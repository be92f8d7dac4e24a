// The base window's behaviour on plain Qt windows: the keyboard conventions, control
// validation and control access.
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/ModalWatcher.h"
#include "Lib/Forms/fm.h"
#include "platform/Errors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// The event goes straight to the widget that has the focus and is handled before the call returns,
// so a test must focus a control first.
void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(QApplication::focusWidget(), &e);
}

void type(const QString& text) {
    // Only the dot gets a real key code, because the form treats that key specially. The other
    // characters travel as text alone, so keys such as Space or Enter must go through press.
    for (const QChar c : text)
        press(c == QLatin1Char('.') ? Qt::Key_Period : Qt::Key_unknown, Qt::NoModifier, QString(c));
}

// A dialog as the record-editing windows have them: edits, a value, a date, a combo box
// and the OK/Cancel panel (tag 255, two buttons).
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The session is shared by the whole process; without the reset, the ADMIN user set by one
        // test would change the typing rules in the next.
        SessionInfo() = TSessionInfo();
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w :
             std::initializer_list<QWidget*>{edNome, edUsuario, edSenha, spValor, dtData, cbTipo})
            layout->addWidget(w);
        // The form knows the user name edit by its object name, so this control needs one while
        // the others go without.
        edUsuario->setObjectName(QStringLiteral("edUsuario"));
        edSenha->setEchoMode(QLineEdit::Password);
        spValor->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        spValor->setRange(0, 1000);
        dtData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        dtData->setDate(QDate(2012, 3, 1));
        cbTipo->addItems({QStringLiteral("Mesa"), QStringLiteral("Balcão")});
        panel->setProperty("tag", 255);
        auto* buttons = new QHBoxLayout(panel);
        buttons->addWidget(ok);
        buttons->addWidget(new QPushButton(QStringLiteral("Cancelar"), panel));
        // The default button is what Enter on the last field presses; its click accepts the
        // dialog.
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        layout->addWidget(panel);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        QCoreApplication::processEvents();
    }
    void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(QApplication::focusWidget(), w);
    }

    // The dialog is declared before fm, so fm, which works on it, is destroyed first.
    QDialog dialog;
    T_fm fm{&dialog, QStringLiteral("_fmDSTeste")};
    QLineEdit* edNome = new QLineEdit;
    QLineEdit* edUsuario = new QLineEdit;
    QLineEdit* edSenha = new QLineEdit;
    QDoubleSpinBox* spValor = new QDoubleSpinBox;
    QDateEdit* dtData = new QDateEdit;
    QComboBox* cbTipo = new QComboBox;
    QWidget* panel = new QWidget;
    QPushButton* ok = new QPushButton(QStringLiteral("OK"));
};

} // namespace

TEST_F(FormTest, TypingIsUpperCaseWithoutAccentsExceptInTheUserNameAndPasswords) {
    focus(edNome);
    type(QStringLiteral("ação à vista"));
    EXPECT_EQ(edNome->text(), QStringLiteral("ACAO A VISTA"));
    // The last key is the character as converted: the final "a" typed is kept as a capital A.
    EXPECT_EQ(fm.LastKey(), int('A'));
    focus(edUsuario);
    type(QStringLiteral("joão"));
    // The user name loses its accent but keeps its case, while a password is left exactly as
    // typed.
    EXPECT_EQ(edUsuario->text(), QStringLiteral("joao"));
    focus(edSenha);
    type(QStringLiteral("Senha"));
    EXPECT_EQ(edSenha->text(), QStringLiteral("Senha"));
    // ADMIN keeps the accents.
    SessionInfo().CurrentUser.Name = QStringLiteral("ADMIN");
    focus(edNome);
    edNome->clear();
    type(QStringLiteral("pão"));
    // For ADMIN only the accent rule is lifted; letters still turn to upper case.
    EXPECT_EQ(edNome->text(), QStringLiteral("PÃO"));
}

TEST_F(FormTest, EnterAndArrowsMoveBetweenFields) {
    focus(edNome);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), edUsuario);
    // The focus is not set again between these presses: each one starts from the control where the
    // last one stopped.
    press(Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), edSenha);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), edUsuario);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), edNome);
    // A combo box opens its list on Down instead of moving on.
    focus(cbTipo);
    press(Qt::Key_Down);
    EXPECT_TRUE(cbTipo->view()->isVisible());
    // The index shows that Down only opened the list and did not also move the choice.
    EXPECT_EQ(cbTipo->currentIndex(), 0);
    cbTipo->hidePopup();
}

TEST_F(FormTest, EnterOnTheLastFieldPressesTheDefaultButtonOfTheOkPanel) {
    bool accepted = false;
    QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
    // cbTipo is the last field before the panel, so Enter has no next field to go to and presses
    // OK.
    focus(cbTipo);
    press(Qt::Key_Return);
    cbTipo->hidePopup();
    EXPECT_TRUE(accepted);
}

TEST_F(FormTest, EscUndoesTypingBeforeItClosesTheDialog) {
    // The text is set before the focus arrives, because Esc goes back to what the edit held when
    // it was entered.
    edNome->setText(QStringLiteral("MARIA"));
    focus(edNome);
    type(QStringLiteral("NA"));
    ASSERT_EQ(edNome->text(), QStringLiteral("MARIANA"));
    press(Qt::Key_Escape);
    EXPECT_EQ(edNome->text(), QStringLiteral("MARIA"));
    EXPECT_TRUE(dialog.isVisible());
    // With nothing left to undo, the second Esc reaches the dialog and closes it.
    press(Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(FormTest, SpaceStepsDatesAndDotTypesTheLocaleSeparator) {
    focus(dtData);
    // From 1 March 2012 one step back gives 29 February; two steps forward then give 2 March.
    press(Qt::Key_Space, Qt::ShiftModifier, QStringLiteral(" "));
    EXPECT_EQ(dtData->date(), QDate(2012, 2, 29));
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_EQ(dtData->date(), QDate(2012, 3, 2));

    focus(spValor);
    // The selected text is replaced by the typing, so "12.5" stands alone. Its dot becomes the
    // comma that the spin box's Brazilian locale needs.
    spValor->selectAll();
    type(QStringLiteral("12.5"));
    // Turns the typed text into the value at once, without waiting for the control to be left.
    spValor->interpretText();
    EXPECT_DOUBLE_EQ(spValor->value(), 12.5);
}

TEST_F(FormTest, ValidateControlNamesTheFieldAndFocusesIt) {
    struct Case {
        const char* text;
        TValueType type;
        double minimum;
        double maximum;
        const char* message; // empty: valid
    };
    // The same 45 is refused between 1 and 31 and accepted without bounds, so the refusal comes
    // from the range and not from the text.
    const std::vector<Case> cases = {
        {"", TValueType::Integer, NoBound, NoBound, "Por favor, preencha o campo \"Dias\"."},
        {"45", TValueType::Integer, 1, 31,
         "Perdão, o valor do campo \"Dias\" deve estar entre 1 e 31."},
        {"45", TValueType::Integer, NoBound, NoBound, ""},
        {"12", TValueType::Integer, 1, 31, ""},
        {"doze", TValueType::Integer, NoBound, NoBound, "'doze' não é um valor inteiro válido."},
        {"2,5", TValueType::Float, 0, 2,
         "Perdão, o valor do campo \"Dias\" deve estar entre 0 e 2."},
        {"qualquer", TValueType::Text, NoBound, NoBound, ""},
    };
    // "2,5" must be read as 2.5, above the maximum of 2. Without a decimal comma it would not be a
    // valid number and the message would differ.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const Case& c : cases) {
        // Each case starts on another control, so the focus tells the outcomes apart: an error
        // moves it to edNome, a valid value leaves it on edUsuario.
        focus(edUsuario);
        edNome->setText(QString::fromUtf8(c.text));
        QString message;
        try {
            // The caption is passed as a label shows it; the messages name the field without the
            // ampersand and the colon.
            ValidateControl(edNome, QStringLiteral("&Dias:"), c.type, c.minimum, c.maximum);
        } catch (const EError& e) {
            message = e.message();
        }
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(QApplication::focusWidget(), *c.message ? edNome : edUsuario) << c.text;
    }
    // The default locale is shared by the process and would otherwise stay Portuguese for the
    // tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST(FormErrorTest, ShowControlErrorOpensTheTabPageOfTheControl) {
    QWidget window;
    auto* tabs = new QTabWidget(&window);
    auto* first = new QWidget;
    auto* second = new QWidget;
    auto* edit = new QLineEdit(second);
    tabs->addTab(first, QStringLiteral("Geral"));
    tabs->addTab(second, QStringLiteral("Preços"));
    window.show();
    QApplication::setActiveWindow(&window);
    try {
        // The edit is on the second page, hidden at first, and a hidden widget cannot hold the
        // focus, so the page has to be opened before the edit is focused.
        ShowControlError(edit, QStringLiteral("Por favor, preencha o campo \"Preço\"."));
        FAIL() << "no error raised";
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Por favor, preencha o campo \"Preço\"."));
    }
    EXPECT_EQ(tabs->currentWidget(), second);
    EXPECT_EQ(QApplication::focusWidget(), edit);
}

TEST_F(FormTest, CtrlAccessEnablesByAccessAndTagAndShowsIt) {
    edSenha->setProperty("tag", -1);
    // Both colours are read before any access changes, to compare with later: an editable control
    // has the normal background, one without access blends into the dialog.
    const QColor window = QApplication::palette(edNome).color(QPalette::Base);
    const QColor parent = dialog.palette().color(QPalette::Window);

    fm.CtrlAccess({edNome, edSenha, cbTipo}, true);
    EXPECT_TRUE(edNome->isEnabled());
    EXPECT_FALSE(edSenha->isEnabled()); // tag -1: never
    EXPECT_EQ(edNome->palette().color(QPalette::Base), window);

    // With coFollowVisible a control without access is hidden as well as disabled.
    fm.CtrlAccess({edNome, cbTipo}, false, coFollowVisible);
    EXPECT_FALSE(edNome->isEnabled());
    EXPECT_FALSE(edNome->isVisible());
    EXPECT_EQ(edNome->palette().color(QPalette::Base), parent);

    // Read-only access keeps the controls enabled but not editable, out of the tab order.
    fm.CtrlReadAccess({edNome, cbTipo}, false);
    // The line edit can be made read-only, so it is enabled again, though the call before had
    // disabled it. The combo box is disabled instead.
    EXPECT_TRUE(edNome->isEnabled());
    EXPECT_TRUE(edNome->isReadOnly());
    EXPECT_EQ(edNome->focusPolicy(), Qt::ClickFocus);
    EXPECT_FALSE(cbTipo->isEnabled());
    fm.CtrlReadAccess({edNome}, true);
    EXPECT_FALSE(edNome->isReadOnly());
    EXPECT_EQ(edNome->palette().color(QPalette::Base), window);

    // The form's rule may decide for a control.
    fm.OnSetCtrlProp = [&](QWidget* control, TDataField*, bool& handled) {
        // Claiming the control as handled makes CtrlAccess leave it alone: edSenha keeps the
        // enabled state set below, although its tag of -1 would disable it.
        handled = control == edSenha;
    };
    edSenha->setEnabled(true);
    fm.CtrlAccess({edSenha}, true);
    EXPECT_TRUE(edSenha->isEnabled());
}

// The stay-time charges wait while a modal window is up: the watcher tells them, and only
// modal windows count.
TEST(ModalWatcher, SaysWhenAModalWindowIsUpAndWhenItIsGone) {
    std::vector<bool> told;
    TModalWatcher watcher([&](bool up) { told.push_back(up); });
    const auto settle = [] {
        // Several passes, so that events posted while others are being handled are delivered too.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    QWidget plain;
    plain.show();
    settle();
    EXPECT_TRUE(told.empty());

    QDialog dialog;
    dialog.setModal(true);
    dialog.show();
    settle();
    dialog.hide();
    settle();
    plain.hide();
    settle();
    // The whole list is compared, so showing or hiding the plain window must have added nothing.
    EXPECT_EQ(told, (std::vector<bool>{true, false}));

    // A dialog run in its own event loop is seen from inside that loop.
    QTimer::singleShot(50, &dialog, [&] {
        EXPECT_EQ(told.back(), true);
        dialog.reject();
    });
    // This returns only once the timer has rejected the dialog from inside its loop. The list was
    // not cleared, so the second pair follows the first.
    dialog.exec();
    settle();
    EXPECT_EQ(told, (std::vector<bool>{true, false, true, false}));
}
