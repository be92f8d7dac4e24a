#pragma once

// The real program, started by the tests on a station's folder with the demo data, and the
// gateway's writes through the sqlite3 shell (a client nobody here wrote).

#include "Lib/Db/Funcoes.h"
#include "tests/support/SessionFixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <memory>

class RealProgramTest : public SessionFixture {
protected:
    RealProgramTest() { withDemo = true; }

    // Where the program's log goes: to the test's own, to the test to read (and it must
    // read it, or the program waits for it: see logs), or to the file quirel.log of the
    // station's folder.
    enum class Log { Forwarded, Read, File };
    std::unique_ptr<QProcess> launch(Log log = Log::Forwarded, const QStringList& extra = {}) {
        return startProgram(
            [&](QProcess& p) {
                if (log == Log::Forwarded) p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
                if (log == Log::File)
                    p.setStandardErrorFile(dir.filePath(QStringLiteral("quirel.log")),
                                           QIODevice::Append);
                p.setProcessEnvironment(environment);
            },
            extra);
    }
    // Statements run by the sqlite3 shell, as the gateway (or anyone) would.
    void shell(const QString& sql) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {databasePath()});
        ASSERT_TRUE(shell.waitForStarted(5000));
        shell.write(QStringLiteral(".timeout 30000\n").toUtf8() + sql.toUtf8());
        shell.closeWriteChannel();
        ASSERT_TRUE(shell.waitForFinished(30000));
        ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    }
    // One order as the gateway writes it.
    void writeOrder(int table, int lines) {
        QString sql = QStringLiteral("BEGIN IMMEDIATE;\n");
        for (int i = 0; i < lines; ++i)
            sql += QStringLiteral(
                       "INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, Qde, Vendedor) "
                       "VALUES (%1, 1, %2, 1, 1);\n")
                       .arg(table)
                       .arg(i % 2 ? 200 : 120);
        shell(sql + QStringLiteral("COMMIT;\n"));
    }
    // The program's environment.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    // Waits until the statement's value reaches n (at most ms); the value.
    int waitFor(TConnection& c, const QString& statement, int n, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (value(c, statement) < n && t.elapsed() < ms)
            QThread::msleep(50);
        return value(c, statement);
    }
    // Reads the log of a program started with Log::Read until it holds text (at most ms).
    static bool logs(QProcess& p, QString& log, const QString& text, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!log.contains(text) && t.elapsed() < ms) {
            p.waitForReadyRead(100);
            log += QString::fromLocal8Bit(p.readAllStandardError());
        }
        return log.contains(text);
    }
    // SIGTERM, and the program ends within 2 seconds, cleanly; how long it took.
    static qint64 stopWithin2s(QProcess& p) {
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        EXPECT_TRUE(p.waitForFinished(15000));
        const qint64 took = t.elapsed();
        EXPECT_LT(took, 2000) << "the stop was obeyed in " << took << " ms";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        return took;
    }
    int value(TConnection& c, const QString& statement) {
        return LookupValue(c, statement, QString(), QString(), QString(), QString(), QVariant())
            .toInt();
    }
};
