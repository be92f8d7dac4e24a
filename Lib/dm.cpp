/*
 * Runs the program's database session from start to end. create() reads the ini file, opens
 * cnDefault and, once connected, checks the structure, finds or creates this computer's record,
 * logs the user on and records the session in vwConexoes; the order matters, since the session row
 * carries the computer's and the user's ID. After that a timer ticks every second for the backups
 * and a stored procedure. The destructor closes the session row, and with it rows whose sessions
 * are no longer alive, before it disconnects. SessionInfo() is the shared state of these steps: a
 * ConnectionID above zero tells the shutdown that there is a row to close.
 */
#include "Lib/dm.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Db/Table.h"
#include "Lib/FieldRules.h"
#include "Lib/LiveSessions.h"
#include "Lib/Schema.h"
#include "Lib/Seguranca.h"
#include "Lib/Sequencias.h"
#include "Lib/ServerClock.h"
#include "Lib/SyncSchema.h"
#include "Lib/SyncSchemaFile.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QSysInfo>
#include <QThread>

#include <cstdlib>
#include <unistd.h>

namespace {
// Points to the module without owning it: create() sets it and the destructor clears it, so
// SessionModule() gives null outside that span.
T_dm* g_module = nullptr;

// The application's folder is known only once a QCoreApplication exists; without one the current
// folder stands in.
QString programFolder() {
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

// Falls back to "." when neither variable is set, so that the session row does not get a blank
// user name.
QString loginUser() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    return user.isEmpty() ? QStringLiteral(".") : user;
}

// Pairs of a table and its columns, which missingStructure() splits at ";". A literal that
// continues on the next line has to end in ";", or two column names run together. A column added
// here keeps the program from starting on any database that lacks it, whatever its dialect.
const char* const kSchemaChecks[][2] = {
    {"vwPublicacoes", "PublicacaoID;ReplicacaoID;ComputadorID;Temporizador"},
    {"vwConexoes",
     "ConexaoID;Inclusao;Edicao;Status;Aplicativo;UsuarioID;ComputadorID;Inicio;Conclusao;SessaoID;"
     "SOComputador;SOPrograma;SOProgramaVersao;SOUsuario;SPID;DBID"},
    {"vwComputadores",
     "ComputadorID;ComputadorNome;Inclusao;Edicao;Status;Ativo;ComputadorNomeSO;ComputadorGUID;"
     "UnidadeID;SetorID;ContaCorrenteID;Tipo;Impressora;ECFFabricante;ECFPorta;Turnos;CaixaGrupo;"
     "Balanca;BalancaModelo;BalancaPorta;BalancaVelocidade;ImprimeConferencia;TouchScreen;TEF;"
     "ConferenciaComputadorID"},
    {"vwUnidadesFormasDePagamento", "UnidadeID"},
    {"vwUnidadesModalidades",
     "UnidadeID;ModalidadeID;Ativo;PrecoID;AmbienteID;ViasAdicionais;UmAtendente;"
     "InformaMemorando;InformaCliente;InformaAtendente;InformaCorretor;CobraTaxaDeServico;"
     "Comissiona;SenhaDoDigitador;EmiteFichaDePagamento"},
};
} // namespace

T_dm* SessionModule() {
    return g_module;
}

T_dm::T_dm(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    tmModule.setInterval(1000);
    // Errors are caught inside the slot because an exception must not travel through Qt's event
    // loop. An abort ends the tick silently, an error is shown, and the timer keeps running in
    // both cases.
    connect(&tmModule, &QTimer::timeout, this, [this] {
        try {
            tmModuleTimer();
        } catch (const EAbort&) {
        } catch (const EError& e) {
            ApplicationEvException(e.message());
        }
    });
    tbParametros.name = QStringLiteral("tbParametros");
    tbParametros.ownerName = QStringLiteral("_dm");
    qeDigitais.name = QStringLiteral("qeDigitais");
    qeDigitais.ownerName = QStringLiteral("_dm");
}

