#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"
#include "tests/support/PrivateTemp.h"

#include <QCoreApplication>
#include <QFile>
#ifdef QUIREL_TEST_GUI
#include <QGuiApplication>
#endif
#include <gtest/gtest.h>

namespace {

// QUIREL_TEST_STATEMENTS=<file>: the statements built for SQL Server's dialect, rehearsed on
// the embedded database, are appended to the file (each ends with a NUL) for the T-SQL lint.
void recordServerStatements() {
    const QString path = qEnvironmentVariable("QUIREL_TEST_STATEMENTS");
    if (path.isEmpty()) return;
    TConnection::RehearseDialect(dlSqlServer);
    static QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) qFatal("sem %s", qPrintable(path));
    TConnection::SetStatementRecorder([](const TConnection& c, const QString& statement) {
        if (c.dialect() != dlSqlServer) return;
        file.write(statement.toUtf8());
        file.write(QByteArray(1, '\0'));
        file.flush();
    });
}

} // namespace

int main(int argc, char** argv) {
    const auto temporary = UsePrivateTemporaryFolder();
#ifdef QUIREL_TEST_GUI
    // Pages are drawn with fonts: a GUI application, on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    recordServerStatements();
    return RUN_ALL_TESTS();
}
