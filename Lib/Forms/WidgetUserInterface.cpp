/*
 * Connects the core's user-interface hooks to Qt widgets. InstallWidgetUserInterface registers one
 * handler for each kind of request, and the core's calls then arrive here: showBox translates a
 * Box into a QMessageBox and the clicked button back into an Answer, while small lambdas serve the
 * other hooks. Qt's own translations are installed separately.
 */
#include "Lib/Forms/WidgetUserInterface.h"

#include "Lib/Forms/fmDLSyncSchema.h"
#include "Lib/Forms/fmSplash.h"
#include "platform/UserInterface.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QUrl>

namespace {

using namespace UserInterface;

QMessageBox::StandardButton buttonOf(Answer answer) {
    switch (answer) {
    case Answer::Yes:
        return QMessageBox::Yes;
    case Answer::No:
        return QMessageBox::No;
    case Answer::Cancel:
        return QMessageBox::Cancel;
    default:
        return QMessageBox::Ok;
    }
}

// Anything but these three becomes Ok, NoButton included, which is why showBox tests for NoButton
// before calling.
Answer answerOf(int button) {
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        return Answer::Ok;
    }
}

Answer showBox(const Box& box) {
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (box.icon) {
    case Icon::Warning:
        icon = QMessageBox::Warning;
        break;
    case Icon::Error:
        icon = QMessageBox::Critical;
        break;
    case Icon::Question:
        icon = QMessageBox::Question;
        break;
    case Icon::Information:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (box.buttons == Buttons::YesNo) buttons = QMessageBox::Yes | QMessageBox::No;
    if (box.buttons == Buttons::YesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QString text = box.text;
    // The pair is replaced first: "a\r\nb" becomes "a\nb", whereas replacing the lone "\r" first
    // would give two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox message(icon, box.title, text, buttons, QApplication::activeWindow());
    message.setDefaultButton(buttonOf(box.defaultAnswer));
    HideSplash();
    const int chosen = message.exec();
    ShowSplash();
    // A box closed without a choice (Esc, the window's close button) takes its default.
    return chosen == QMessageBox::NoButton ? box.defaultAnswer : answerOf(chosen);
}

} // namespace

void InstallWidgetUserInterface() {
    SetBoxHandler(showBox);
    SetOpenHandler(
        [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    SetModifierHandler([](bool shift, bool ctrl) {
        const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
        // Only the modifiers asked for are tested: (true, false) holds with Shift down, whether or
        // not Ctrl is down too, and (false, false) always holds.
        return (!shift || (held & Qt::ShiftModifier)) && (!ctrl || (held & Qt::ControlModifier));
    });
    // Qt stacks override cursors, so each busy call needs its matching call with false before the
    // normal cursor returns.
    SetWaitCursorHandler([](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    InstallSplash();
    InstallSyncSchemaOffer();
}

bool InstallQtTranslations() {
    // Set only after a successful load: later calls then return at once, while a failed call can
    // be tried again.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    auto* loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                      QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete loaded;
        return false;
    }
    QCoreApplication::installTranslator(loaded);
    translator = loaded;
    return true;
}
