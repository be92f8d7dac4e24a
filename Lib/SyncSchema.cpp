/*
 * Writes the structures of a database to a synchronisation file and brings a database to the
 * structures such a file describes. WriteSyncSchemaFile gathers the live schema into sections.
 * TSyncSchemaRun::Run makes a backup, reads the sections back and then works in a fixed order:
 * three tables, the ordinary scripts, the listed tables, the view scripts and the relationships.
 * TScriptRecord keeps the modification date of each script that ran, so a script runs again only
 * when the file brings a later one. Run demands a TAdministrator with a name, which
 * ConfirmAdministrator gives after checking a password.
 */
#include "Lib/SyncSchema.h"

#include "Lib/Backup.h"
#include "Lib/DataBaseCompare.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/DialectCode.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Seguranca.h"
#include "Lib/SyncSchemaFile.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Only lastRun uses this constant; the statements in ensureTable and markRun spell the table name
// out, so a new name has to go there too.
const QString kRecordTable = QStringLiteral("vwEstruturasScripts");

// The offer lives inside the function so that it is constructed at first use, whatever the order
// in which static objects are initialised.
TSyncSchemaOffer& offer() {
    static TSyncSchemaOffer o;
    return o;
}

// The rows of a section made of the live datasets of every table.
void appendAll(TDataSet& into, TDataSet& from) {
    // The first table's dataset supplies the field definitions; the later ones only add rows, so
    // they must have the same fields in the same order.
    if (into.fieldCount() == 0) into.setFields(from.fieldDefs());
    from.clearFilter();
    for (from.first(); !from.eof(); from.next())
        into.appendRow(from.rowValues());
}

QString quoted(const QString& name) {
    return QuoteName(dlSqlite, name);
}

// The views of an embedded database, each with its triggers, and the triggers of its tables:
// each a script that drops and makes the object again. Views and triggers name columns, so
// their scripts run after the tables ("zw").
void sqliteScripts(TConnection& connection, TDataSet& scripts, TDateTime modified) {
    // The order by rowid matters to the loop below: a trigger on a view is added to a script
    // already in the list, so the view has to come before its triggers.
    TOneOffQuery q(connection,
                   QStringLiteral("SELECT M.type, M.name, M.tbl_name, M.sql,\n"
                                  "  (SELECT V.type FROM sqlite_master V WHERE V.name = "
                                  "M.tbl_name) AS owner\n"
                                  "FROM sqlite_master M\n"
                                  "WHERE (M.type IN ('view', 'trigger')) AND (M.sql IS NOT NULL)\n"
                                  "ORDER BY M.rowid"));
    struct Script {
        QString name;
        QStringList batches;
    };
    std::vector<Script> list;
    for (q->first(); !q->eof(); q->next()) {
        const QString type = q->field(0).asString();
        const QString name = q->field(1).asString();
        const QString owner = q->field(2).asString();
        const QString sql = q->field(3).asString();
        if (type == QLatin1String("view")) {
            // The "zw" prefix puts the script in the view pass of runScripts: a view "Saldo"
            // becomes the script "zwSaldo", with a DROP VIEW batch and then its CREATE VIEW.
            list.push_back({QStringLiteral("zw") + name,
                            {QStringLiteral("DROP VIEW IF EXISTS ") + quoted(name), sql}});
        } else if (q->field(4).asString() == QLatin1String("view")) {
            // A view's triggers go with it (dropping the view drops them).
            for (Script& s : list)
                if (s.name.compare(QStringLiteral("zw") + owner, Qt::CaseInsensitive) == 0)
                    s.batches << sql;
        } else {
            // A table's trigger gets a script of its own with its own DROP, because its table is
            // not dropped and would keep the old trigger.
            list.push_back({QStringLiteral("zw") + name,
                            {QStringLiteral("DROP TRIGGER IF EXISTS ") + quoted(name), sql}});
        }
    }
    // Ids follow the position in the list, and TScriptRecord looks a script up by id and name
    // together. A script whose position shifts therefore counts as never run and runs again. The
    // "*" passes the systems test of runScripts.
    int id = 0;
    for (const Script& s : list)
        scripts.appendRow({++id, s.name, QStringLiteral("*"), modified.toQDateTime(), QVariant(),
                           s.batches.join(QStringLiteral("\nGO\n")) + QStringLiteral("\nGO")});
}

} // namespace

