// The program itself, as its users run it: several stations on one database file.
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "service/dmDefault.h"
#include "tests/support/SessionFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

class ProgramTest : public SessionFixture {
protected:
    std::unique_ptr<QProcess> launch() {
        return startProgram(
            [](QProcess& p) { p.setProcessChannelMode(QProcess::ForwardedErrorChannel); });
    }
    // The open session row of a process, waiting for it to appear.
    qint64 sessionOf(TConnection& c, qint64 pid) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000) {
            const QVariant id = LookupValue(c, QStringLiteral("vwConexoes"), QString(), QString(),
                                            QStringLiteral("(SPID = ") + QString::number(pid) +
                                                QStringLiteral(") AND (Conclusao IS NULL)"),
                                            QStringLiteral("ConexaoID"), QVariant());
            if (!id.isNull()) return id.toLongLong();
            QThread::msleep(50);
        }
        return 0;
    }
};

} // namespace

TEST_F(ProgramTest, KilledStationIsNoLongerLiveAndStoppedOneClosesItsRow) {
    auto db = openDatabase();
    auto killed = launch();
    const qint64 killedId = sessionOf(*db, killed->processId());
    auto stopped = launch();
    const qint64 stoppedId = sessionOf(*db, stopped->processId());
    ASSERT_GT(killedId, 0);
    ASSERT_GT(stoppedId, 0);

    ::kill(pid_t(killed->processId()), SIGKILL);
    ASSERT_TRUE(killed->waitForFinished(10000));

    // A third station judges the other two.
    T_dm::Options options;
    options.iniPath = iniPath();
    options.arguments = logonArguments();
    auto module = std::make_unique<T_dmDefault>(options);
    module->create();
    EXPECT_FALSE(module->IsConnectionAlive(killedId));
    EXPECT_TRUE(module->IsConnectionAlive(stoppedId));

    // SIGTERM ends the program as "Sair" does: its row is closed.
    ::kill(pid_t(stopped->processId()), SIGTERM);
    ASSERT_TRUE(stopped->waitForFinished(10000));
    EXPECT_EQ(stopped->exitCode(), 0);
    const QString row =
        QStringLiteral("SELECT SPID, Conclusao FROM vwConexoes WHERE ConexaoID = %1");
    QVariantList closed = LookupValue(row.arg(stoppedId)).toList();
    EXPECT_EQ(closed.at(0).toInt(), 0);
    EXPECT_FALSE(closed.at(1).isNull());
    EXPECT_FALSE(module->IsConnectionAlive(stoppedId));

    // Its shutdown also swept the row that the killed station could not close.
    closed = LookupValue(row.arg(killedId)).toList();
    EXPECT_EQ(closed.at(0).toInt(), 0);
    EXPECT_FALSE(closed.at(1).isNull());
    // And the judging station's own row stays open until it ends.
    EXPECT_TRUE(module->IsConnectionAlive(SessionInfo().ConnectionID));
}

TEST_F(ProgramTest, BadLogonEndsTheProgram) {
    QProcess p;
    p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
            {QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath(),
             QStringLiteral("/U:ADMIN"), QStringLiteral("/K:errada")});
    ASSERT_TRUE(p.waitForFinished(20000));
    EXPECT_NE(p.exitCode(), 0);
}
