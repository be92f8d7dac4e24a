/*
 * Runs the start and end of a whole session against a real database file, and the ways a start can
 * fail. A test adjusts system.ini or the database first, then creates the T_dmVendas module; its
 * construction opens the connection, fills the process-wide SessionInfo and records a row in
 * vwConexoes, and its destruction closes that row. Messages to the user collect in the fixture's
 * boxes, where the tests read them. As the module owns its connection, what remains after shutdown
 * is read through a second one. The last test compares clocks without any session.
 */
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/LiveSessions.h"
#include "Lib/ServerClock.h"
#include "Lib/dmVendas.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"
#include "tests/support/SessionFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The module returned by start is the session itself: it lasts as long as the pointer, so tests
// end a session by resetting it or leaving its scope.
class SessionTest : public SessionFixture {
protected:
    std::unique_ptr<T_dmVendas> start(const QString& computer = QStringLiteral("CAIXA")) {
        return startSession(computer);
    }
    // Takes a complete statement, with the remaining arguments left empty. Rows of several columns
    // are read through toList, in the order of the SELECT.
    QVariant value(TConnection& c, const QString& statement) {
        return LookupValue(c, statement, QString(), QString(), QString(), QString(), QVariant());
    }
};

} // namespace

TEST_F(SessionTest, StartsRecordsItsSessionAndClosesIt) {
    auto module = start();
    const TSessionInfo& info = SessionInfo();
    EXPECT_TRUE(info.LoggedOn);
    EXPECT_EQ(info.CurrentUser.Name, QStringLiteral("ADMIN"));
    EXPECT_GT(info.ComputerID, 0);
    // Stops the test at once, as the queries below need a real session row.
    ASSERT_GT(info.ConnectionID, 0);
    EXPECT_TRUE(info.WorkFolder.endsWith(QStringLiteral("/dados/")));
    EXPECT_EQ(info.DatabaseTitle, QStringLiteral("quirel.db"));
    EXPECT_TRUE(module->IsConnectionAlive(info.ConnectionID));
    // The "(GERAL)" supplier exists after the sales module's start.
    EXPECT_TRUE(RecordExists(QStringLiteral("Fornecedores"), QStringLiteral("Código = 0")));

    // The number and the statement are prepared while the session is open, because the row has to
    // be found again once the module is gone.
    const qint64 id = info.ConnectionID;
    const QString row =
        QStringLiteral(
            "SELECT SPID, Conclusao, SOPrograma, ComputadorID FROM vwConexoes WHERE ConexaoID = ") +
        QString::number(id);
    // A connection of its own, since the module's connection ends with the module.
    auto other = openDatabase();
    QVariantList before = value(*other, row).toList();
    // SPID holds the process number while the session runs, and Conclusao stays null until it
    // ends.
    EXPECT_EQ(before.at(0).toLongLong(), QCoreApplication::applicationPid());
    EXPECT_TRUE(before.at(1).isNull());
    EXPECT_EQ(before.at(2).toString(), QStringLiteral("Quirel"));
    EXPECT_EQ(before.at(3).toInt(), info.ComputerID);

    // Destroying the module is the orderly end: SPID goes back to 0 and Conclusao gets a value.
    module.reset();
    const QVariantList after = value(*other, row).toList();
    EXPECT_EQ(after.at(0).toInt(), 0);
    EXPECT_FALSE(after.at(1).isNull());
}

TEST_F(SessionTest, ADatabaseLackingWhatThisVersionShipsIsFoundOutAtStart) {
    {
        // The inner block closes this connection before the start under test opens the same file.
        auto c = openDatabase();
        // One whole table and one single column are removed, as the report words them differently:
        // a table by its name alone, a column in parentheses after its table.
        ExecuteSQL(*c, QStringLiteral("DROP TABLE vwTickets"));
        ExecuteSQL(*c, QStringLiteral("ALTER TABLE vwLinhasRecusadas DROP COLUMN Justificativa"));
    }
    EXPECT_THROW(start(), EHalt);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("vwLinhasRecusadas (Justificativa)")))
        << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("vwTickets"))) << boxes.last().toStdString();
}