// Winds down in order: no more ticks, then the running backup, then the session, and last the
// process-wide settings that create() made.
T_dm::~T_dm() {
    tmModule.stop();
    // A backup in progress is waited for before destroySession() can close the connection.
    if (m_backups && m_backups->running()) {
        UserInterface::Log(QStringLiteral("Aguardando a conclusão da cópia de segurança..."));
        m_backups->waitForFinished();
    }
    // An exception that left a destructor would end the program, so a failed shutdown is only
    // logged.
    try {
        destroySession();
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
    // Cleared only when it points to this module, so that destroying one module does not
    // unregister another.
    if (g_module == this) g_module = nullptr;
    SetFatalErrorsEndProgram(false);
    SetDateLiteralCheck({});
}

// ---- Start-up ----------------------------------------------------------------------------

void T_dm::create() {
    SetFatalErrorsEndProgram(true);
    SetDateLiteralCheck([] { CheckServerTime(false); });
    // -1 means that nobody has asked yet whether the procedure exists; tmModuleTimer() replaces it
    // with 0 or 1 on its first full tick.
    FTemporizadorProcedure = -1;
    FTemporizador = TDateTime();
    FAfterDisconectCommand.clear();
    SetSessionConnection(&cnDefault);
    SetScratchConnection(&cnTemporario);
    cnDefault.setCommandTimeout(420);

    TSessionInfo& info = SessionInfo();
    // The options win over what the system reports. The name is cut to 15 characters, and this cut
    // form is the key by which RegisterComputer() finds the computer's record, so changing the
    // length would make longer names register anew.
    info.OSComputerName =
        (m_options.computerName.isEmpty() ? QSysInfo::machineHostName() : m_options.computerName)
            .left(15);
    info.OSUserName = (m_options.userName.isEmpty() ? loginUser() : m_options.userName).left(40);
    // Only the beginning is compared, in any letter case: "/d" and "/Debug" both switch it on.
    for (const QString& a : m_options.arguments)
        if (a.startsWith(QLatin1String("/D"), Qt::CaseInsensitive)) info.DebugMode = true;
    info.ProgramFolder = programFolder();

    checkDisk();
    FTempPrepared = false;
    g_module = this;
    readVersion();
    UserInterface::SplashMessage(QStringLiteral("Iniciando o sistema..."));

    m_ini = IniFile(m_options.iniPath.isEmpty()
                        ? QDir(info.ProgramFolder).filePath(QStringLiteral("System.ini"))
                        : m_options.iniPath);
    if (!m_ini.load())
        FatalError(QStringLiteral("Perdão, o arquivo de configuração \"%1\" não existe.\r\n\r\n"
                                  "Crie-o com a seção [ADOConnection] e a chave ConnectionString "
                                  "(por exemplo ConnectionString=Provider=SQLite;Data "
                                  "Source=dados/quirel.db) e a seção [AppInfo] com NetFileDir, "
                                  "ou indique outro arquivo com --ini.")
                       .arg(QFileInfo(m_ini.path()).absoluteFilePath()),
                   true);
    // A relative NetFileDir counts from the ini file's folder and not from the current one: "work"
    // beside /srv/app/System.ini gives "/srv/app/work/".
    const QString iniFolder = QFileInfo(m_ini.path()).absolutePath();
    QString work =
        m_ini.readString(QStringLiteral("AppInfo"), QStringLiteral("NetFileDir")).trimmed();
    if (!work.isEmpty()) work = QDir::cleanPath(QDir(iniFolder).absoluteFilePath(work));
    // WorkFolder ends in a slash, so that a file name can be appended directly.
    if (!work.endsWith(QLatin1Char('/'))) work += QLatin1Char('/');
    info.WorkFolder = work;
    if (!QFileInfo(work).isDir())
        ShowError(QStringLiteral("Perdão, a pasta de trabalho\r\n\"") + work +
                  QStringLiteral("\"\r\nnão pode ser encontrada.\r\n\r\nVerifique seu acesso ou "
                                 "existência desta pasta e "
                                 "tente de novo."));

    const QString connectionString =
        m_ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString"));
    if (connectionString.trimmed().isEmpty())
        FatalError(QStringLiteral("Perdão, não é possível encontrar a chave de conexão "
                                  "\"system.ini\"\\[ADOConnection]"
                                  "\\ConnectionString."),
                   true);
    cnDefault.setDefaultFolder(iniFolder);
    const QString isolation =
        m_ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("Isolation")).trimmed();
    // Only these two spellings, in any letter case, switch it on; a missing key or any other value
    // leaves it off.
    cnDefault.setReadUncommitted(
        isolation.compare(QLatin1String("readuncommitted"), Qt::CaseInsensitive) == 0 ||
        isolation.compare(QLatin1String("ru"), Qt::CaseInsensitive) == 0);

    try {
        cnDefault.setConnectionString(connectionString);
        // The order of these steps is fixed: the preparation reads the specification taken from
        // the connection string and has to hand over the creation scripts before open(), while the
        // follow-up sends statements and needs the open connection.
        cnDefaultBeforeConnect();
        cnDefault.open();
        cnDefaultAfterConnect();
        SessionReset();
    } catch (const EAbort&) {
        throw;
    } catch (const EError& e) {
        // A damaged file is no matter of connection properties or of the network.
        if (const auto* db = dynamic_cast<const EDatabaseError*>(&e);
            db && db->fault() == EDatabaseError::Fault::Damaged)
            FatalError(e.message() +
                           QStringLiteral("\r\n\r\nArquivo: %1\r\n\r\nRestaure a última cópia "
                                          "de segurança verificada do banco de dados (veja "
                                          "\"Backups\" no README) ou chame o suporte.")
                               .arg(cnDefault.spec().databaseName),
                       false);
        FatalError(QStringLiteral("Desculpe, a conexão com o banco de dados falhou devido ao "
                                  "seguinte erro: \r\n\r\n") +
                       e.message() +
                       QStringLiteral("\r\n\r\nPor favor, verifique as propriedades de conexão e "
                                      "se o computador está "
                                      "em rede."),
                   false);
    }

    // The title carries the version, readably ("Quirel 1.0.0"), once.
    const QString version = QLatin1Char(' ') + info.ProductVersion;
    if (!UserInterface::ApplicationTitle().endsWith(version))
        UserInterface::SetApplicationTitle(UserInterface::ApplicationTitle() + version);
    // m_backups exists only from here on, after connecting and logging on, which is why the timer
    // and the destructor test it for null.
    m_backups = std::make_unique<TBackupScheduler>(cnDefault);
    m_backups->CheckBackupSchedule();
    // Gives both datasets their connection; it has to come before they are opened.
    DataSetSets(QStringLiteral("_dm"), {&tbParametros, &qeDigitais});
    tbParametros.setSQL(QStringLiteral("SELECT * FROM Parâmetros"));
    // destroySession() asks the same question before closing this dataset; the two conditions have
    // to stay alike.
    if (hasPersistentParameterFields()) OpenDataSet(&tbParametros);
    // The scratch database: an embedded file of this station's temporary folder.
    cnTemporario.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + TempFolder() +
                                     QStringLiteral("TempDB.db"));
    qeDigitais.setSQL(FingerprintTemplatesStatement());
    OpenDataSet(&qeDigitais);

    if (cnDefault.connected()) afterCreate();
    // Started last, so that the first tick finds the session complete.
    tmModule.start();
}