// ---- Who may run it ---------------------------------------------------------------------------

TAdministrator ConfirmAdministrator(const QString& userName, const QString& password) {
    const QString name = userName.trimmed();
    if (name.isEmpty()) RaiseSorry(QStringLiteral("informe o nome de um administrador."));
    TSessionInfo& info = SessionInfo();
    // CheckUser leaves the user it checked in CurrentUser, so the logged user is saved here and
    // put back on success and on failure alike. Without that, the session would go on as the
    // administrator.
    const TUser logged = info.CurrentUser;
    TUser checked;
    try {
        CheckUser(name, password);
        checked = info.CurrentUser;
    } catch (...) {
        info.CurrentUser = logged;
        throw;
    }
    info.CurrentUser = logged;
    // A right password is not enough: the account must also have SA set. This comes after the
    // logged user is back, so the refusal leaves the session as it was.
    if (!checked.SA)
        RaiseSorry(QStringLiteral("somente um administrador pode sincronizar as estruturas do "
                                  "banco de dados."));
    return {checked.Name};
}

// ---- The file -------------------------------------------------------------------------------

void CheckSyncSchemaFileName(const QString& path) {
    if (path.trimmed().isEmpty())
        RaiseError(QStringLiteral("Por favor, informe o nome do arquivo de sincronização."));
    // A folder is refused as well as a missing path, since isFile is true only for a file.
    if (!QFileInfo(path).isFile())
        RaiseSorry(QStringLiteral("o arquivo de sincronização não foi encontrado."));
}

TSyncSchemaHeader ReadSyncSchemaHeader(const QString& path) {
    const QStringList lines = SyncSchemaFile::ReadLines(path);
    return {
        SyncSchemaFile::HeaderValue(lines, QStringLiteral("Layout")),
        SyncSchemaFile::HeaderValue(lines, QStringLiteral("Database")),
        SyncSchemaFile::ShownDate(SyncSchemaFile::HeaderValue(lines, QStringLiteral("DateTime")))};
}

QString ShippedSyncSchemaFile() {
    QString folder = SessionInfo().ProgramFolder;
    // applicationDirPath needs an application object, so without one an empty program folder stays
    // empty and the path is relative to the current folder. Whether the file exists is left to the
    // caller.
    if (folder.isEmpty() && QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    return QDir(folder).filePath(QStringLiteral("estruturas.sinc"));
}

void WriteSyncSchemaFile(TConnection& connection, const QString& path, TDateTime modified,
                         const QString& layout) {
    TLiveSchema live(connection);
    TDataSet tables, columns, indexes, foreignKeys, scripts, part;
    live.tables(tables);
    // The scripts get their fields up front because no table supplies them; the other sections
    // take theirs from the first table in appendAll.
    scripts.setFields(SyncSchemaFile::SectionFields(SyncSchemaFile::Scripts));
    for (tables.first(); !tables.eof(); tables.next()) {
        // Rows of other types get no columns, indexes or foreign keys here, but they stay in the
        // tables section, which is written whole.
        if (tables.fieldByName(QStringLiteral("TABLE_TYPE")).asString() != QLatin1String("TABLE"))
            continue;
        const QString table = tables.fieldByName(QStringLiteral("TABLE_NAME")).asString();
        live.columns(table, part);
        appendAll(columns, part);
        live.indexes(table, part);
        appendAll(indexes, part);
        live.foreignKeys(table, part);
        appendAll(foreignKeys, part);
    }
    for (TDataSet* d : {&columns, &indexes, &foreignKeys, &scripts})
        d->setActive(true);
    // Only an embedded database has its views and triggers scripted; for the other dialect the
    // scripts section goes out without rows. Each script carries the date passed in as modified,
    // which the receiving database compares with its record.
    if (live.dialect() == dlSqlite) sqliteScripts(connection, scripts, modified);
    SyncSchemaFile::THeader header;
    header.layout = layout;
    header.database = QStringLiteral("Quirel");
    header.dateTime = modified.toQDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    // Run reads this value back through FileDialect to learn which dialect the file describes, and
    // refuses the file when it gets none.
    header.provider =
        live.dialect() == dlSqlite ? QStringLiteral("SQLite") : QStringLiteral("SQLOLEDB.1");
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure
    // leaves an earlier file whole. A failed write also shows up there, which is why the result of
    // write is not tested.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        RaiseSorry(QStringLiteral("não foi possível gravar o arquivo \"") + path +
                   QStringLiteral("\"."));
    f.write(SyncSchemaFile::FileText(header, {&scripts, &tables, &columns, &indexes, &foreignKeys})
                .toUtf8());
    if (!f.commit())
        RaiseSorry(QStringLiteral("não foi possível gravar o arquivo \"") + path +
                   QStringLiteral("\"."));
}