TEST_F(SessionTest, ADamagedDatabaseAtStartIsOneMessageSayingWhatToDo) {
    {
        QFile file(databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A valid 16-byte SQLite signature followed by 40000 bytes of filler: the file passes for
        // a database by its beginning, but nothing after it can be read as one. The zero byte is
        // added separately because a C string ends before it.
        file.write(QByteArray("SQLite format 3") + '\0' + QByteArray(40000, '\x5a'));
    }
    // The temporary folder is shared and may already hold such files, so the lists before and
    // after are compared instead of expecting none.
    const QStringList scratchBefore =
        QDir(QDir::tempPath()).entryList({QStringLiteral("~qv_*")}, QDir::Files);
    QStringList logged;
    // The sink refers to a local list and is therefore removed again right after the start.
    UserInterface::SetLogSink([&](const QString& line) { logged << line; });
    EXPECT_THROW(start(), EAbort);
    UserInterface::SetLogSink({});
    // Exactly one box: the failed start must not be followed by further messages from the
    // clean-up.
    ASSERT_EQ(boxes.size(), 1) << boxes.join(QStringLiteral(" | ")).toStdString();
    // Said once: the clean-up that follows adds no second error.
    EXPECT_TRUE(logged.filter(QStringLiteral("danificado")).isEmpty())
        << logged.join(QString()).toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("danificado"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(databasePath())) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("Restaure a última cópia de segurança")));
    // The advice on network folders has no place here, as the cause is the content of the file.
    EXPECT_FALSE(boxes[0].contains(QStringLiteral("em rede")));
    // No diagnostic file without /D.
    EXPECT_EQ(QDir(QDir::tempPath()).entryList({QStringLiteral("~qv_*")}, QDir::Files),
              scratchBefore);
}

TEST_F(SessionTest, MissingConnectionStringHalts) {
    // The file exists but its connection string is empty, a different message from the missing
    // file in the next test.
    writeIni(QString());
    EXPECT_THROW(start(), EHalt);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(
        boxes.last(),
        QStringLiteral("Perdão, não é possível encontrar a chave de conexão \"system.ini\"\\"
                       "[ADOConnection]\\ConnectionString.\n\nO aplicativo será finalizado."));
}

TEST_F(SessionTest, AMissingSystemIniNamesThePathLookedAtAndHowToMakeOne) {
    QFile::remove(iniPath());
    EXPECT_THROW(start(), EHalt);
    ASSERT_FALSE(boxes.isEmpty());
    // The full path shows the user which folder was searched, and the two checks after it require
    // a hint at the section to fill in and at the --ini option.
    EXPECT_TRUE(boxes.last().startsWith(QStringLiteral("Perdão, o arquivo de configuração \"") +
                                        iniPath() + QStringLiteral("\" não existe.")))
        << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("[ADOConnection]")));
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("--ini")));
}

TEST_F(SessionTest, ADatabaseInAFolderThatDoesNotExistIsNeitherCreatedNorItsFolder) {
    // The relative data source is resolved against the fixture's folder, as the full path in the
    // expected message shows.
    writeIni(QStringLiteral("Provider=SQLite;Data Source=nao-existe/quirel.db"));
    EXPECT_THROW(start(), EAbort);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("a pasta \"") +
                                      dir.filePath(QStringLiteral("nao-existe")) +
                                      QStringLiteral("\" do banco de dados")))
        << boxes.last().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nao-existe"))));
}