// Warns when less than 16% of the disk with the program is free: 15 GB left of 100 give 0.15 and a
// warning, 20 GB give 0.20 and none.
void T_dm::checkDisk() {
    const QString folder = programFolder();
    QStorageInfo storage(folder);
    // Without usable figures the check ends quietly; this also keeps the division below from
    // having a zero total.
    if (!storage.isValid() || storage.bytesTotal() <= 0) return;
    static const QList<QByteArray> network = {"nfs",   "nfs4",       "cifs", "smb3",
                                              "smbfs", "fuse.sshfs", "9p"};
    // Network file systems, recognised by the exact type name in the list, are left out of the
    // check.
    if (network.contains(storage.fileSystemType())) return;
    if (double(storage.bytesAvailable()) / double(storage.bytesTotal()) < 0.16)
        ShowWarning(
            QStringLiteral("O espaço livre no disco '") + storage.rootPath() +
            QStringLiteral(
                "' está perigosamente baixo.\r\nIsto pode causar problemas de lentidão no sistema."
                "\r\n\r\nPor favor, libere mais espaço em disco."));
}

// The version comes from the build's QUIREL_VERSION. It is shown in the window title and written
// to the session row, so it has to be set before the connection is made.
void T_dm::readVersion() {
    TSessionInfo& info = SessionInfo();
    info.CompanyName = QStringLiteral("Quirel");
    info.LegalCopyright = QStringLiteral("Quirel");
    info.ProductName = QStringLiteral("Quirel");
    info.ProductVersion = QStringLiteral(QUIREL_VERSION);
    info.FileVersion = QStringLiteral(QUIREL_VERSION);
    info.FileDescription = QStringLiteral("Recebimento de pedidos");
    info.Author = QStringLiteral("Quirel");
    info.RegistryPath = QStringLiteral("\\SOFTWARE\\") + info.CompanyName + QStringLiteral("\\") +
                        info.ProductName + QStringLiteral("\\") + info.ProductVersion;
    // The file date is the program file's modification time, and stays unset when there is no
    // application object to name that file.
    if (QCoreApplication::instance())
        info.FileDate = TDateTime::fromQDateTime(
            QFileInfo(QCoreApplication::applicationFilePath()).lastModified());
}

// Runs after the connection string is set and before the connection opens. The title joins source
// and catalog, as in "SERVER\Sales", or is the source alone when there is no catalog.
void T_dm::cnDefaultBeforeConnect() {
    const TConnectionSpec& spec = cnDefault.spec();
    QString title = spec.dataSource;
    if (!spec.initialCatalog.isEmpty())
        title = AppendSep(title, spec.initialCatalog, QStringLiteral("\\"));
    SessionInfo().DatabaseTitle = title;
    UserInterface::SplashMessage(QStringLiteral("Conectando-se a '") + title +
                                 QStringLiteral("'..."));
    // The embedded database receives its creation scripts here; "Demo=1" in the connection string
    // asks for the variant with demo set, and any other value counts as off.
    if (cnDefault.engine() == TEngine::Sqlite)
        cnDefault.setCreateScripts(SqliteSchemaScripts(
            GetParam(cnDefault.connectionString(), QStringLiteral("Demo")) == QLatin1String("1")));
}

// Everything that needs the open connection, up to the session row. The structure check precedes
// the registration steps because they read and write vwComputadores and vwConexoes, two of the
// tables it checks.
void T_dm::cnDefaultAfterConnect() {
    const int dialect = cnDefault.dialect();
    // Only the embedded database has this handle. RegisterSession() asks for the same database's
    // proof again to write it into the session row, and destroySession() releases it.
    if (sqlite3* h = cnDefault.sqliteHandle()) {
        LiveSessions::Acquire(cnDefault.spec().databaseName);
        LiveSessions::RegisterFunction(h, cnDefault.spec().databaseName);
    }
    // What the process kept of another database does not hold for this one.
    ForgetConfigCache();
    ReplicationInfo(true);
    // Both hooks capture this module: one sees each statement before it runs, the other carries
    // transaction events over to SQL Server.
    cnDefault.willExecute = [this](const QString& s) { trace(s); };
    cnDefault.transactionComplete = [this](TTransactionEvent e) { transactionComplete(e); };
    if (dialect == dlSqlServer)
        ExecuteSQL(QStringLiteral("EXEC sp_MSForEachTable 'ALTER TABLE ? ENABLE TRIGGER ALL'"));
    CheckReplicationRanges();
    if (dialect == dlSqlServer && cnDefault.readUncommitted())
        ExecuteSQL(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    checkSchema();
    CaixaAlta =
        ReadComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("CaixaAlta"), true);
    SemAcentuacao = ReadComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"),
                                       QStringLiteral("SemAcentuacao"), true);
    EnterAdvances =
        ReadComputerConfig(0, QStringLiteral("CONFIGURAÇÕES"), QStringLiteral("Enter"), true);
    RegisterComputer();
    // A refused logon raises here, before the session row is written, so the shutdown has no row
    // to close.
    if (!Logon(m_options.arguments)) RaiseFatal(LogonFailure(), false);
    SessionInfo().LoggedOn = true;
    UserInterface::SplashMessage(QStringLiteral("Iniciando o ambiente de trabalho..."));
    // RegisterSession() learns its row's number from @@IDENTITY, which works only when the table
    // numbers its rows itself.
    if (!IsAutoIncrement(QStringLiteral("vwConexoes")))
        FatalError(QStringLiteral("Desculpe, a tabela de \"Conexões\" não é auto-incrementada."),
                   false);
    RegisterSession();
}

