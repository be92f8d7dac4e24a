// A verified backup put back on a fresh station as the README says (the program stopped, the
// copy put in place of the database, the program started): the service runs on it and goes on
// with what the copy held.
#include "Lib/Backup.h"
#include "Lib/Db/Funcoes.h"
#include "service/ImporterLock.h"
#include "tests/support/SessionFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>

#include <csignal>

namespace {

class RestoreTest : public SessionFixture {
protected:
    RestoreTest() { withDemo = true; }
    void SetUp() override {
        SessionFixture::SetUp();
        auto db = openDatabase();
        // The station's printers write into its own folder.
        ExecuteSQL(*db, QStringLiteral(
                            "UPDATE vwImpressoras SET Configuracao = '%1/' || ImpressoraNome || "
                            "'.prn;DRIVER=EPSON_POS;COLUNAS=42'")
                            .arg(dir.path()));
        // An order the handheld gateway left before the backup.
        ExecuteSQL(*db, QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, "
                                       "Qde, Vendedor) VALUES (3, 1, 200, 2, 1)"));
    }
    void TearDown() override {
        TConnectionSpec spec;
        spec.engine = TEngine::Sqlite;
        spec.databaseName = fresh.filePath(QStringLiteral("quirel.db"));
        QFile::remove(TImporterLock(spec.identity(), QSysInfo::machineHostName().left(15)).path());
        SessionFixture::TearDown();
    }
    QTemporaryDir fresh;
};

} // namespace

TEST_F(RestoreTest, ABackupRestoredOnAFreshStationStartsTheServiceOnIt) {
    QString backup;
    {
        auto db = openDatabase();
        SetSessionConnection(db.get());
        backup = BackupDatabaseNow(QString());
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
    }
    ASSERT_TRUE(QFile::exists(backup));

    ASSERT_TRUE(QDir(fresh.path()).mkpath(QStringLiteral("dados")));
    {
        QFile ini(fresh.filePath(QStringLiteral("System.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[AppInfo]\r\nNetFileDir=dados\r\n\r\n[ADOConnection]\r\n"
                  "ConnectionString=Provider=SQLite;Data Source=quirel.db\r\n");
    }
    ASSERT_TRUE(QFile::copy(backup, fresh.filePath(QStringLiteral("quirel.db"))));

    QProcess service;
    service.setProcessChannelMode(QProcess::SeparateChannels);
    service.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"),
                  QStringList{QStringLiteral("--headless"), QStringLiteral("--ini"),
                              fresh.filePath(QStringLiteral("System.ini"))}
                      << logonArguments());
    ASSERT_TRUE(service.waitForStarted(10000));
    QByteArray log;
    QElapsedTimer t;
    t.start();
    while (!log.contains("Atendimento 3 - venda") && t.elapsed() < 20000) {
        service.waitForReadyRead(100);
        log += service.readAllStandardError();
    }
    ::kill(pid_t(service.processId()), SIGTERM);
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitCode(), 0) << log.constData();
    EXPECT_TRUE(log.contains("Atendimento 3 - venda")) << log.constData();

    // The order went into the restored database; the first station's stays as it was.
    TConnection restored(QStringLiteral("cnRestaurado"));
    restored.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") +
                                 fresh.filePath(QStringLiteral("quirel.db")));
    restored.open();
    const auto count = [](TConnection& c, const char* sql) {
        return LookupValue(c, QLatin1String(sql), QString(), QString(), QString(), QString(),
                           QVariant())
            .toInt();
    };
    EXPECT_EQ(count(restored, "SELECT COUNT(*) FROM vwPedidos"), 1);
    EXPECT_EQ(count(restored, "SELECT COUNT(*) FROM Remoto_Pedidos"), 0);
    auto original = openDatabase();
    EXPECT_EQ(count(*original, "SELECT COUNT(*) FROM Remoto_Pedidos"), 1);
}