// ---- The record of run scripts --------------------------------------------------------------

TScriptRecord::TScriptRecord(TConnection& connection) : m_connection(connection) {}

// Creates the table only when it is missing, in either dialect, so it can be called on every run.
// A table that exists is left as it is, so a column added here would not reach it.
void TScriptRecord::ensureTable() {
    if (m_connection.dialect() == dlSqlite) {
        ExecuteSQL(m_connection,
                   QStringLiteral("CREATE TABLE IF NOT EXISTS vwEstruturasScripts (\n"
                                  "  ScriptID INTEGER NOT NULL,\n"
                                  "  ScriptNome VARCHAR(128) NOT NULL,\n"
                                  "  Modificado REAL NOT NULL,\n"
                                  "  Execucao DATETIME DEFAULT (strftime('%Y-%m-%d %H:%M:%f', "
                                  "'now', 'localtime')),\n"
                                  "  Usuario VARCHAR(60),\n"
                                  "  CONSTRAINT PK_vwEstruturasScripts PRIMARY KEY (ScriptID, "
                                  "ScriptNome)\n"
                                  ")"),
                   0, false);
        return;
    }
    // Modificado is a FLOAT because it holds the number inside TDateTime. A DATETIME would round
    // it, and a script already run could then look newer than its own record.
    ExecuteSQL(m_connection,
               QStringLiteral("IF OBJECT_ID('vwEstruturasScripts') IS NULL\n"
                              "CREATE TABLE [vwEstruturasScripts] (\n"
                              "  [ScriptID] INT NOT NULL,\n"
                              "  [ScriptNome] VARCHAR(128) NOT NULL,\n"
                              "  [Modificado] FLOAT NOT NULL,\n"
                              "  [Execucao] DATETIME NULL CONSTRAINT "
                              "[DF_vwEstruturasScripts_Execucao] DEFAULT (GETDATE()),\n"
                              "  [Usuario] VARCHAR(60) NULL,\n"
                              "  CONSTRAINT [PK_vwEstruturasScripts] PRIMARY KEY ([ScriptID], "
                              "[ScriptNome])\n"
                              ")"),
               0, false);
}

// A script without a record gives the zero date, so a script with any later date counts as not yet
// run.
TDateTime TScriptRecord::lastRun(int scriptID, const QString& name) {
    const QVariant v =
        LookupValue(m_connection, kRecordTable, QStringLiteral("ScriptID;ScriptNome"), QString(),
                    QString(), QStringLiteral("Modificado"), QVariantList{scriptID, name});
    return TDateTime(v.isNull() ? 0.0 : v.toDouble());
}