namespace {

// The tables and columns of the structure this version ships (estruturas.sinc beside the
// program), in their order; empty when the file is not there.
std::vector<std::pair<QString, QStringList>> shippedStructure() {
    std::vector<std::pair<QString, QStringList>> tables;
    const QString path = ShippedSyncSchemaFile();
    // Without the file the result is empty, and missingStructure() checks only the fixed list.
    if (!QFileInfo::exists(path)) return tables;
    TDataSet columns;
    SyncSchemaFile::ExtractSection(SyncSchemaFile::ReadLines(path), SyncSchemaFile::Columns,
                                   columns);
    const TField table = columns.fieldByName(QStringLiteral("TABLE_NAME"));
    const TField column = columns.fieldByName(QStringLiteral("COLUMN_NAME"));
    for (columns.first(); !columns.eof(); columns.next()) {
        // A new entry starts whenever the table name changes, so the rows A.x, A.y, B.z give A
        // with x and y, then B with z. A table whose rows are not adjacent gets one entry for each
        // run of rows.
        if (tables.empty() || tables.back().first != table.asString())
            tables.push_back({table.asString(), {}});
        tables.back().second << column.asString();
    }
    return tables;
}

} // namespace

// What the database lacks of the tables and columns the program needs: "table" or
// "table (column, column)", joined by "; "; empty when nothing is missing. On the embedded
// database that is everything of the structure this version ships, so that a database made
// by an older version is found out at start rather than by the first cycle that fails.
QString T_dm::missingStructure() {
    std::vector<std::pair<QString, QStringList>> needed;
    for (const auto& check : kSchemaChecks)
        needed.push_back(
            {QLatin1String(check[0]), QString::fromLatin1(check[1]).split(QLatin1Char(';'))});
    // Added to the fixed list, not instead of it, so the tables named above are checked on the
    // embedded database too.
    if (cnDefault.dialect() == dlSqlite)
        for (auto& table : shippedStructure())
            needed.push_back(std::move(table));
    QStringList missing;
    QSet<QString> checked;
    for (const auto& [table, names] : needed) {
        // The key holds the table and its columns: an identical request is probed once, while the
        // same table with another column list is probed again.
        const QString key = table.toLower() + QLatin1Char('|') + names.join(QLatin1Char(';'));
        if (checked.contains(key)) continue;
        checked.insert(key);
        // Asking for zero rows costs little and still returns the columns, which are compared one
        // by one below. Any error counts the whole table as missing, whatever its cause.
        TStatement probe(cnDefault, QStringLiteral("SELECT TOP 0 * FROM ") + table);
        try {
            probe.execute();
        } catch (const EError&) {
            missing << table;
            continue;
        }
        QStringList columns;
        for (const QString& name : names)
            if (!probe.result().hasField(name)) columns << name;
        if (!columns.isEmpty())
            missing << table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                           QLatin1Char(')');
    }
    // A table absent from the database and required by two different column lists is noted twice
    // with the same text; one mention is enough.
    missing.removeDuplicates();
    return missing.join(QStringLiteral("; "));
}

// A database that lacks what the program needs is synchronised by an administrator in the
// synchronisation dialog when there is a display; otherwise the program ends saying what
// is missing.
void T_dm::checkSchema() {
    QString missing = missingStructure();
    if (missing.isEmpty()) return;
    UserInterface::Log(QStringLiteral("Estrutura do banco de dados incompleta: ") + missing);
    // Even after a synchronisation that reports success the structure is probed again, because
    // single statements may have failed. Start-up continues only when nothing is missing any more,
    // and the final message names what is still absent.
    if (OfferSyncSchema(missing)) {
        missing = missingStructure();
        if (missing.isEmpty()) return;
    }
    FatalError(QStringLiteral("Desculpe, a estrutura do banco de dados é incompatível.\r\n\r\n"
                              "Objetos ausentes: ") +
                   missing + QLatin1Char('.'),
               true);
}

void T_dm::RegisterComputer() {
    TSessionInfo& info = SessionInfo();
    const QString os = info.OSComputerName;
    // A lookup without a result converts to 0, so 0 stands for "not registered" throughout this
    // method.
    const auto lookup = [&] {
        return LookupValue(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorID"),
                           QStringLiteral("(ComputadorNomeSO = ") + QuoteText(os) +
                               QStringLiteral(")"))
            .toInt();
    };
    info.ComputerID = lookup();
    if (info.ComputerID != 0) return;
    try {
        createComputer();
    } catch (const EAbort&) {
        throw;
    } catch (const EError&) {
        // Another program of this computer may have registered it at the same moment.
        info.ComputerID = lookup();
        // When the computer is still unknown, the insert failed for a reason of its own, and that
        // original error goes on to the caller.
        if (info.ComputerID == 0) throw;
    }
}