TEST_F(SessionTest, UnreachableDatabaseEndsWithTheServerTextAndNoPassword) {
    // Port 1 of the local machine, where normally nothing listens, so the connection is refused
    // without needing a server.
    writeIni(QStringLiteral(
        "Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;Initial Catalog=Vendas;User ID=sa;"
        "Password=Segredo123"));
    // Written out instead of EXPECT_THROW to tell the two exceptions apart: EHalt is caught first,
    // so a halt cannot slip through the EAbort handler.
    try {
        start();
        FAIL();
    } catch (const EHalt&) {
        FAIL() << "no halt for a connection failure";
    } catch (const EAbort&) {
    }
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().startsWith(
        QStringLiteral("Desculpe, a conexão com o banco de dados falhou devido ao "
                       "seguinte erro: \r\n\r\n")));
    EXPECT_TRUE(
        boxes.last().contains(QStringLiteral("Por favor, verifique as propriedades de conexão")));
    // The connection string contains the password, so no part of the message may repeat that text.
    EXPECT_FALSE(boxes.last().contains(QStringLiteral("Segredo123")));
    // One refusal, one sentence naming the server and the cause, the driver's text once.
    EXPECT_EQ(boxes.last().count(QStringLiteral("Desculpe")), 1) << boxes.last().toStdString();
    EXPECT_TRUE(boxes.last().contains(
        QStringLiteral("Não foi possível conectar ao servidor SQL Server \"127.0.0.1,1\": o "
                       "servidor não foi encontrado ou recusou a conexão")))
        << boxes.last().toStdString();
    // Counts the driver's own words, since an error wrapped on its way up could easily repeat
    // them.
    EXPECT_EQ(boxes.last().count(QStringLiteral("Unable to connect")), 1)
        << boxes.last().toStdString();
}

TEST_F(SessionTest, MissingWorkFolderIsReportedAndTheStartGoesOn) {
    // The second argument adds further lines to the file, none here; the third names the work
    // folder.
    writeIni(QStringLiteral("Provider=SQLite;Data Source=quirel.db"), QString(),
             QStringLiteral("nao-existe"));
    auto module = start();
    // Only the first box matters: the warning comes early, and the valid ConnectionID at the end
    // proves that the start went on.
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Perdão, a pasta de trabalho\r\n\"")));
    EXPECT_TRUE(boxes.first().endsWith(
        QStringLiteral("\"\r\nnão pode ser encontrada.\r\n\r\nVerifique seu acesso ou "
                       "existência desta pasta e tente de novo.")));
    EXPECT_GT(SessionInfo().ConnectionID, 0);
}

TEST_F(SessionTest, ComputerRowIsCreatedOnceWithTheFirstFreeName) {
    {
        auto c = openDatabase();
        // Both names are taken by computers with other system names, so the start must not adopt
        // these rows but find a free name: CAIXA and CAIXA.2 are used, CAIXA.3 is next.
        ExecuteSQL(*c, QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, "
                                      "ComputadorNomeSO) VALUES ('CAIXA', 'OUTRO1')"));
        ExecuteSQL(*c, QStringLiteral("INSERT INTO vwComputadores (ComputadorNome, "
                                      "ComputadorNomeSO) VALUES ('CAIXA.2', 'OUTRO2')"));
    }
    int first = 0;
    {
        auto module = start();
        first = SessionInfo().ComputerID;
        EXPECT_EQ(LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorNome"),
                              QStringLiteral("ComputadorID = ") + QString::number(first))
                      .toString(),
                  QStringLiteral("CAIXA.3"));
    }
    // Clears what the first session left in memory, so that the same ComputerID can only come from
    // the row in the database.
    SessionInfo() = TSessionInfo();
    auto again = start();
    EXPECT_EQ(SessionInfo().ComputerID, first);
    // Counted by ComputadorNomeSO, the system's name for the computer, which stays CAIXA although
    // the shown name became CAIXA.3.
    EXPECT_EQ(
        LookupValue(
            QStringLiteral("SELECT COUNT(*) FROM vwComputadores WHERE ComputadorNomeSO = 'CAIXA'"))
            .toInt(),
        1);
}

