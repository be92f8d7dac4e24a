#pragma once

#include "platform/Errors.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Texts in the messages of failed expectations.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The keyboard and focus of the window tests: keys and characters go where the focus is,
// as the user's keyboard would send them.
namespace Teclado {

inline QWidget* focused() {
    return QApplication::focusWidget();
}

// The modal window up now is made the active one, with its focus; pending events run.
inline void settle() {
    if (QWidget* w = QApplication::activeModalWidget()) {
        QApplication::setActiveWindow(w);
        w->activateWindow();
    }
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Types each character as the keyboard would (accented letters too).
inline void type(const QString& text) {
    ASSERT_NE(focused(), nullptr);
    for (const QChar c : text) {
        const char16_t u = c.toUpper().unicode();
        const Qt::Key code = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ? Qt::Key(u)
                             : u == '.'                                       ? Qt::Key_Period
                             : u == ' '                                       ? Qt::Key_Space
                                                                              : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, focused(), code, QString(c), Qt::NoModifier);
    }
}

inline void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    ASSERT_NE(focused(), nullptr);
    QTest::keyClick(focused(), Qt::Key(k), modifiers);
}

// Runs an entry point that opens a modal window; the steps run once the window is up and
// must close it (a window left open fails the test and is closed).
inline bool drive(const std::function<bool()>& entry, const std::function<void()>& steps) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
        settle();
        steps();
        ran = true;
        if (QWidget* w = QApplication::activeModalWidget()) {
            ADD_FAILURE() << "the window is still open";
            static_cast<QDialog*>(w)->done(QDialog::Rejected);
        }
    });
    const bool ok = entry();
    EXPECT_TRUE(ran);
    return ok;
}

// Runs an entry point that opens a modal window of the class, maybe after other events (a
// window over another one too); the steps run on it once it is up and must close it. A
// window that does not come up while the entry runs, or is left open by the steps, fails
// the test; one left open is closed. An error the steps raise fails the test.
template <class Window>
void whenUp(const std::function<void()>& entry, const std::function<void(Window&)>& steps) {
    QWidget* const below = QApplication::activeModalWidget();
    const QDeadlineTimer patience(3000);
    bool ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* w = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (w == below) w = nullptr;
        if (!w && !patience.hasExpired()) return;
        poll.stop();
        ran = true;
        if (!w) {
            ADD_FAILURE() << "the window did not open: " << Window::staticMetaObject.className();
            return;
        }
        QApplication::setActiveWindow(w);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        try {
            steps(*w);
        } catch (const EError& e) {
            ADD_FAILURE() << e.message().toStdString();
        }
        if (w->isVisible()) {
            ADD_FAILURE() << "the window is still open: " << Window::staticMetaObject.className();
            w->reject();
        }
    });
    poll.start(20);
    entry();
    if (!ran) ADD_FAILURE() << "the window did not open: " << Window::staticMetaObject.className();
}

// Runs the dialog modally; the steps run once it is up and must close it.
inline void execute(QDialog& dialog, const std::function<void()>& steps) {
    whenUp<QDialog>([&] { dialog.exec(); },
                    [&](QDialog& up) {
                        ASSERT_EQ(&up, &dialog) << "another window came up first";
                        steps();
                    });
}

inline void focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
}

} // namespace Teclado