void T_dm::createComputer() {
    TSessionInfo& info = SessionInfo();
    const QString os = info.OSComputerName;

    const TUnidade_Replicacao& replication = ReplicationInfo();
    // In a replicated database the name gets a prefix of the unit, padded to two digits, and the
    // last digit of the publication: unit 7 and publication 23 turn "HOST" into "073_HOST".
    QString base = os;
    if (replication.Replicada)
        base = QString::number(replication.Unidade).rightJustified(2, QLatin1Char('0')) +
               QString::number(replication.Publicacao % 10) + QStringLiteral("_") + os;
    QString name = base;
    // Tries the plain name first, then ".2", ".3" and so on until one is free. Another program can
    // still take the name between this test and the insert; RegisterComputer() handles the
    // resulting error.
    for (int counter = 1; RecordExists(QStringLiteral("vwComputadores"),
                                       QStringLiteral("ComputadorNome = ") + QuoteText(name));)
        name = base + QStringLiteral(".") + QString::number(++counter);

    // Decides who assigns the number: the table itself, or NextSequence() when the column is not
    // auto-incremented. In the second case a replicated database has to pass
    // RequireNotReplicated() first.
    const bool identity = IsAutoIncrement(QStringLiteral("vwComputadores"));
    qint64 id = 0;
    if (!identity) {
        if (replication.Replicada) RequireNotReplicated(QStringLiteral("auto numeração"));
        id = NextSequence(QStringLiteral("vwComputadores"), QStringLiteral("ComputadorID"));
    }
    QString s;
    AddLine(s, QStringLiteral("INSERT INTO vwComputadores"));
    // ComputadorID at the front and UnidadeID at the end are optional. The list of values below
    // repeats the same two conditions, and both lists have to change together.
    AddLine(
        s, QStringLiteral("  (") + (identity ? QString() : QStringLiteral("ComputadorID, ")) +
               QStringLiteral("ComputadorNome, Inclusao, Edicao, Ativo, Status, ComputadorNomeSO") +
               (replication.Replicada ? QStringLiteral(", UnidadeID") : QString()) +
               QStringLiteral(")"));
    AddLine(s, QStringLiteral("VALUES"));
    AddLine(s,
            QStringLiteral("  (") +
                (identity ? QString() : QString::number(id) + QStringLiteral(", ")) +
                QuoteText(name) + QStringLiteral(", GETDATE(), GETDATE(), 1, 0, ") + QuoteText(os) +
                (replication.Replicada ? QStringLiteral(", ") + QString::number(replication.Unidade)
                                       : QString()) +
                QStringLiteral(");"));
    if (identity) {
        // Sent together with the INSERT as one text, so that the identity returned belongs to this
        // row.
        AddLine(s, QStringLiteral("SELECT @@IDENTITY;"));
        info.ComputerID = LookupValue(s).toInt();
        if (info.ComputerID == 0)
            FatalError(QStringLiteral("Desculpe, é impossível criar um registro de computador."),
                       false);
    } else {
        ExecuteSQL(s);
        info.ComputerID = int(id);
    }
}

