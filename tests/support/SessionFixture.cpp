/*
 * Builds a station on disk for each test and starts sessions or the real program on it. SetUp
 * makes the database through a short-lived session connection, adds the administrator and then
 * writes System.ini; startSession and startProgram both log on from that file with the same
 * arguments. Session data, password policy, box handler and session connection belong to the whole
 * process, so TearDown puts them back for the next test.
 */
#include "tests/support/SessionFixture.h"

#include "tests/support/Respostas.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "Lib/Senhas.h"
#include "platform/UserInterface.h"

#include <QDir>
#include <QFile>

void SessionFixture::SetUp() {
    SessionInfo() = TSessionInfo();
    // Hashes of a few iterations keep the logons of the tests quick.
    TPasswordPolicy policy = PasswordPolicy();
    // Set before the administrator is created below, so that its password is hashed at this low
    // cost too.
    policy.iterations = 1000;
    SetPasswordPolicy(policy);
    // The handler keeps references to boxes and answers, so TearDown has to remove it before the
    // fixture is destroyed.
    UserInterface::SetBoxHandler(Answering(boxes, answers));
    QDir(dir.path()).mkpath(QStringLiteral("dados"));
    {
        // The station is prepared as it stands, whatever dialect the test rehearses.
        const int rehearsed = TConnection::RehearsedDialect();
        TConnection::RehearseDialect(0);
        TConnection setup(QStringLiteral("cnPreparo"));
        // withDemo is read here, so a test class must set it before calling this SetUp.
        setup.setCreateScripts(SqliteSchemaScripts(withDemo));
        setup.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + databasePath());
        setup.open();
        SetSessionConnection(&setup);
        CreateFirstAdministrator(AdminPassword);
        // The query layer is finished and the session pointer cleared while setup still exists; it
        // is a local and ends with this block.
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        TConnection::RehearseDialect(rehearsed);
    }
    SessionInfo() = TSessionInfo();
    writeIni(QStringLiteral("Provider=SQLite;Data Source=quirel.db"));
}

void SessionFixture::TearDown() {
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    UserInterface::SetBoxHandler({});
    SessionInfo() = TSessionInfo();
    TPasswordPolicy policy = PasswordPolicy();
    policy.iterations = PasswordIterations;
    SetPasswordPolicy(policy);
}

void SessionFixture::writeIni(const QString& connectionString, const QString& extra,
                              const QString& workFolder) {
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString text = QStringLiteral("[AppInfo]\r\nNetFileDir=") + workFolder +
                   QStringLiteral("\r\n\r\n[ADOConnection]\r\n");
    if (!connectionString.isEmpty())
        text += QStringLiteral("ConnectionString=") + connectionString + QStringLiteral("\r\n");
    // The extra text follows the ADOConnection section, so keys without a section header of their
    // own belong to that section.
    text += extra;
    f.write(text.toUtf8());
}

QStringList SessionFixture::logonArguments() const {
    return {QStringLiteral("/U:ADMIN"), QStringLiteral("/K:") + AdminPassword,
            QStringLiteral("/C:.")};
}

std::unique_ptr<TConnection> SessionFixture::openDatabase() const {
    auto c = std::make_unique<TConnection>(QStringLiteral("cnTeste"));
    c->setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + databasePath());
    c->open();
    return c;
}

std::unique_ptr<T_dmVendas> SessionFixture::startSession(const QString& computer) {
    T_dm::Options options;
    options.iniPath = iniPath();
    options.arguments = logonArguments();
    options.computerName = computer;
    auto module = std::make_unique<T_dmVendas>(options);
    module->create();
    return module;
}

std::unique_ptr<QProcess>
SessionFixture::startProgram(const std::function<void(QProcess&)>& prepare,
                             const QStringList& extra) const {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->setStandardOutputFile(QProcess::nullDevice());
    // Runs after the default channels are set, so prepare can replace them. By default standard
    // output is discarded and standard error stays readable.
    if (prepare) prepare(*p);
    QStringList args{QStringLiteral("--headless"), QStringLiteral("--ini"), iniPath()};
    args << logonArguments() << extra;
    p->start(QStringLiteral(QUIREL_BINARY_DIR "/quirel"), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}
