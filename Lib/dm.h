#pragma once

#include "Lib/Backup.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/Query.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

// The session data module: reads System.ini, opens the session connection, registers the
// computer and the session, logs the user on, keeps the transaction state clean, runs the
// periodic procedure and, when destroyed, closes its session row and sweeps stale rows.
class T_dm : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString iniPath;       // System.ini (beside the program unless --ini names another)
        QStringList arguments; // the command line (logon and diagnostics switches)
        QString computerName;  // empty: the host's name
        QString userName;      // empty: the login user's name
    };

    explicit T_dm(Options options, QObject* parent = nullptr);
    ~T_dm() override;

    // Runs the start-up in full; raises EAbort (silent) or EHalt when the program must end.
    void create();

    TConnection cnDefault{QStringLiteral("cnDefault")};
    TConnection cnTemporario{QStringLiteral("cnTemporario")};
    TQuery tbParametros;
    TQuery qeDigitais;
    QTimer tmModule;

    void SessionReset();
    void WaitWhileExecuting();
    [[noreturn]] void FatalError(const QString& message, bool halt);
    bool finishing() const { return ProgramEnding(); }
    int ServerMajorVersion();
    QString LiveConnectionsQuery();
    bool IsConnectionAlive(qint64 connectionID);
    // Binds every inactive dataset of a component to its connection and gives the fields
    // of the editable ones the input rules.
    void DataSetSets(const QString& ownerName, const std::vector<TQuery*>& dataSets);
    QString ODBCTempConnectionString() const;
    virtual TConnection& GetServidorConexao() { return cnDefault; }
    // The System.ini the module read.
    QString IniPath() const { return m_ini.path(); }

    // The periodic procedure's tick (the module timer calls it every second); it also checks
    // the backup schedule once an hour.
    void tmModuleTimer();
    // The automatic backups of this session (null before the session is open).
    TBackupScheduler* backups() const { return m_backups.get(); }
    // Application events.
    void ApplicationEvException(const QString& message);
    void ApplicationEvModalBegin();
    void ApplicationEvModalEnd();

    // The global text-entry switches read at connection.
    bool CaixaAlta = true;
    bool SemAcentuacao = true;
    bool EnterAdvances = true;

    // A command line run after the session closes (empty: none).
    QString FAfterDisconectCommand;

protected:
    // What the derived modules add after the base start-up, while connected.
    virtual void afterCreate() {}
    virtual bool hasPersistentParameterFields() const { return false; }

    void cnDefaultBeforeConnect();
    void cnDefaultAfterConnect();
    void RegisterComputer();
    void createComputer();
    void RegisterSession();
    void trace(const QString& statement);
    void transactionComplete(TTransactionEvent event);

    Options m_options;
    IniFile m_ini;

private:
    void checkDisk();
    void readVersion();
    void checkSchema();
    QString missingStructure();
    void destroySession();

    std::unique_ptr<TBackupScheduler> m_backups;
    qint16 FTemporizadorProcedure = -1;
    TDateTime FTemporizador;
    bool FTempPrepared = false;
    int m_serverMajorVersion = 0;
};

// The session module of the process (null before its creation).
T_dm* SessionModule();