// Writes the row that stands for this session and keeps its number in ConnectionID. The values
// stored here are those LiveConnectionsQuery() later compares to tell whether the session still
// lives, so the two have to agree.
void T_dm::RegisterSession() {
    TSessionInfo& info = SessionInfo();
    info.ConnectionID = 0;
    QString s;
    if (cnDefault.dialect() == dlSqlServer) {
        // The server hands out process numbers again after a session ends, so an older row with
        // this number belongs to a finished session and gives it up first. The start time is read
        // from the server's process list, because the live query compares it with that same
        // login_time.
        for (const char* line : {"UPDATE vwConexoes SET", "  SPID = 0", "WHERE SPID = @@SPID;",
                                 "DECLARE @Inicio DATETIME;", "SELECT @Inicio = login_time"})
            AddLine(s, QLatin1String(line));
        AddLine(s, ServerMajorVersion() > 2000 ? QStringLiteral("FROM SYS.SYSPROCESSES")
                                               : QStringLiteral("FROM MASTER..SYSPROCESSES"));
        // The column list and the values that follow are matched by position alone, and the values
        // are spread over several AddLine calls; a column added here needs its value at the same
        // place.
        for (const char* line : {"WHERE SPID = @@SPID;",
                                 "INSERT INTO vwConexoes",
                                 "(",
                                 "  Inclusao,",
                                 "  Edicao,",
                                 "  Status,",
                                 "  Aplicativo,",
                                 "  UsuarioID,",
                                 "  ComputadorID,",
                                 "  Inicio,",
                                 "  SOComputador,",
                                 "  SOPrograma,",
                                 "  SOProgramaVersao,",
                                 "  SOUsuario,",
                                 "  SPID,",
                                 "  DBID",
                                 ")",
                                 "VALUES",
                                 "(",
                                 "  GETDATE(),",
                                 "  GETDATE(),",
                                 "  0,",
                                 "  0,"})
            AddLine(s, QLatin1String(line));
        AddLine(s, QStringLiteral("  ") + QuoteText(info.CurrentUser.ID) + QStringLiteral(","));
        AddLine(s, QStringLiteral("  ") + QString::number(info.ComputerID) + QStringLiteral(","));
        AddLine(s, QStringLiteral("  @Inicio,"));
        AddLine(s, QStringLiteral("  HOST_NAME(),"));
        AddLine(s, QStringLiteral("  ") + QuoteText(info.ProductName) + QStringLiteral(","));
        AddLine(s, QStringLiteral("  ") + QuoteText(info.ProductVersion) + QStringLiteral(","));
        for (const char* line :
             {"  SYSTEM_USER,", "  @@SPID,", "  DB_ID()", ");", "SELECT @@IDENTITY ConexaoID;"})
            AddLine(s, QLatin1String(line));
        info.ConnectionID = LookupValue(s).toLongLong();
    } else {
        // Without server processes the session's proof of life names it: this host, this
        // process and the moment the proof was taken.
        const LiveSessions::Proof proof =
            cnDefault.sqliteHandle() ? LiveSessions::Acquire(cnDefault.spec().databaseName)
                                     : LiveSessions::Proof{info.OSComputerName, qint64(::getpid()),
                                                           Clock::Now().toText()};
        // Process numbers repeat, so a row left behind under this host and number is from an
        // earlier process. Without this it could be taken for the new session's own.
        AddLine(s, QStringLiteral("UPDATE vwConexoes SET"));
        AddLine(s, QStringLiteral("  SPID = 0"));
        AddLine(s, QStringLiteral("WHERE (SPID = :SPID) AND (SOComputador = :SOComputador);"));
        ExecuteWithParams(s, QVariantList{proof.pid, proof.host});
        s.clear();
        for (const char* line :
             {"INSERT INTO vwConexoes",
              "  (Inclusao, Edicao, Status, Aplicativo, UsuarioID, "
              "ComputadorID, Inicio, SOComputador, SOPrograma, SOProgramaVersao, SOUsuario, SPID, "
              "DBID)",
              "VALUES",
              "  (GETDATE(), GETDATE(), 0, 0, :UsuarioID, :ComputadorID, :Inicio, "
              ":SOComputador, :SOPrograma, :SOProgramaVersao, :SOUsuario, :SPID, 1);",
              "SELECT @@IDENTITY ConexaoID;"})
            AddLine(s, QLatin1String(line));
        // The eight values stand in the order in which their placeholders appear in the statement,
        // from :UsuarioID to :SPID.
        info.ConnectionID =
            LookupWithParams(s, QVariantList{info.CurrentUser.ID, info.ComputerID, proof.started,
                                             proof.host, info.ProductName, info.ProductVersion,
                                             info.OSUserName, proof.pid})
                .toLongLong();
    }
    // Without a number the session could neither be found nor closed later, so start-up ends here.
    if (info.ConnectionID == 0)
        FatalError(QStringLiteral("Desculpe, é impossível criar um registro de conexão."), false);
}

// ---- Running ------------------------------------------------------------------------------