void TScriptRecord::markRun(int scriptID, const QString& name, TDateTime modified,
                            const QString& user) {
    // The old row is deleted and the new one inserted in one transaction, so a failure between
    // them cannot lose the record of the earlier run.
    m_connection.beginTrans();
    try {
        ExecuteWithParams(
            m_connection,
            QStringLiteral("DELETE FROM vwEstruturasScripts\n"
                           "WHERE (ScriptID = :ScriptID) AND (ScriptNome = :ScriptNome)"),
            QVariantList{scriptID, name});
        // A zero date only deletes the row, which makes the script count as never run.
        if (!modified.isZero())
            ExecuteWithParams(
                m_connection,
                QStringLiteral("INSERT INTO vwEstruturasScripts\n"
                               "  (ScriptID, ScriptNome, Modificado, Execucao, Usuario)\n"
                               "VALUES\n"
                               "  (:ScriptID, :ScriptNome, :Modificado, GETDATE(), "
                               ":Usuario)"),
                QVariantList{scriptID, name, modified.value, user});
        m_connection.commitTrans();
    } catch (...) {
        // The failure may already have ended the transaction, so the rollback is made only while
        // one is open. The original exception goes on to the caller.
        if (m_connection.inTransaction()) m_connection.rollbackTrans();
        throw;
    }
}

// ---- The run ---------------------------------------------------------------------------------

TSyncSchemaRun::TSyncSchemaRun(TConnection& connection) : m_connection(connection) {}

// The state is kept in m_progress and handed over whole; without a callback it is only stored.
void TSyncSchemaRun::progress(int step, const QString& action, int item, int items) {
    m_progress.step = step;
    m_progress.action = action;
    m_progress.item = item;
    m_progress.items = items;
    if (onProgress) onProgress(m_progress);
}

// Returns the lines of the failure report. The administrator and the file name are checked first,
// so a refusal there costs no backup.
QStringList TSyncSchemaRun::Run(const QString& path, const TAdministrator& administrator) {
    if (administrator.name.isEmpty())
        RaiseSorry(QStringLiteral("somente um administrador pode sincronizar as estruturas do "
                                  "banco de dados."));
    CheckSyncSchemaFileName(path);

    progress(1, QStringLiteral("Efetuando um backup."));
    TBackupSchedule schedule;
    try {
        schedule = ReadBackupSchedule(&m_connection);
    } catch (const EError&) {
        // A database too old for its settings is backed up into the default folder.
    }
    // Nothing in the database's structure has been touched yet, so a failed backup ends the run
    // here with the cause added to the message. An exception that is not an EError passes through
    // unchanged.
    try {
        const QString file = WriteVerifiedBackup(TBackupTarget::Of(m_connection), schedule.folder,
                                                 Clock::Now(), true);
        UserInterface::Log(QStringLiteral("Cópia de segurança antes da sincronização: ") + file);
    } catch (const EError& e) {
        throw EError(QStringLiteral("A sincronização não foi iniciada: a cópia de segurança do "
                                    "banco de dados falhou.\r\n\r\n") +
                     e.message());
    }

    progress(2, QStringLiteral("Lendo o esquema de estruturas."));
    const QStringList lines = SyncSchemaFile::ReadLines(path);
    const int dialect =
        SyncSchemaFile::FileDialect(SyncSchemaFile::HeaderValue(lines, QStringLiteral("Provider")));
    // A dialect of zero means that the Provider line named none known, and the run stops before
    // the first change to the database.
    if (!dialect) RaiseSorry(QStringLiteral("arquivo de sincronização inválido."));
    TDataSet scripts, tables, columns, indexes, foreignKeys;
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Scripts, scripts);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Tables, tables);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Columns, columns);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::Indexes, indexes);
    SyncSchemaFile::ExtractSection(lines, SyncSchemaFile::ForeignKeys, foreignKeys);
    // The record table must exist before the first call of runScripts, which asks lastRun about
    // the scripts.
    TScriptRecord(m_connection).ensureTable();

    TFailureReport report;
    TDataBaseCompare compare(m_connection, dialect, report);
    // These three tables are synchronised ahead of the scripts of the first pass. If the file's
    // table list holds them too, the loop of step 4 goes over them again.
    const QStringList session = {QStringLiteral("Computadores"),
                                 QStringLiteral("Computadores_Configs"),
                                 QStringLiteral("Conexões")};
    for (int i = 0; i < session.size(); ++i) {
        progress(3, QStringLiteral("Verificando a estrutura de ") + session[i], i + 1,
                 int(session.size()));
        compare.SyncTable(session[i], indexes, columns);
    }
    runScripts(compare, scripts, false, administrator);

    const TAInfoTable list = ReadTables(tables);
    for (size_t i = 0; i < list.size(); ++i) {
        progress(4, QStringLiteral("Verificando a estrutura de ") + list[i].TableName, int(i) + 1,
                 int(list.size()));
        compare.SyncTable(list[i].TableName, indexes, columns);
    }
    // Set directly because runScripts reports progress only for a script in its pass; with no view
    // scripts the step would otherwise stay at 4.
    m_progress.step = 5;
    runScripts(compare, scripts, true, administrator);
    // Relationships get a loop of their own after the tables, because a foreign key may point to a
    // table later in the list, whose columns must be in place first.
    for (size_t i = 0; i < list.size(); ++i) {
        progress(
            6, QStringLiteral("Verificando os relacionamentos de tabelas de ") + list[i].TableName,
            int(i) + 1, int(list.size()));
        compare.SyncRelationships(list[i].TableName, foreignKeys);
    }
    return report.lines();
}

