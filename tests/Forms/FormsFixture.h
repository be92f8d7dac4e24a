#pragma once

#include "Lib/Db/SessionInfo.h"
#include "Lib/Preferencias.h"
#include "platform/UserInterface.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

// A demo database, the preferences in a folder of the test's own, and the boxes the
// windows show collected (answered from a queue, else with their default answer).
class FormsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SessionInfo() = TSessionInfo();
        TPreferencesPlace place;
        place.folder = preferences.path() + QLatin1Char('/');
        place.programFolder = preferences.path();
        place.baseName = QStringLiteral("CAIXA01.Loja");
        SetPreferencesPlace(place);
        UserInterface::SetBoxHandler([this](const UserInterface::Box& box) {
            boxes << box.text;
            if (answers.empty()) return box.defaultAnswer;
            const UserInterface::Answer a = answers.front();
            answers.pop_front();
            return a;
        });
    }
    // After the windows of the test are gone (they write their placement as they go).
    ~FormsFixture() override {
        UserInterface::SetBoxHandler({});
        ClosePreferences();
        SessionInfo() = TSessionInfo();
    }

    // Runs a window's entry point; the steps run once its modal window is up and must close
    // it (a window left open fails the test and is closed).
    static bool drive(const std::function<bool()>& entry, const std::function<void()>& steps) {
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
    // The modal window up now is made the active one, with its focus.
    static void settle() {
        if (QWidget* w = QApplication::activeModalWidget()) {
            QApplication::setActiveWindow(w);
            w->activateWindow();
        }
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    // Types each character as the keyboard would (accented letters too).
    static void type(const QString& text) {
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
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), Qt::Key(k), modifiers);
    }
    static void focus(QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
    }

    TestDatabase db{true};
    QTemporaryDir preferences;
    QStringList boxes;
    std::deque<UserInterface::Answer> answers;
};
