#pragma once

#include "Lib/Db/Connection.h"
#include "Lib/dmVendas.h"

#include "platform/UserInterface.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A station's folder: System.ini, its work folder and an embedded database whose
// administrator logs on with ADMIN / AdminPassword. The boxes the program shows are
// collected in boxes instead of blocking, answered from answers (else by their default).
class SessionFixture : public ::testing::Test {
protected:
    static inline const QString AdminPassword = QStringLiteral("Cozinha#2026");

    void SetUp() override;
    void TearDown() override;

    QString iniPath() const { return dir.filePath(QStringLiteral("System.ini")); }
    QString databasePath() const { return dir.filePath(QStringLiteral("quirel.db")); }
    // Rewrites System.ini; an empty connection string leaves the key out.
    void writeIni(const QString& connectionString, const QString& extra = QString(),
                  const QString& workFolder = QStringLiteral("dados"));
    QStringList logonArguments() const;
    // The real program, headless, on this station with the logon arguments (and extra ones);
    // prepare sets the process up before it starts (by default its log is kept for the test
    // to read). It has started when this returns.
    std::unique_ptr<QProcess> startProgram(const std::function<void(QProcess&)>& prepare = {},
                                           const QStringList& extra = {}) const;
    // A connection of the test's own to the station's database.
    std::unique_ptr<TConnection> openDatabase() const;
    // The session module started as the program starts it, logged on by the command line.
    std::unique_ptr<T_dmVendas> startSession(const QString& computer = QStringLiteral("CAIXA"));

    QTemporaryDir dir;
    QStringList boxes;
    std::deque<UserInterface::Answer> answers;
    bool withDemo = false; // the station's database carries the demo reference data
};
