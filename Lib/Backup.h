#pragma once

#include "Lib/Db/Connection.h"
#include "platform/DateTime.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QThread;

// Backups of the database. A backup counts only once it has been verified: SQLite's
// integrity check on the copy, RESTORE VERIFYONLY on SQL Server. Backups run on a
// connection of their own, never on the session's.

// What a backup copies and what its file is named after.
struct TBackupTarget {
    TEngine engine = TEngine::None;
    QString databaseFile; // SQLite: the database file
    QString odbc;         // SQL Server: the ODBC connection text
    QString password;     // kept out of messages
    QString database;     // in file names: the file's base name (SQLite) or the catalog

    // The session connection's database; raises when it cannot be backed up here.
    static TBackupTarget Of(const TConnection& connection);
};

// The global schedule (computer 0, "BACKUPS" \ "Agendamento"), a ";"-separated text of
// key=value: "Ativo" ("0" off), "Periodo" (not read), "Remover" (days to keep, "7D"),
// "Pastas" (the folder in double quotes; "(Default)" or empty: the default folder).
struct TBackupSchedule {
    bool active = true;
    int keepDays = 0; // 0 keeps every backup
    QString folder;   // as used: without its quotes, "(Default)" made empty

    static TBackupSchedule Parse(const QString& text);
};
TBackupSchedule ReadBackupSchedule(TConnection* connection = nullptr);

// The schedule as the backup dialog shows and writes it: the days 12 when the text has none
// (or not a number), the folder "(Default)" when it names none. Its text is
// "Ativo=1;Periodo=1D;Remover=12D;Pastas=\"folder\"", the folder without double quotes or
// ";" (which would end it), "(Default)" written as an empty folder.
struct TBackupScheduleFields {
    static constexpr int DefaultDays = 12;
    static inline const QString DefaultFolder = QStringLiteral("(Default)");

    bool active = true;
    int days = DefaultDays;
    QString folder = DefaultFolder;

    static TBackupScheduleFields FromText(const QString& text);
    // The folder as a backup uses it: trimmed, without double quotes or ";", "(Default)" empty.
    static QString UsedFolder(const QString& folder);
    QString Text() const;
};
TBackupScheduleFields ReadBackupScheduleFields();
void WriteBackupSchedule(const TBackupScheduleFields& fields);

// The setting that holds the day of the last automatic backup into a folder ("Último" +
// the folder as used), shortened from its start when the folder is too long for a key.
QString LastBackupKey(const QString& folder);

// The folder a backup goes to: a relative folder is taken from the database's folder; the
// default is the folder "backup" beside the database (SQLite) or the server's (empty).
QString BackupFolder(const TBackupTarget& target, const QString& folder);
// A folder and a file name joined with one separator: "\" for a server folder that uses
// them (or names a drive), "/" otherwise; the name alone for an empty folder.
QString JoinServerPath(const QString& folder, const QString& name);
// "zqv_" + yyyyMMddhhmmss + "." + database + ".db" (SQLite) or ".bak" (SQL Server), in the
// folder.
QString BackupFileName(const TBackupTarget& target, const QString& folder, TDateTime now);

// The SQL Server statements: the backup (with overwrite: WITH INIT, FORMAT) and its check.
QString BackupStatement(const QString& database, const QString& file, bool overwrite);
QString VerifyStatement(const QString& file);

// Writes a backup into the folder (as BackupFolder gives it) and verifies it; raises with
// the reason when either fails, leaving nothing of ours behind. Runs on any thread: it
// touches only the files and connections of its own. Returns the backup's file.
QString WriteVerifiedBackup(const TBackupTarget& target, const QString& folder, TDateTime now,
                            bool overwrite);

// Deletes the backups of this database in the folder (only files whose names a backup
// made) taken more than days ago; 0 days keeps them all. Returns the files deleted. SQLite
// only: a server's folder is not reachable from here.
QStringList RemoveOldBackups(const TBackupTarget& target, const QString& folder, int days,
                             TDateTime now);

// The administration tools' backup of the session's database into a folder (empty: the
// default one), synchronous and verified. Raises when it fails; returns the file.
QString BackupDatabaseNow(const QString& folder);

// The automatic backups of a session: at start-up and every hour on the session timer, a
// backup in the background when the last one into the schedule's folder is more than a
// day old. "Último" is written only after the backup was verified; a failure is logged and
// shown to an administrator, and the next check tries again.
class TBackupScheduler : public QObject {
    Q_OBJECT
public:
    explicit TBackupScheduler(TConnection& session, QObject* parent = nullptr);
    ~TBackupScheduler() override;
    TBackupScheduler(const TBackupScheduler&) = delete;
    TBackupScheduler& operator=(const TBackupScheduler&) = delete;

    void CheckBackupSchedule();
    // Each tick of the session timer: checks once an hour.
    void Tick();
    bool running() const { return m_thread != nullptr; }
    // Waits for a running backup and takes its outcome at once.
    void waitForFinished();

Q_SIGNALS:
    // After the outcome was taken: ok with the backup's file, or the reason it failed.
    void finished(bool ok, const QString& fileOrReason);

private:
    struct Outcome {
        TBackupTarget target;
        QString folder; // as the schedule names it
        int keepDays = 0;
        TDateTime started;
        QString file;
        QString error;
    };
    void takeOutcome(quint64 generation, bool now);

    TConnection& m_session;
    std::unique_ptr<QThread> m_thread;
    quint64 m_generation = 0;
    Outcome m_outcome;
    TDateTime m_lastCheck;
    bool m_failureShown = false;
};
