#pragma once

#include "Lib/Db/DataSet.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
class TSqliteStatement;

// The database engine behind a connection (what the statements really run on).
enum class TEngine { None, Sqlite, SqlServer, Access, Other };

// What a connection string asks for, read once from its text.
struct TConnectionSpec {
    QString provider; // the "Provider" value
    TEngine engine = TEngine::None;
    QString driver;         // the Qt driver: QSQLITE or QODBC
    QString databaseName;   // file name (QSQLITE) or ODBC connection string (QODBC)
    QString dataSource;     // "Data Source" as written
    QString initialCatalog; // "Initial Catalog"
    QString userName;
    QString password;
    bool integratedSecurity = false; // Windows logon asked for (not available here)

    // Reads an ADO-style connection string (values may be enclosed in double or single
    // quotes). A relative SQLite file is taken from folder. "FILE NAME=<path>" is replaced
    // by the data-link file's connection string first.
    static TConnectionSpec parse(const QString& connectionString, const QString& folder);
    // The connection string with every password value replaced by "***".
    static QString redacted(const QString& connectionString);
    // What names the database: the file of an embedded one, else the server and catalog.
    QString identity() const;
};

// Statement parameter values by name, in any order; of two values of one name, the later.
using TNamedValues = std::vector<std::pair<QString, QVariant>>;

enum class TTransactionEvent { Begin, Commit, Rollback };

// Whether an SQLite connection's file is still the file at its path.
enum class TFileState { Same, Missing, Replaced };

// One database connection of the program, over QtSql. Every statement of every
// connection passes through TStatement, which calls the connection's trace hook first.
class TConnection {
public:
    explicit TConnection(QString name);
    ~TConnection();
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    const QString& name() const { return m_name; }

    // Told of every connection object about to go away, before it closes (the query layer
    // drops what it keeps prepared on it). One hook for the process.
    using DestroyHook = void (*)(TConnection*);
    static void SetDestroyHook(DestroyHook hook);

    // For the tests that read what a server would be sent: the SQLite connections opened
    // afterwards build their statements for this dialect (0: their own) and run each as far
    // as the embedded engine can; one it cannot run returns no rows and changes none.
    static void RehearseDialect(int dialect);
    static int RehearsedDialect();
    // Told the text of every statement about to run on any connection (also of one that
    // then fails). One recorder for the process.
    using Recorder = std::function<void(const TConnection&, const QString& statement)>;
    static void SetStatementRecorder(Recorder recorder);

    void setConnectionString(const QString& text);
    const QString& connectionString() const { return m_connectionString; }
    const TConnectionSpec& spec() const { return m_spec; }
    // Folder for relative database paths (the program's folder by default).
    void setDefaultFolder(const QString& folder) { m_folder = folder; }
    const QString& defaultFolder() const { return m_folder; }
    // Schema applied when an SQLite database file does not exist yet (SQL texts, in order).
    void setCreateScripts(QStringList scripts) { m_createScripts = std::move(scripts); }

    // Opens the connection; raises EDatabaseError with a Portuguese text on failure.
    void open();
    void close();
    bool connected() const;
    TEngine engine() const { return m_spec.engine; }
    // The dialect the statements of this connection are built for.
    int dialect() const;
    // The provider's own name for messages and DialectOf.
    const QString& provider() const { return m_spec.provider; }

    void setReadUncommitted(bool value) { m_readUncommitted = value; }
    bool readUncommitted() const { return m_readUncommitted; }
    void setCommandTimeout(int seconds) { m_commandTimeout = seconds; }
    int commandTimeout() const { return m_commandTimeout; }
    // While above 0, a wait for another program's lock gives up after this many ms (and
    // the statement fails with the fault Busy) however long a command may take; see
    // TBusySlice. A stop request shortens every such wait.
    void setBusySlice(int ms) { m_busySliceMs = ms; }
    int busySlice() const { return m_busySliceMs; }
    // How long opening a server connection may take before it gives up (60 s).
    void setLoginTimeout(int seconds) { m_loginTimeout = seconds; }
    int loginTimeout() const { return m_loginTimeout; }

    // Transactions. On SQLite a transaction begins with BEGIN IMMEDIATE. inTransaction
    // asks the engine (or the driver), not a flag of ours.
    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const;
    // True while a transaction begun by beginTrans is open (not one a statement began).
    bool transactionBegunHere() const { return m_begunHere && inTransaction(); }
    // A savepoint of the open transaction: rollbackToSavepoint undoes what was written since
    // it and keeps the transaction open with what came before; releaseSavepoint keeps the
    // writes as part of the transaction. See TSavepoint.
    void savepoint(const QString& name);
    void releaseSavepoint(const QString& name);
    void rollbackToSavepoint(const QString& name);

    // How far a commit goes before it returns. Disk (the default): to the disk, so that it
    // survives a power loss. System: to the operating system, so that it survives the end of
    // the program (a crash, a kill) but maybe not a power loss, and costs no wait for the disk.
    // Only an embedded database tells them apart. See TDurability.
    enum class Durability { Disk, System };
    void setDurability(Durability durability);
    Durability durability() const { return m_durability; }

    // Called before every statement runs on this connection (the statement trace).
    std::function<void(const QString& statement)> willExecute;
    // Called after a transaction operation succeeded (the session's transaction hooks).
    std::function<void(TTransactionEvent)> transactionComplete;

    // For an embedded database: the file it was opened on may have been removed or put
    // aside (Missing), or another file put in its place (Replaced). Writes then go to a
    // file nobody else sees. Other engines: always Same.
    TFileState fileState() const;

    // True while a statement of this connection is running.
    bool executing() const { return m_executing > 0; }

