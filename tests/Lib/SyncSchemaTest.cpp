// The synchronisation run: a database made by an older version brought up to this one with
// nothing lost, scripts and their record in the database, the administrator who may run it,
// the backup it takes first, and the session start-up that offers it or ends.
#include "Lib/SyncSchema.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Senhas.h"
#include "Lib/SyncSchemaFile.h"
#include "Lib/dmVendas.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "tests/support/OlderDatabase.h"
#include "tests/support/SessionFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <ostream>

// Lets gtest print readable text when a comparison fails. It finds PrintTo by argument-dependent
// lookup in the namespace of the Qt type, the global one, so these overloads have to stay outside
// the unnamed namespace below.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "{\n" << list.join(QStringLiteral("\n")).toStdString() << "\n}";
}

namespace {

const QString kShipped = QStringLiteral(QUIREL_BINARY_DIR "/estruturas.sinc");

// The fixture keeps at most one connection of its own, opened on first use and shared by
// synchronise and query. Tests that start the program or read the database file directly let go of
// it first through release.
class SyncSchemaTest : public SessionFixture {
protected:
    // Set in the constructor so that it already holds when SessionFixture::SetUp runs.
    SyncSchemaTest() { withDemo = true; }
    void SetUp() override {
        SessionFixture::SetUp();
        ForgetConfigCache();
        auto c = openDatabase();
        // These rows give the upgrade values that a careless copy could damage: a NULL, a fraction
        // of 0.5 and texts. The nickname set below does the same for a column whose declared type
        // the tests check after the run.
        ExecuteSQL(*c, QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Produto, Qde, "
                                      "Observacoes) VALUES (3, 100, 2, 'sem gelo'), (3, 200, 1, "
                                      "NULL), (12, 100, 0.5, 'metade')"));
        ExecuteSQL(*c, QStringLiteral("UPDATE vwProdutos SET ProdutoApelido = 'CHOPE' WHERE "
                                      "ProdutoID = (SELECT MIN(ProdutoID) FROM vwProdutos)"));
    }
    void TearDown() override {
        // The offer is state outside the fixture, and a test's callback may hold references to its
        // local variables. Clearing it keeps a later test from calling into them.
        SetSyncSchemaOffer({});
        release();
        ForgetConfigCache();
        SessionFixture::TearDown();
    }
    // The session connection of the administration tool.
    TConnection& connect() {
        // Opening on demand lets a test first replace the database with MakeOlderDatabase. Later
        // calls return the same connection until release.
        if (!m_connection) {
            m_connection = openDatabase();
            SetSessionConnection(m_connection.get());
        }
        return *m_connection;
    }
    void release() {
        // The order matters: the query layer is finalized while the connection still exists, then
        // the session's raw pointer is cleared, and only then is the connection destroyed.
        // Resetting it earlier would leave that pointer dangling.
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        m_connection.reset();
    }
    // Returns the failure report, which is empty on success. A refused administrator, a bad file
    // or a failed backup doesn't come back as a report but as an EError that passes through to the
    // test.
    QStringList synchronise(const QString& file = kShipped) {
        TConnection& c = connect();
        return TSyncSchemaRun(c).Run(file,
                                     ConfirmAdministrator(QStringLiteral("ADMIN"), AdminPassword));
    }
    std::unique_ptr<T_dmVendas> start() {
        // The program's start must not share the tool's connection, and the session record is
        // reset so that a ConnectionID seen afterwards comes from this start and not from an
        // earlier one.
        release();
        SessionInfo() = TSessionInfo();
        return startSession();
    }
    // Gives one string per row with the fields joined by a bar, so a row of 3 and NULL reads
    // "3|NULL". A NULL and the text NULL look the same here. No rows give an empty list, whereas a
    // COUNT of nothing still gives one row, "0".
    QStringList query(const QString& sql) {
        TOneOffQuery q(connect(), sql);
        QStringList rows;
        if (q.empty()) return rows;
        for (q->first(); !q->eof(); q->next()) {
            QStringList values;
            for (int i = 0; i < q->fieldCount(); ++i)
                values << (q->field(i).isNull() ? QStringLiteral("NULL") : q->field(i).asString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows;
    }
    QString scriptsFile(const QList<QVariantList>& scripts) {
        // The path is the same on each call, so a test that calls this twice works with the second
        // set of scripts under the first name.
        const QString path = dir.filePath(QStringLiteral("scripts.sinc"));
        WriteScriptsFile(path, scripts);
        return path;
    }

    // Owns the connection; the session only holds a pointer to it, which release clears first.
    std::unique_ptr<TConnection> m_connection;
};

} // namespace

TEST_F(SyncSchemaTest, AnOlderDatabaseIsBroughtUpToThisVersionWithNothingLost) {
    MakeOlderDatabase(databasePath());
    // The column list is taken before the run and used again afterwards. Columns that the new
    // version adds therefore don't disturb the comparison, while a lost column, row or value does.
    const auto columns = TableColumns(databasePath());
    const auto before = TableRows(databasePath(), columns);

    std::vector<TSyncSchemaProgress> steps;
    TSyncSchemaRun run(connect());
    // Progress may be reported several times within a step. Keeping a report only when its step
    // differs from the last one kept leaves one entry per step, six in a full run.
    run.onProgress = [&](const TSyncSchemaProgress& p) {
        if (steps.empty() || steps.back().step != p.step) steps.push_back(p);
    };
    const QStringList report =
        run.Run(kShipped, ConfirmAdministrator(QStringLiteral("ADMIN"), AdminPassword));
    EXPECT_TRUE(report.isEmpty()) << report.join('\n').toStdString();
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].action, QStringLiteral("Efetuando um backup."));
    EXPECT_EQ(steps[1].action, QStringLiteral("Lendo o esquema de estruturas."));

    // The structure of this version...
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('vwComputadores') "
                                   "WHERE name = 'ConferenciaComputadorID'")),
              QStringList{"1"});
    EXPECT_EQ(query(QStringLiteral("SELECT type FROM pragma_table_info('vwProdutos') WHERE name = "
                                   "'ProdutoApelido'")),
              QStringList{"VARCHAR(60)"});
    // The names are looked up in sqlite_master regardless of object type, so one count covers them
    // together: 4 means that none of them is missing.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                   "('IX_vwPedidos_LancamentoID', 'Fornecedores', "
                                   "'TR_Fornecedores_I', 'vwEstruturasScripts')")),
              QStringList{"4"});
    EXPECT_EQ(query(QStringLiteral("SELECT * FROM pragma_integrity_check()")), QStringList{"ok"});
    // ...with every row and value there was, and a verified backup of them taken first.
    release();
    // The rows are read through the path, after release has closed the tool's connection, so they
    // are what the run really left in the file.
    EXPECT_EQ(TableRows(databasePath(), columns), before);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("backup"))).entryList(QDir::Files).size(), 1);
    // The program starts on it.
    auto module = start();
    EXPECT_GT(SessionInfo().ConnectionID, 0);
    EXPECT_TRUE(RecordExists(QStringLiteral("Fornecedores"), QStringLiteral("Código = 0")));
}