TEST_F(SessionTest, IsolationSetting) {
    // Lower case is accepted for the short form, but the spelling with a blank is not recognised
    // and leaves the setting off, just like an empty value.
    const struct {
        const char* value;
        bool readUncommitted;
    } cases[] = {{"RU", true},
                 {"ru", true},
                 {"ReadUncommitted", true},
                 {"read uncommitted", false},
                 {"", false}};
    for (const auto& c : cases) {
        writeIni(QStringLiteral("Provider=SQLite;Data Source=quirel.db"),
                 QStringLiteral("Isolation=") + QLatin1String(c.value) + QStringLiteral("\r\n"));
        SessionInfo() = TSessionInfo();
        // The module ends with each pass, so every start reads the file just written.
        auto module = start();
        EXPECT_EQ(module->cnDefault.readUncommitted(), c.readUncommitted) << c.value;
    }
}

TEST_F(SessionTest, PendingAndStrayTransactions) {
    auto module = start();
    TConnection& c = module->cnDefault;
    // Opened through the connection object, so this one belongs to the program: SessionReset has
    // to refuse and leave it open, as the data is not its to discard.
    c.beginTrans();
    try {
        module->SessionReset();
        FAIL();
    } catch (const EError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Desculpe, há uma gravação de dados pendente."));
    }
    EXPECT_TRUE(c.inTransaction());
    // Ends the first case, so that the second begins outside any transaction.
    c.rollbackTrans();

    // A transaction that a statement opened, not the program: undone, never committed.
    ExecuteSQL(QStringLiteral("BEGIN"));
    ExecuteSQL(QStringLiteral(
        "UPDATE vwComputadores SET ComputadorNome = 'METADE' WHERE ComputadorID = 0"));
    // No error this time: the reset rolls the stray transaction back, and the changed name
    // disappears with it.
    module->SessionReset();
    EXPECT_FALSE(c.inTransaction());
    EXPECT_NE(LookupValue(QStringLiteral(
                              "SELECT ComputadorNome FROM vwComputadores WHERE ComputadorID = 0"))
                  .toString(),
              QStringLiteral("METADE"));
}

TEST_F(SessionTest, ShutdownClosesOrphanedSessions) {
    auto module = start();
    // A session of a process that ended without closing its row.
    ExecuteSQL(QStringLiteral(
        "INSERT INTO vwConexoes (Aplicativo, UsuarioID, ComputadorID, Inicio, SOComputador, "
        "SOPrograma, SPID) VALUES (0, '1', 1, '2026-01-01 10:00:00.000', 'outra', 'Quirel', "
        "4242)"));
    // Must be read directly after the insert, before another one changes the last identity.
    const qint64 orphan = LastIdentity();
    EXPECT_FALSE(module->IsConnectionAlive(orphan));
    // Ending this session also closes the row left behind by the other process, which gets the
    // same marks as an orderly end.
    module.reset();
    auto c = openDatabase();
    const QVariantList row =
        value(*c, QStringLiteral("SELECT SPID, Conclusao FROM vwConexoes WHERE ConexaoID = ") +
                      QString::number(orphan))
            .toList();
    EXPECT_EQ(row.at(0).toInt(), 0);
    EXPECT_FALSE(row.at(1).isNull());
}

TEST(ServerClock, OneHourApartIsTheLimit) {
    // A TDateTime counts days, so adding 0.5 gives noon.
    const TDateTime local(TDateTime::fromDate(2026, 12, 21).value + 0.5);
    // A day has 1440 minutes, so m / 1440.0 is m minutes as a fraction of a day; negative values
    // put the server's clock behind.
    const auto minutes = [&](int m) { return TDateTime(local.value + m / 1440.0); };
    EXPECT_NO_THROW(CompareClocks(local, minutes(59), QStringLiteral("srv")));
    EXPECT_NO_THROW(CompareClocks(local, minutes(-59), QStringLiteral("srv")));
    try {
        // Noon plus 61 minutes is 13:01, the server's time that the message has to show.
        CompareClocks(local, minutes(61), QStringLiteral("srv"));
        FAIL();
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().startsWith(
            QStringLiteral("Desculpe, há uma diferença superior a 1 hora entre a data e "
                           "hora deste computador e a do servidor 'srv' 21/12/2026 13:01.")));
    }
    // The limit holds in both directions: a server 61 minutes behind is refused as well.
    EXPECT_THROW(CompareClocks(local, minutes(-61), QStringLiteral("srv")), EError);
}