void T_dm::SessionReset() {
    CheckServerTime(true);
    // The transaction state is looked at only after running requests have finished, as they could
    // still change it.
    WaitWhileExecuting();
    // A transaction the program itself began may hold work the user expects to be saved, so it is
    // reported and left alone, unlike the one below.
    if (cnDefault.transactionBegunHere())
        RaiseSorry(QStringLiteral("há uma gravação de dados pendente."));
    if (cnDefault.inTransaction()) {
        // A transaction this program did not begin (a statement opened it): what it wrote
        // is half of something, so it is undone, never committed.
        UserInterface::Log(
            QStringLiteral("Transação pendente desfeita na conexão %1.").arg(cnDefault.name()));
        cnDefault.rollbackTrans();
    }
    if (cnDefault.dialect() == dlSqlServer) {
        // The server keeps a count of its own, which may be above zero although the connection
        // knows of no transaction.
        if (LookupValue(QString(), QStringLiteral("@@TRANCOUNT")).toInt() > 0) {
            UserInterface::Log(QStringLiteral("Transação pendente no servidor desfeita."));
            ExecuteSQL(QStringLiteral("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"));
        }
        QString s;
        // With implicit transactions on, an ordinary statement would open a transaction that
        // nobody commits.
        AddLine(s, QStringLiteral("SET IMPLICIT_TRANSACTIONS OFF"));
        if (cnDefault.readUncommitted())
            AddLine(s, QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
        ExecuteSQL(s);
    }
}

void T_dm::WaitWhileExecuting() {
    if (!cnDefault.executing()) return;
    UserInterface::Log(QStringLiteral(
        "Aguardando o banco de dados: por favor, aguarde a conclusão das requisições..."));
    // Events are processed while waiting, so windows stay responsive and handlers, the timer's
    // included, can run inside this loop. There is no time limit; the short sleep keeps the loop
    // from using the processor fully.
    while (cnDefault.executing()) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
}

void T_dm::FatalError(const QString& message, bool halt) {
    RaiseFatal(message, halt);
}

int T_dm::ServerMajorVersion() {
    if (m_serverMajorVersion) return m_serverMajorVersion;
    // The fallback is stored before the question is asked, so a failed query is not repeated on
    // every call.
    m_serverMajorVersion = 2000;
    try {
        const QString version = LookupValue(QString(), QStringLiteral("@@VERSION")).toString();
        bool ok = false;
        // Takes the text before the first "-" and skips the 21 characters of "Microsoft SQL Server
        // ": "Microsoft SQL Server 2005 - 9.00" gives 2005. When the rest is not a plain number,
        // 2000 stays.
        const int year = version.section(QLatin1Char('-'), 0, 0).mid(21).trimmed().toInt(&ok);
        if (ok) m_serverMajorVersion = year;
    } catch (const EError&) {
    }
    return m_serverMajorVersion;
}

// Selects the rows of sessions that are still alive, judged by the means each dialect has. Callers
// put the text in parentheses as a subquery, so it must not end in a semicolon.
QString T_dm::LiveConnectionsQuery() {
    QString s;
    AddLine(s,
            QStringLiteral("SELECT X.ConexaoID, X.ComputadorID, X.SessaoID, X.SPID, X.SOPrograma"));
    AddLine(s, QStringLiteral("FROM"));
    switch (cnDefault.dialect()) {
    case dlSqlServer:
        // The process number alone proves nothing, since it is reused; login time, program and
        // host have to match as well. The collation is stated so that text columns with different
        // collations can be compared.
        for (const char* line :
             {"  vwConexoes X JOIN", "  MASTER..SYSPROCESSES P ON", "    (X.SPID = P.SPID) AND",
              "    (X.Inicio = P.login_time) AND",
              "    (X.SOPrograma = P.program_name COLLATE Latin1_General_CI_AS) AND",
              "    (X.SOComputador = P.hostname  COLLATE Latin1_General_CI_AS)",
              "WHERE X.SPID > 0"})
            AddLine(s, QLatin1String(line));
        break;
    case dlSqlite:
        AddLine(s, QStringLiteral("  vwConexoes X"));
        // The function gets the three values RegisterSession() stored from the proof: host,
        // process number and start.
        AddLine(s,
                QStringLiteral(
                    "WHERE (X.SPID > 0) AND (SESSAO_ATIVA(X.SOComputador, X.SPID, X.Inicio) = 1)"));
        break;
    default:
        // No way to ask: every open row counts as live, so no sweep closes another's.
        AddLine(s, QStringLiteral("  vwConexoes X"));
        AddLine(s, QStringLiteral("WHERE X.SPID > 0"));
        break;
    }
    return s;
}

// Closed rows have SPID 0 and are not in the live query, so a session that ended properly is
// reported as not alive.
bool T_dm::IsConnectionAlive(qint64 connectionID) {
    return RecordExists(QStringLiteral("(") + LiveConnectionsQuery() + QStringLiteral(") X"),
                        QStringLiteral("ConexaoID = ") + QString::number(connectionID));
}

void T_dm::DataSetSets(const QString& ownerName, const std::vector<TQuery*>& dataSets) {
    for (TQuery* d : dataSets) {
        // Field rules are installed before the test for open datasets, so a table that is already
        // open gets them too. A null entry fails the cast and is skipped on the next line.
        if (auto* table = dynamic_cast<TTable*>(d)) InstallFieldRules(*table);
        // An open dataset keeps the connection it has.
        if (!d || d->active()) continue;
        if (d->ownerName.isEmpty()) d->ownerName = ownerName;
        const QString& cs = d->connectionString;
        // "Segurança" shares the main connection. An empty name falls back to it only when no
        // connection was assigned beforehand, so a caller's own choice is respected.
        if (cs == QLatin1String("Default") || cs == QStringLiteral("Segurança") ||
            (cs.isEmpty() && !d->connection()))
            d->setConnection(&cnDefault);
        else if (cs == QLatin1String("Temporary"))
            d->setConnection(&cnTemporario);
        else if (cs.startsWith(QLatin1String("FILE NAME="), Qt::CaseInsensitive))
            ShowInformation(d->name + QStringLiteral(":") + cs);
    }
}

// Names the same TempDB.db that create() gives to cnTemporario; the file name has to be changed in
// both places.
QString T_dm::ODBCTempConnectionString() const {
    return QStringLiteral("ODBC;DBQ=") + TempFolder() + QStringLiteral("TempDB.db") +
           QStringLiteral(";Driver={SQLite3};DriverId=281;FIL=SQLite");
}

void T_dm::tmModuleTimer() {
    if (SessionInfo().ComputerID <= 0 || !cnDefault.connected()) return;
    // A service that runs for weeks is backed up every day, not only when it starts.
    if (m_backups) m_backups->Tick();
    // The procedure is looked up once per session. When it is absent the answer 0 ends every later
    // tick here, after the backups have had their turn.
    if (FTemporizadorProcedure == -1)
        FTemporizadorProcedure = ProcedureExists(QStringLiteral("sp_Temporizador"), false) ? 1 : 0;
    if (FTemporizadorProcedure == 0) return;
    const TDateTime now = Clock::Now();
    // Times are counted in days, so 1/1440 is one minute: after a run at 10:00:00 the ticks up to
    // 10:01:00 return here and the next one runs the procedure. The absolute difference keeps it
    // running when the clock is set back by an hour.
    if (std::fabs(now.value - FTemporizador.value) <= 1.0 / 1440) return;
    ExecuteSQL(QStringLiteral("EXEC sp_Temporizador"));
    // Noted only after the call succeeded, so that a failed run is tried again on the next tick.
    FTemporizador = now;
}

void T_dm::ApplicationEvException(const QString& message) {
    // Once the program is ending, further errors are not shown.
    if (ProgramEnding()) return;
    UserInterface::SplashVisible(false);
    ShowError(message);
}

void T_dm::ApplicationEvModalBegin() {
    UserInterface::SplashVisible(false);
}
void T_dm::ApplicationEvModalEnd() {
    UserInterface::SplashVisible(true);
}

// Called through willExecute before each statement, but writes only for an administrator who holds
// the modifier keys at that moment. One file per day is appended to on the desktop, such as
// "~qv20240131.stc"; when it cannot be opened the entry is dropped and the statement still runs.
void T_dm::trace(const QString& statement) {
    if (!IsAdmin() || !UserInterface::ModifiersHeld(true, true)) return;
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QFile f(QDir(desktop).filePath(QStringLiteral("~qv") +
                                   Clock::Now().toQDateTime().toString(QStringLiteral("yyyyMMdd")) +
                                   QStringLiteral(".stc")));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write((QStringLiteral("[") +
             Clock::Now().toQDateTime().toString(QStringLiteral("hh:mm:ss.zzz")) +
             QStringLiteral("]\n") + statement + QStringLiteral("\n"))
                .toUtf8());
}

// Repeats the connection's transaction events as statements on SQL Server; the other dialects need
// nothing here.
void T_dm::transactionComplete(TTransactionEvent event) {
    if (cnDefault.dialect() != dlSqlServer) return;
    if (event == TTransactionEvent::Begin) {
        ExecuteSQL(QStringLiteral("BEGIN TRANSACTION"));
        return;
    }
    const QString verb =
        event == TTransactionEvent::Commit ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
    // A COMMIT lowers the server's count by just one, so a count of 3 takes three rounds, while a
    // ROLLBACK brings it to zero at once. The settings after the loop are the same ones
    // SessionReset() applies.
    QString s = QStringLiteral("WHILE (@@TRANCOUNT > 0) ") + verb + QStringLiteral(" TRANSACTION;");
    AddLine(s, QStringLiteral("SET IMPLICIT_TRANSACTIONS OFF"));
    if (cnDefault.readUncommitted())
        AddLine(s, QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    ExecuteSQL(s);
}

// ---- Shutdown -----------------------------------------------------------------------------

// A start-up that ended before its session row was recorded leaves the database as it
// found it: nothing to close, and no sweep whose failure would be a second message.
void T_dm::destroySession() {
    if (cnDefault.connected() && SessionInfo().ConnectionID > 0) {
        const QString live = LiveConnectionsQuery();
        const qint64 id = SessionInfo().ConnectionID;
        if (id > 0) {
            QString s;
            // The own row is closed by its number, independent of any test for life, and SPID 0
            // takes it out of the live query.
            for (const char* line : {"UPDATE vwConexoes SET", "  Edicao = GETDATE(),",
                                     "  Conclusao = GETDATE(),", "  SPID = 0"})
                AddLine(s, QLatin1String(line));
            AddLine(s, QStringLiteral("WHERE ConexaoID = ") + QString::number(id));
            ExecuteSQL(s);
        }
        // The own proof goes first, so that the sweeps below see this session as ended.
        if (cnDefault.sqliteHandle()) LiveSessions::Release(cnDefault.spec().databaseName);
        // The first sweep gives an end time to rows that have none and whose session is not alive,
        // which includes rows whose SPID RegisterSession() had set to 0.
        QString orphans;
        for (const char* line :
             {"UPDATE vwConexoes SET", "  Edicao = GETDATE(),", "  Conclusao = GETDATE(),",
              "  SPID = 0", "WHERE", "  (Conclusao IS NULL) AND"})
            AddLine(orphans, QLatin1String(line));
        AddLine(orphans, QStringLiteral("  (ConexaoID NOT IN (SELECT ConexaoID FROM (") + live +
                             QStringLiteral(") X))"));
        ExecuteSQL(orphans);
        // The second sweep catches rows that already have an end time but still carry a process
        // number; their recorded end is left as it is.
        QString ended;
        for (const char* line : {"UPDATE vwConexoes SET", "  Edicao = GETDATE(),", "  SPID = 0",
                                 "WHERE", "  (SPID > 0) AND"})
            AddLine(ended, QLatin1String(line));
        AddLine(ended, QStringLiteral("  (ConexaoID NOT IN (SELECT ConexaoID FROM (") + live +
                           QStringLiteral(") X))"));
        ExecuteSQL(ended);
        // This tidying may fail without consequence: the error is swallowed so that the connection
        // is still closed below.
        try {
            // A day-old reservation below the table's highest is no longer in flight.
            const QString dayAgo = cnDefault.dialect() == dlSqlServer
                                       ? QStringLiteral("(GETDATE() - 1)")
                                       : DateLiteral(false, TDateTime(Clock::Now().value - 1));
            QString sweep;
            AddLine(sweep, QStringLiteral("DELETE"));
            AddLine(sweep, QStringLiteral("FROM vwSequencias"));
            // The comparison is strict, so the highest number of each table survives: of the old
            // reservations 5, 6 and 9 only 5 and 6 are deleted.
            AddLine(
                sweep,
                QStringLiteral("WHERE (Edicao < ") + dayAgo +
                    QStringLiteral(
                        ") AND ([ID] < (SELECT MAX(S.[ID]) FROM vwSequencias S WHERE (S.Tabela = "
                        "vwSequencias.Tabela) AND (S.Tipo = 'S')))"));
            ExecuteSQL(sweep);
        } catch (const EError&) {
        }
        // Closed after the last statement and before the connection it reads from.
        if (hasPersistentParameterFields()) CloseDataSet(&tbParametros);
        cnDefault.close();
    }
    // Runs after the disconnect, as a detached process that outlives the program. It also runs
    // when there was no session to close, but not when a statement above raised.
    if (!FAfterDisconectCommand.isEmpty())
        QProcess::startDetached(QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), FAfterDisconectCommand});
}