    int tag = 0; // counted opens (OpenConnection)

    QSqlDatabase& database() { return m_db; }
    sqlite3* sqliteHandle() const; // the handle of a QSQLITE connection, else null
    // The ODBC connection handle of a QODBC connection, else null.
    void* odbcHandle() const;

private:
    friend class TStatement;
    struct ParsedText;
    std::shared_ptr<const ParsedText> parsed(const QString& text);
    std::shared_ptr<QSqlQuery> preparedQuery(const QString& sql);
    qint64 totalChanges(); // SQLite through ODBC: the rows changed since the connection opened
    std::shared_ptr<TSqliteStatement> preparedSqlite(const QString& sql);
    void forgetPrepared();
    void record(const QString& statement) const;
    void beforeExecute(const QString& statement);
    void afterExecute() { --m_executing; }
    void createSqliteDatabase();
    void configureSqlite();
    static int busyWait(void* connection, int attempt);

    QString m_name;
    QString m_connectionName; // unique name in QSqlDatabase's registry
    QString m_connectionString;
    TConnectionSpec m_spec;
    QString m_folder;
    QStringList m_createScripts;
    QSqlDatabase m_db;
    bool m_readUncommitted = false;
    int m_commandTimeout = 30;
    int m_busySliceMs = 0;
    int m_loginTimeout = 60;
    int m_rehearsed = 0; // the dialect rehearsed on this SQLite connection, or 0
    int m_executing = 0;
    bool m_begunHere = false;
    Durability m_durability = Durability::Disk;
    quint64 m_fileDevice = 0, m_fileInode = 0; // identity of the SQLite file when opened
    QElapsedTimer m_busySince;                 // the current wait for another program (SQLite)
    bool m_busyTold = false;
    quint64 m_generation =
        0; // counts openings and closings: prepared queries of older ones are stale
    QHash<QString, std::shared_ptr<const ParsedText>> m_parsed;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_queries;
    QHash<QString, std::shared_ptr<TSqliteStatement>> m_sqliteStatements;
};

// Waits for another program's lock on the connection last at most ms while this object
// lives: the work gives up and comes back later instead of holding its loop.
class TBusySlice {
public:
    TBusySlice(TConnection& connection, int ms)
        : m_connection(connection), m_previous(connection.busySlice()) {
        connection.setBusySlice(ms);
    }
    ~TBusySlice() { m_connection.setBusySlice(m_previous); }
    TBusySlice(const TBusySlice&) = delete;
    TBusySlice& operator=(const TBusySlice&) = delete;

private:
    TConnection& m_connection;
    int m_previous;
};

// The writes of one part of a transaction: undone alone, when it goes away without release,
// while the rest of the transaction stays. A failure that ended the whole transaction (the
// engine rolled it back) leaves nothing to undo.
class TSavepoint {
public:
    TSavepoint(TConnection& connection, QString name);
    ~TSavepoint();
    TSavepoint(const TSavepoint&) = delete;
    TSavepoint& operator=(const TSavepoint&) = delete;
    void release();

private:
    TConnection& m_connection;
    QString m_name;
    bool m_open = true;
};

// The commits of the connection go only as far as given while this object lives.
class TDurability {
public:
    TDurability(TConnection& connection, TConnection::Durability durability)
        : m_connection(connection), m_previous(connection.durability()) {
        connection.setDurability(durability);
    }
    ~TDurability();
    TDurability(const TDurability&) = delete;
    TDurability& operator=(const TDurability&) = delete;

private:
    TConnection& m_connection;
    TConnection::Durability m_previous;
};

// One statement (or batch) of a connection, prepared once and run many times.
// Parameters are the ":name" markers of the text; values are given by position of the
// distinct names (first appearance order) or by name. On SQLite a batch runs statement
// by statement and the last result set is kept; T-SQL forms are translated.
class TStatement {
public:
    TStatement(TConnection& connection, const QString& text = QString());
    ~TStatement();
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;

    TConnection& connection() const { return *m_connection; }
    void setConnection(TConnection& connection);
    // Replacing the text drops what was prepared for the previous one.
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The distinct parameter names, in order of first appearance.
    const QStringList& paramNames();

    // Runs with one value per distinct name, in order.
    void execute(const QVariantList& values = {});
    // Runs with values by name (case-insensitive); a missing name is NULL.
    void executeNamed(const TNamedValues& values);

    // The last result set of the last run (inactive when the statement returned none).
    TDataSet& result() { return m_result; }
    const TDataSet& result() const { return m_result; }
    bool returnedRows() const { return m_result.active(); }
    int rowsAffected() const { return m_rowsAffected; }

private:
    struct Part;
    void prepare();
    void run(const QVariantList& values);

    TConnection* m_connection;
    QString m_text;
    QStringList m_paramNames;
    TNameIndex m_paramIndex; // name (any case) -> position in m_paramNames
    // The names of the last named run and the position each value went to (-1: none).
    std::vector<QString> m_planNames;
    std::vector<int> m_plan;
    std::vector<std::unique_ptr<Part>> m_parts;
    bool m_prepared = false;
    TDataSet m_result;
    int m_rowsAffected = 0;
};

// The one sentence a failed server connection is told with: the server as the connection
// string names it, the likely cause, and the driver's own messages once, in parentheses;
// never the password.
QString ServerConnectionError(const TConnectionSpec& spec, const QSqlError& error,
                              int loginTimeout);

// The field type of a column the Qt drivers describe with the given value type.
TFieldType FieldTypeOfMetaType(int metaTypeId);

// A value converted for binding on a connection of the given engine: currency and
// date-time values, booleans and nulls become what the engine stores.
QVariant BindValue(const QVariant& value, TEngine engine);