TEST_F(SyncSchemaTest, ASecondRunChangesNothingAndRunsNoScriptAgain) {
    MakeOlderDatabase(databasePath());
    ASSERT_TRUE(synchronise().isEmpty());
    // The sql column holds the full definition of each object, so a table rebuilt with a different
    // definition would show up, not just an added or missing name.
    const QStringList structure =
        query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
    const QStringList record = query(QStringLiteral(
        "SELECT ScriptNome, Modificado, Execucao, Usuario FROM vwEstruturasScripts ORDER BY 1"));
    // Without this check, two empty records would compare equal and the test would prove nothing.
    // The record carries the time of execution, so a script that ran again would also change it.
    EXPECT_FALSE(record.isEmpty());
    EXPECT_TRUE(record.first().endsWith(QStringLiteral("|ADMIN")));
    ASSERT_TRUE(synchronise().isEmpty());
    EXPECT_EQ(query(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")),
              structure);
    EXPECT_EQ(query(QStringLiteral("SELECT ScriptNome, Modificado, Execucao, Usuario FROM "
                                   "vwEstruturasScripts ORDER BY 1")),
              record);
}

TEST_F(SyncSchemaTest, AScriptWithAFailedBatchIsNotRecordedAndRunsAgain) {
    const QDateTime monday(QDate(2026, 3, 9), QTime(8, 0));
    // GO on its own line separates the batches. The first one is valid and the second names a
    // table that doesn't exist, which shows what happens to work done before a failure.
    const char* failing = "INSERT INTO Remoto_Pedidos (Atendimento, Produto) VALUES (77, 1)\nGO\n"
                          "INSERT INTO Inexistente VALUES (1)\nGO\n";
    const QString file = scriptsFile({script(1, "Corrige", monday, failing)});
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos WHERE Atendimento = 77");
    const QStringList first = synchronise(file);
    ASSERT_FALSE(first.isEmpty());
    // The report opens with a title; the script's name is at index 2 and the text of the failed
    // batch at index 5. The batch that worked is not what is quoted there.
    EXPECT_EQ(first[0], QStringLiteral("RELATÓRIO DE FALHAS DE SINCRONIZAÇÃO"));
    EXPECT_EQ(first[2], QStringLiteral("Corrige"));
    EXPECT_EQ(first[5], QStringLiteral("INSERT INTO Inexistente VALUES (1)"));
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM vwEstruturasScripts")), QStringList{"0"});
    EXPECT_FALSE(synchronise(file).isEmpty());
    // The first batch is not undone when the second fails, and the unrecorded script runs in full
    // again: one row from each run makes 2. A script that may fail midway thus has to bear
    // repetition.
    EXPECT_EQ(query(count), QStringList{"2"});

    // Mended in a later version of the file: it runs once more, then is done.
    const QString mended = scriptsFile(
        {script(1, "Corrige", monday.addDays(1),
                "INSERT INTO Remoto_Pedidos (Atendimento, Produto) VALUES (77, 1)\nGO\n")});
    EXPECT_TRUE(synchronise(mended).isEmpty());
    EXPECT_TRUE(synchronise(mended).isEmpty());
    // The mended script adds a third row on its first run and is then recorded, so the fourth run
    // leaves the count at 3.
    EXPECT_EQ(query(count), QStringList{"3"});
}

TEST_F(SyncSchemaTest, ScriptsRunForThisSystemWhenTheirConditionHoldsAndTheyAreNew) {
    const QDateTime at(QDate(2026, 3, 9), QTime(8, 0));
    const auto insert = [](int n) {
        return "INSERT INTO Remoto_Pedidos (Atendimento, Produto) VALUES (" +
               QByteArray::number(n) + ", 1)";
    };
    // The inserts are kept in named variables so that the pointers from constData stay valid while
    // the file is written. Each uses its own number, which tells afterwards which scripts ran.
    const QByteArray a = insert(81), b = insert(82), c = insert(83), d = insert(84), e = insert(85);
    const QString file = scriptsFile({
        script(1, "Todos", at, a.constData()),
        script(2, "OutrosSistemas", at, b.constData(), "5;7"),
        script(3, "CondicaoFalsa", at, c.constData(), "", "SELECT 0"),
        script(4, "CondicaoVerdadeira", at, d.constData(), "1;*", "SELECT 1"),
        script(5, "vwDepoisDasTabelas", at, e.constData(), ""),
    });
    ASSERT_TRUE(synchronise(file).isEmpty());
    // 82 is absent because its list, 5;7, doesn't include this system, and 83 because its
    // condition yields 0. An empty list and one containing * both let the script run.
    EXPECT_EQ(query(QStringLiteral("SELECT Atendimento FROM Remoto_Pedidos WHERE Atendimento > 80 "
                                   "ORDER BY 1")),
              (QStringList{"81", "84", "85"}));
    // Skipped scripts leave no record, so they remain candidates for a later run in which their
    // list or condition fits.
    EXPECT_EQ(query(QStringLiteral("SELECT ScriptNome FROM vwEstruturasScripts ORDER BY ScriptID")),
              (QStringList{"Todos", "CondicaoVerdadeira", "vwDepoisDasTabelas"}));
}

TEST_F(SyncSchemaTest, OnlyAnAdministratorRunsIt) {
    // The connection is opened before any confirmation, because ConfirmAdministrator is given only
    // a name and a password and no connection.
    TConnection& c = connect();
    ExecuteWithParams(c,
                      QStringLiteral("INSERT INTO vwUsuarios (UsuarioNome, Ativo, Usuario, Senha) "
                                     "VALUES ('GARCOM', 1, 1, :Senha)"),
                      StoredPassword(QStringLiteral("garcom1")));
    // A marker name that no case uses. It must still be there at the end, since confirming an
    // administrator doesn't log that person in.
    SessionInfo().CurrentUser.Name = QStringLiteral("QUEM");
    // The waiter gives the right password, so that refusal can only be about rights. The cases
    // also keep apart a wrong password, an unknown user and an empty name, each with its own
    // message.
    const struct {
        const char *user, *password, *message;
    } cases[] = {
        {"ADMIN", "errada", "Desculpe, senha inválida."},
        {"GARCOM", "garcom1",
         "Desculpe, somente um administrador pode sincronizar as estruturas do banco de dados."},
        {"NINGUEM", "x", "Desculpe, \"NINGUEM\" não é um usuário do sistema."},
        {"", "", "Desculpe, informe o nome de um administrador."},
    };
    for (const auto& k : cases) {
        try {
            ConfirmAdministrator(QLatin1String(k.user), QLatin1String(k.password));
            ADD_FAILURE() << k.user;
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(k.message)) << k.user;
        }
    }
    // The name is matched without regard to case, but the result carries the stored spelling,
    // which is what goes into the record of scripts.
    EXPECT_EQ(ConfirmAdministrator(QStringLiteral("admin"), AdminPassword).name,
              QStringLiteral("ADMIN"));
    EXPECT_EQ(SessionInfo().CurrentUser.Name, QStringLiteral("QUEM"));
    // Run makes its own check: an empty TAdministrator, one that ConfirmAdministrator didn't
    // produce, is refused even with a valid file and connection.
    EXPECT_THROW(TSyncSchemaRun(c).Run(kShipped, TAdministrator{}), EError);
}

