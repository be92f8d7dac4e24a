#pragma once

#include "Lib/Db/SessionInfo.h"
#include "Lib/Preferencias.h"
#include "platform/UserInterface.h"
#include "tests/support/Respostas.h"
#include "tests/support/Teclado.h"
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
        UserInterface::SetBoxHandler(Answering(boxes, answers));
    }
    // After the windows of the test are gone (they write their placement as they go).
    ~FormsFixture() override {
        UserInterface::SetBoxHandler({});
        ClosePreferences();
        SessionInfo() = TSessionInfo();
    }

    static bool drive(const std::function<bool()>& entry, const std::function<void()>& steps) {
        return Teclado::drive(entry, steps);
    }
    static void settle() { Teclado::settle(); }
    static QWidget* focused() { return Teclado::focused(); }
    static void type(const QString& text) { Teclado::type(text); }
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        Teclado::key(k, modifiers);
    }
    static void focus(QWidget* w) { Teclado::focus(w); }

    TestDatabase db{true};
    QTemporaryDir preferences;
    QStringList boxes;
    std::deque<UserInterface::Answer> answers;
};