void TSyncSchemaRun::runScripts(TDataBaseCompare& compare, TDataSet& scripts, bool viewPass,
                                const TAdministrator& administrator) {
    // Each script belongs to exactly one pass: "vwSaldo" and "ZWSaldo" to the view pass, "Saldo"
    // to the one before the tables.
    const auto inPass = [viewPass](const QString& name) {
        const bool view = name.startsWith(QLatin1String("vw"), Qt::CaseInsensitive) ||
                          name.startsWith(QLatin1String("zw"), Qt::CaseInsensitive);
        return view == viewPass;
    };
    scripts.clearFilter();
    scripts.setSort(QString());
    int items = 0;
    // Counted beforehand so that progress can show a total. Scripts skipped further down are
    // included, as the main loop reports each one before testing it, and the item number thus
    // reaches the total.
    for (scripts.first(); !scripts.eof(); scripts.next())
        if (inPass(scripts[QStringLiteral("SCRIPT_NAME")].asString())) ++items;
    const int step = viewPass ? 5 : 3;
    TScriptRecord record(m_connection);
    int item = 0;
    for (scripts.first(); !scripts.eof(); scripts.next()) {
        const QString name = scripts[QStringLiteral("SCRIPT_NAME")].asString();
        if (!inPass(name)) continue;
        progress(step, QStringLiteral("Verificando o script ") + name, ++item, items);
        const QString systems = scripts[QStringLiteral("SCRIPT_SYSTEMS")].asString().trimmed();
        // An empty list or one with "*" lets the script through; a list such as "A;B" skips it,
        // and "A;*" does not.
        if (!systems.isEmpty() && !systems.contains(QLatin1Char('*'))) continue;
        const int id = scripts[QStringLiteral("SCRIPTID")].asInteger();
        const TDateTime modified = scripts[QStringLiteral("SCRIPT_MODIFIED")].asDateTime();
        // Strictly later: with 45000.5 on record, a script dated 45000.5 is skipped and one dated
        // 45000.75 runs. A changed script therefore needs a later date to run again.
        if (!(modified > record.lastRun(id, name))) continue;
        // The condition is evaluated only for a script that is due, and must give "1". A script it
        // holds back is not recorded, so the condition is asked again on the next run.
        const QString condition = scripts[QStringLiteral("SCRIPT_CONSTRAINT")].asString().trimmed();
        if (!condition.isEmpty() && LookupValue(m_connection, condition, QString(), QString(),
                                                QString(), QString(), QVariant())
                                            .toString() != QLatin1String("1"))
            continue;
        // Recorded only when every batch ran: a script half run runs again next time.
        if (compare.RunScript(name, scripts[QStringLiteral("SCRIPT_COMMAND")].asString()))
            record.markRun(id, name, modified, administrator.name);
    }
}

// ---- At start-up ------------------------------------------------------------------------------

void SetSyncSchemaOffer(TSyncSchemaOffer o) {
    // A later call replaces the offer set before it.
    offer() = std::move(o);
}

// With no offer set the answer is false, and the test on the left keeps an empty one from being
// called.
bool OfferSyncSchema(const QString& missing) {
    return offer() && offer()(missing);
}