TEST_F(SyncSchemaTest, WhenTheBackupFailsNothingIsChanged) {
    MakeOlderDatabase(databasePath());
    // Points the backup at a folder that doesn't exist, to make the copy fail. It is written after
    // the older database is in place, so that the run finds it there.
    WriteComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"),
                        QStringLiteral("Pastas=\"/nao/existe/quirel\""), &connect());
    try {
        synchronise();
        FAIL();
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral(
            "A sincronização não foi iniciada: a cópia de segurança do banco de dados falhou.")))
            << e.message().toStdString();
    }
    // Neither table that a run would create is present, so the failure came before the first
    // change to the structure.
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                                   "('Fornecedores', 'vwEstruturasScripts')")),
              QStringList{"0"});
}

TEST_F(SyncSchemaTest, TheFileIsCheckedBeforeAnythingRuns) {
    const QString invalid = dir.filePath(QStringLiteral("invalido.sinc"));
    {
        QFile f(invalid);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file exists and can be read but has other content, so only the check of its format
        // can refuse it. The block around it closes the file, which flushes the text before the
        // run reads it.
        f.write("Provider=MSDASQL\r\n");
    }
    const struct {
        QString file;
        const char* message;
    } cases[] = {
        {QString(), "Por favor, informe o nome do arquivo de sincronização."},
        {dir.filePath(QStringLiteral("nao-existe.sinc")),
         "Desculpe, o arquivo de sincronização não foi encontrado."},
        {invalid, "Desculpe, arquivo de sincronização inválido."},
    };
    for (const auto& c : cases) {
        try {
            synchronise(c.file);
            ADD_FAILURE() << c.message;
        } catch (const EError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // The header of the shipped file can be read without a connection. Its layout must name the
    // version being built, which catches a file left over from another one.
    const TSyncSchemaHeader header = ReadSyncSchemaHeader(kShipped);
    EXPECT_EQ(header.layout, QStringLiteral("Quirel " QUIREL_VERSION));
    EXPECT_EQ(header.database, QStringLiteral("Quirel"));
    EXPECT_EQ(header.date.size(), 10);
}

TEST_F(SyncSchemaTest, WithoutADisplayTheStartEndsSayingWhatIsMissing) {
    MakeOlderDatabase(databasePath());
    // No offer has been set, so the start has nobody to ask: it shows the message and ends by
    // throwing EHalt.
    EXPECT_THROW(start(), EHalt);
    ASSERT_FALSE(boxes.isEmpty());
    // A table that exists but lacks a column is listed with the column in parentheses; a table
    // that is missing altogether is listed by name alone.
    EXPECT_EQ(boxes.last(),
              QStringLiteral("Desculpe, a estrutura do banco de dados é incompatível.\r\n\r\n"
                             "Objetos ausentes: vwComputadores (ConferenciaComputadorID); "
                             "vwEstruturasScripts.\n\nO aplicativo será finalizado."));
}

TEST_F(SyncSchemaTest, WithADisplayTheStartOffersTheSynchronisationAndGoesOn) {
    MakeOlderDatabase(databasePath());
    QStringList offered;
    // The offer receives the list of missing objects and runs on the session's connection, the one
    // the start has already opened. Its result decides what follows: true, for an empty report,
    // lets the start go on.
    SetSyncSchemaOffer([&](const QString& missing) {
        offered << missing;
        TSyncSchemaRun run(*SessionConnection());
        return run.Run(kShipped, ConfirmAdministrator(QStringLiteral("ADMIN"), AdminPassword))
            .isEmpty();
    });
    auto module = start();
    // A single entry shows that the offer was made once and that the structure was accepted after
    // the run.
    EXPECT_EQ(offered,
              QStringList{"vwComputadores (ConferenciaComputadorID); vwEstruturasScripts"});
    EXPECT_GT(SessionInfo().ConnectionID, 0);

    // An offer declined ends the start as without a display.
    module.reset();
    MakeOlderDatabase(databasePath());
    SetSyncSchemaOffer([](const QString&) { return false; });
    EXPECT_THROW(start(), EHalt);
}

TEST_F(SyncSchemaTest, AStationWithoutADisplayIsSynchronisedWithTheTool) {
    MakeOlderDatabase(databasePath());
    const QString password = dir.filePath(QStringLiteral("senha"));
    {
        QFile f(password);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The password reaches the tool through a file that only the owner may read, not as an
        // argument. The block closes the file so that the other process finds its content
        // complete.
        f.write(AdminPassword.toUtf8() + '\n');
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    QProcess tool;
    tool.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel-estruturas"),
               {QStringLiteral("--sincronizar"), kShipped, QStringLiteral("--ini"), iniPath(),
                QStringLiteral("/U:ADMIN"), QStringLiteral("/F:") + password});
    // The tool gets up to 60 seconds, as it takes a backup and does the whole run. Its exit code
    // is only meaningful once it has finished, hence the ASSERT.
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QByteArray out = tool.readAllStandardOutput();
    EXPECT_EQ(tool.exitCode(), 0) << out.constData() << tool.readAllStandardError().constData();
    EXPECT_TRUE(out.contains("Parabéns, estruturas sincronizadas com sucesso.")) << out.constData();
    // The change was made by another process, so a start in this one shows that it was saved in
    // the database file.
    auto module = start();
    EXPECT_GT(SessionInfo().ConnectionID, 0);
}
