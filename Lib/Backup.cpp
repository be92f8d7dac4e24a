/*
 * Makes verified copies of the database, names and prunes them, and runs the automatic one in the
 * background. WriteVerifiedBackup either copies a SQLite file through a partial file that is
 * renamed once checked, or sends SQL Server its backup and verify statements over a temporary ODBC
 * connection. TBackupScheduler reads the schedule on the session connection, gives a worker thread
 * its Outcome and takes the result back on its own thread. While m_thread is set, m_outcome
 * belongs to the worker; it is read only after the thread has been waited for.
 */
#include "Lib/Backup.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Db/Text.h"
#include "Lib/ServerClock.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Messages.h"
#include "platform/UserInterface.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <sqlite3.h>

namespace {

const QString kSection = QStringLiteral("BACKUPS");
const QString kDefaultFolder = QStringLiteral("backup");

// Used both to name a backup and to recognise old ones, so both sides stay in step.
QString extensionOf(const TBackupTarget& target) {
    return target.engine == TEngine::Sqlite ? QStringLiteral("db") : QStringLiteral("bak");
}

[[noreturn]] void fail(const QString& folder, const QString& reason) {
    throw EError(QStringLiteral("Desculpe, a cópia de segurança do banco de dados em \"") + folder +
                 QStringLiteral("\" falhou: ") + reason);
}

// Why the engine could not write or read a copy, in words of the folder.
QString sqliteReason(sqlite3* h, int rc) {
    // The handle's message is more specific than the text of the code, but a failed open can leave
    // no handle at all.
    const QString engine = QString::fromUtf8(h ? sqlite3_errmsg(h) : sqlite3_errstr(rc));
    const char* why = nullptr;
    // Extended result codes keep the primary code in the low byte: SQLITE_IOERR_WRITE, 778, gives
    // 10, which is SQLITE_IOERR.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        why = "não há espaço livre na pasta";
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
        why = "não foi possível criar o arquivo na pasta (ela não permite gravar?)";
        break;
    case SQLITE_READONLY:
        why = "a pasta é somente leitura";
        break;
    case SQLITE_IOERR:
        why = "houve uma falha de gravação na pasta";
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        why = "o banco de dados ficou ocupado por tempo demais";
        break;
    default:
        return engine + QLatin1Char('.');
    }
    return QString::fromUtf8(why) + QStringLiteral(" (") + engine + QStringLiteral(").");
}

// Closes on every way out, exceptions included. SQLite can hand back a handle even when the open
// fails, and that one must be closed too.
struct Handle {
    sqlite3* h = nullptr;
    ~Handle() {
        if (h) sqlite3_close_v2(h);
    }
};

// The copy is a database on its own: every row of it readable and its structure sound.
void verifySqliteCopy(const QString& path, const QString& folder) {
    const QString failed = QStringLiteral("a cópia não passou na verificação de integridade: ");
    Handle copy;
    // Opened read-only, so the check can neither create a missing file nor alter the copy it
    // judges.
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &copy.h, SQLITE_OPEN_READONLY,
                             nullptr);
    if (rc != SQLITE_OK) fail(folder, failed + sqliteReason(copy.h, rc));
    sqlite3_stmt* st = nullptr;
    rc = sqlite3_prepare_v2(copy.h, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) fail(folder, failed + sqliteReason(copy.h, rc));
    QStringList problems;
    // A sound database yields the single row "ok", a damaged one a row per problem. The loop also
    // ends on an error, which is told apart from the normal end below.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    // Finalized before the result is tested, because fail() throws and would leave the statement
    // behind.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) fail(folder, failed + sqliteReason(copy.h, rc));
    if (problems != QStringList{QStringLiteral("ok")})
        fail(folder, failed + problems.mid(0, 5).join(QStringLiteral("; ")));
}

QString writeSqliteBackup(const TBackupTarget& target, const QString& folder, TDateTime now,
                          bool defaultFolder) {
    // Only the default folder is created on demand. A folder named by the user must exist, so a
    // mistyped path is reported instead of becoming a new folder.
    if (!QFileInfo(folder).isDir() && !(defaultFolder && QDir().mkpath(folder)))
        fail(folder, QStringLiteral("a pasta não existe."));
    // The partial name adds eight random hexadecimal digits and ".parcial" to this one.
    // RemoveOldBackups matches that suffix too, so leftovers of an interrupted run age out with
    // the rest.
    const QString file = BackupFileName(target, folder, now);
    // Written aside and given its name only once verified.
    const QString partial =
        file + QStringLiteral(".%1.parcial")
                   .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // Also removes the rollback journal that SQLite may have left beside the partial file.
    const auto cleanUp = [&] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    try {
        {
            // Both handles close at the end of this block, on success or by unwinding. The rename
            // and the clean-up therefore work on closed files, which Windows requires.
            Handle source, copy;
            // Without SQLITE_OPEN_CREATE a missing database is an error rather than a new empty
            // file that would be backed up.
            int rc = sqlite3_open_v2(QFile::encodeName(target.databaseFile).constData(), &source.h,
                                     SQLITE_OPEN_READWRITE, nullptr);
            if (rc != SQLITE_OK)
                fail(folder, QStringLiteral("o banco de dados não pôde ser aberto: ") +
                                 sqliteReason(source.h, rc));
            // Waits up to 30 seconds for a lock held by another connection before the copy gives
            // up as busy.
            sqlite3_busy_timeout(source.h, 30000);
            rc = sqlite3_open_v2(QFile::encodeName(partial).constData(), &copy.h,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc != SQLITE_OK) fail(folder, sqliteReason(copy.h, rc));
            // One step copies every page under one read of the source: the copy is the
            // database as it was when the step began, and writers go on meanwhile.
            sqlite3_backup* backup = sqlite3_backup_init(copy.h, "main", source.h, "main");
            // A failed start leaves its error on the destination handle, so the reason is read
            // from copy and not from source.
            if (!backup) fail(folder, sqliteReason(copy.h, sqlite3_errcode(copy.h)));
            // The -1 asks for all remaining pages. Success is SQLITE_DONE here; SQLITE_OK would
            // mean pages are left.
            rc = sqlite3_backup_step(backup, -1);
            // Has to come before the test that may throw: it releases the backup object while both
            // handles are still open.
            sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE) fail(folder, sqliteReason(copy.h, rc));
            // A file of its own: no write-ahead log beside it.
            char* error = nullptr;
            // The copied pages include the source's journal mode, so a copy of a write-ahead
            // database would open in that mode too. The error text is not used, only freed.
            rc = sqlite3_exec(copy.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &error);
            sqlite3_free(error);
            if (rc != SQLITE_OK) fail(folder, sqliteReason(copy.h, rc));
        }
        verifySqliteCopy(partial, folder);
        // Both names are in the same folder, so the file appears under its final name complete and
        // already checked.
        if (std::rename(QFile::encodeName(partial).constData(),
                        QFile::encodeName(file).constData()) != 0)
            fail(folder, QStringLiteral("a cópia não pôde receber seu nome."));
    } catch (...) {
        cleanUp();
        throw;
    }
    return file;
}

// Numbers the connection names. Qt keeps them in one list for the whole process, and a manual
// backup may run while the worker runs, hence an atomic counter.
QAtomicInt serverConnections;

// Runs a statement and reads every result it sends: the server reports the backup's
// progress as results, and an error may come in any of them.
void runOnServer(QSqlDatabase& db, const QString& statement, const TBackupTarget& target,
                 const QString& folder) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok = q.exec(statement);
    // The empty body is intended: moving through the results is the work. Leaving them unread
    // could end the backup before the server has finished it.
    while (ok && q.nextResult()) {
    }
    const QSqlError e = q.lastError();
    // nextResult() returns false both at the end and on an error, so only lastError() tells the
    // two apart.
    if (!ok || e.type() != QSqlError::NoError) {
        QString reason = e.databaseText().trimmed();
        if (reason.isEmpty()) reason = e.text().trimmed();
        // The driver's text may repeat parts of the connection text. The test for empty matters:
        // replacing an empty string would put "***" between all the characters.
        if (!target.password.isEmpty()) reason.replace(target.password, QStringLiteral("***"));
        fail(folder, reason);
    }
}

QString writeServerBackup(const TBackupTarget& target, const QString& folder, TDateTime now,
                          bool overwrite) {
    const QString file = BackupFileName(target, folder, now);
    const QString name =
        QStringLiteral("quirel-backup-%1").arg(serverConnections.fetchAndAddRelaxed(1));
    // Only for messages; the statements get the bare file name and the server chooses its default
    // folder.
    const QString shown = folder.isEmpty() ? QStringLiteral("(pasta padrão do servidor)") : folder;
    try {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(target.odbc);
        // Login may take 60 seconds. The connection timeout of 0 sets no limit, so a long backup
        // is not cut off.
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=60;SQL_ATTR_CONNECTION_TIMEOUT=0"));
        if (!db.open()) {
            QString reason = db.lastError().databaseText().trimmed();
            if (!target.password.isEmpty()) reason.replace(target.password, QStringLiteral("***"));
            fail(shown, QStringLiteral("não foi possível conectar ao servidor: ") + reason);
        }
        runOnServer(db, BackupStatement(target.database, file, overwrite), target, shown);
        runOnServer(db, VerifyStatement(file), target, shown);
        db.close();
    } catch (...) {
        // The QSqlDatabase object lived inside the try block and is gone by now. Qt needs that:
        // removing a connection that is still referenced leaves its queries unusable.
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    QSqlDatabase::removeDatabase(name);
    return file;
}

} // namespace

// ---- Targets, schedule and names -------------------------------------------------------------

TBackupTarget TBackupTarget::Of(const TConnection& connection) {
    const TConnectionSpec& spec = connection.spec();
    TBackupTarget t;
    t.engine = connection.engine();
    switch (t.engine) {
    case TEngine::Sqlite:
        t.databaseFile = spec.databaseName;
        // completeBaseName() drops only the last extension: "loja.v2.db" gives "loja.v2".
        t.database = QFileInfo(spec.databaseName).completeBaseName();
        break;
    case TEngine::SqlServer:
        // The statement must name a database, so a connection that relies on the login's default
        // one is refused here.
        if (spec.initialCatalog.isEmpty())
            RaiseSorry(QStringLiteral("a conexão não informa o banco de dados (Initial Catalog) "
                                      "para a cópia de segurança."));
        t.odbc = spec.databaseName;
        t.password = spec.password;
        t.database = spec.initialCatalog;
        break;
    default:
        RaiseSorry(QStringLiteral("cópias de segurança não estão disponíveis para este banco de "
                                  "dados."));
    }
    return t;
}

namespace {
// The folder of a stored schedule, without the quotes it may be stored in.
QString storedFolder(const QString& text) {
    const QString folder = GetParam(text, QStringLiteral("Pastas")).trimmed();
    // At least two characters are needed, or a lone quote would count as both the opening and the
    // closing one.
    const bool quoted = folder.size() >= 2 && folder.startsWith(QLatin1Char('"')) &&
                        folder.endsWith(QLatin1Char('"'));
    return quoted ? folder.mid(1, folder.size() - 2) : folder;
}
} // namespace

TBackupSchedule TBackupSchedule::Parse(const QString& text) {
    TBackupSchedule s;
    // Only "0" switches the schedule off; an empty value leaves it active.
    s.active = GetParam(text, QStringLiteral("Ativo")).trimmed() != QLatin1String("0");
    const QString keep = GetParam(text, QStringLiteral("Remover")).trimmed();
    static const QRegularExpression days(QStringLiteral("^(\\d+)"));
    // Takes the leading digits: "7D" gives 7. Text without them, or a number too large for an int,
    // gives 0, which keeps every backup.
    s.keepDays = days.match(keep).captured(1).toInt();
    QString folder = storedFolder(text);
    if (folder.compare(QLatin1String("(Default)"), Qt::CaseInsensitive) == 0) folder.clear();
    s.folder = folder.left(260);
    return s;
}

TBackupSchedule ReadBackupSchedule(TConnection* connection) {
    return TBackupSchedule::Parse(
        ReadComputerConfig(0, kSection, QStringLiteral("Agendamento"), QString(), connection));
}

// Differs from TBackupSchedule::Parse in its fallbacks: unreadable days become 12 here and 0
// there, and the default folder keeps its visible name instead of becoming empty.
TBackupScheduleFields TBackupScheduleFields::FromText(const QString& text) {
    TBackupScheduleFields f;
    f.active = GetParam(text, QStringLiteral("Ativo")).trimmed() != QLatin1String("0");
    QString keep = GetParam(text, QStringLiteral("Remover")).trimmed();
    // The unit is dropped first because toInt() accepts nothing but the number: "12D" gives 12,
    // "0D" gives 0 and "abc" falls back to 12.
    if (keep.endsWith(QLatin1Char('D'), Qt::CaseInsensitive)) keep.chop(1);
    bool number = false;
    const int days = keep.trimmed().toInt(&number);
    f.days = number && days >= 0 ? days : DefaultDays;
    QString folder = storedFolder(text);
    f.folder = folder.isEmpty() ? DefaultFolder : folder;
    return f;
}

QString TBackupScheduleFields::UsedFolder(const QString& folder) {
    QString path = folder.trimmed();
    if (path.compare(DefaultFolder, Qt::CaseInsensitive) == 0) path.clear();
    return path.remove(QLatin1Char('"')).remove(QLatin1Char(';')).trimmed();
}

// The counterpart of FromText. Negative days are written as 0, and an empty path is read back as
// the default folder.
QString TBackupScheduleFields::Text() const {
    const QString path = UsedFolder(folder);
    return QStringList{QStringLiteral("Ativo=") + (active ? QLatin1Char('1') : QLatin1Char('0')),
                       QStringLiteral("Periodo=1D"),
                       QStringLiteral("Remover=") + QString::number(qMax(0, days)) +
                           QLatin1Char('D'),
                       QStringLiteral("Pastas=\"") + path + QLatin1Char('"')}
        .join(QLatin1Char(';'));
}

TBackupScheduleFields ReadBackupScheduleFields() {
    return TBackupScheduleFields::FromText(
        ReadComputerConfig(0, kSection, QStringLiteral("Agendamento"), QString()));
}

void WriteBackupSchedule(const TBackupScheduleFields& fields) {
    WriteComputerConfig(0, kSection, QStringLiteral("Agendamento"), fields.Text());
}

QString LastBackupKey(const QString& folder) {
    const QString key = QStringLiteral("Último") + folder;
    // The stored key is "\" + section + "\" + key.
    const int room = ConfigKeyLength - int(kSection.size()) - 2;
    if (key.size() <= room) return key;
    // The prefix with its ellipsis is 7 characters, so the key fills the room exactly. Reader and
    // writer must both come through here with the same folder text, or the last backup is not
    // found.
    return QStringLiteral("Último…") + folder.right(room - 7);
}

// An absolute folder passes unchanged, so applying this twice does no harm. With the database
// /dados/loja.db, "copias" gives /dados/copias and an empty folder gives /dados/backup. A server's
// folder is left as it is, since its paths mean nothing on this machine.
QString BackupFolder(const TBackupTarget& target, const QString& folder) {
    if (target.engine != TEngine::Sqlite) return folder;
    const QDir base = QFileInfo(target.databaseFile).absoluteDir();
    return QDir::cleanPath(base.absoluteFilePath(folder.isEmpty() ? kDefaultFolder : folder));
}

// The server may run another system than this program, so the separator is judged from the
// folder's own text: "D:" joins with a backslash, "/var/opt" with a slash.
QString JoinServerPath(const QString& folder, const QString& name) {
    if (folder.isEmpty()) return name;
    if (folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder + name;
    const bool windows =
        folder.contains(QLatin1Char('\\')) || (folder.size() >= 2 && folder[1] == QLatin1Char(':'));
    return folder + (windows ? QLatin1Char('\\') : QLatin1Char('/')) + name;
}

// RemoveOldBackups takes this name apart again, so the prefix, the 14 digits of the time and the
// order of the parts must change in both places together.
QString BackupFileName(const TBackupTarget& target, const QString& folder, TDateTime now) {
    const QString name =
        QStringLiteral("zqv_") + now.toQDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) +
        QLatin1Char('.') + target.database + QLatin1Char('.') + extensionOf(target);
    if (target.engine == TEngine::Sqlite) return QDir(folder).filePath(name);
    return JoinServerPath(folder, name);
}

QString BackupStatement(const QString& database, const QString& file, bool overwrite) {
    // A closing bracket inside the name is doubled, or it would end the identifier: a]b becomes
    // [a]]b]. Without overwrite, SQL Server appends to a file that already exists.
    return QStringLiteral("BACKUP DATABASE [") +
           QString(database).replace(QLatin1Char(']'), QLatin1String("]]")) +
           QStringLiteral("] TO DISK = ") + QuoteText(file) +
           (overwrite ? QStringLiteral(" WITH INIT, FORMAT") : QString());
}

QString VerifyStatement(const QString& file) {
    return QStringLiteral("RESTORE VERIFYONLY FROM DISK = ") + QuoteText(file);
}

// ---- Writing and retention ------------------------------------------------------------------

QString WriteVerifiedBackup(const TBackupTarget& target, const QString& folder, TDateTime now,
                            bool overwrite) {
    // The last argument is taken from the folder as given, because BackupFolder has already
    // replaced an empty one by the default path.
    if (target.engine == TEngine::Sqlite)
        return writeSqliteBackup(target, BackupFolder(target, folder), now, folder.isEmpty());
    return writeServerBackup(target, folder, now, overwrite);
}

QStringList RemoveOldBackups(const TBackupTarget& target, const QString& folder, int days,
                             TDateTime now) {
    QStringList removed;
    if (days <= 0 || target.engine != TEngine::Sqlite) return removed;
    // Anchored at both ends and with the database name escaped, so a dot in it matches only a dot
    // and another database's backups in the same folder stay untouched.
    const QRegularExpression ours(QStringLiteral("^zqv_(\\d{14})\\.") +
                                  QRegularExpression::escape(target.database) +
                                  QStringLiteral("\\.") + extensionOf(target) +
                                  QStringLiteral("(\\.[0-9a-f]{8}\\.parcial)?$"));
    // TDateTime counts in days, so subtracting the number of days moves the limit back by that
    // many.
    const QDateTime limit = TDateTime(now.value - days).toQDateTime();
    const QDir dir(BackupFolder(target, folder));
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files)) {
        const QRegularExpressionMatch m = ours.match(f.fileName());
        if (!m.hasMatch()) continue;
        // The age comes from the name and not from the file's own time, which copying or restoring
        // a file would change.
        const QDateTime taken =
            QDateTime::fromString(m.captured(1), QStringLiteral("yyyyMMddhhmmss"));
        // Fourteen digits need not form a date; month 13 is invalid and the file is kept. A file
        // that can't be deleted is simply not reported and is tried again next time.
        if (taken.isValid() && taken < limit && QFile::remove(f.absoluteFilePath()))
            removed << f.absoluteFilePath();
    }
    return removed;
}

// Runs on the caller's thread and blocks until verified. It does not record the day, so the
// automatic schedule is unaffected.
QString BackupDatabaseNow(const QString& folder) {
    return WriteVerifiedBackup(TBackupTarget::Of(Session()), folder, Clock::Now(), true);
}

// ---- The schedule ---------------------------------------------------------------------------

TBackupScheduler::TBackupScheduler(TConnection& session, QObject* parent)
    : QObject(parent), m_session(session) {}

// The worker writes into m_outcome and a QThread must not be destroyed while it runs, so the
// destructor waits. The outcome of such a last run is neither logged nor recorded.
TBackupScheduler::~TBackupScheduler() {
    if (m_thread) m_thread->wait();
}

void TBackupScheduler::CheckBackupSchedule() {
    if (running()) return;
    // Set before anything that can fail, so a failing check is repeated after an hour and not on
    // each tick.
    m_lastCheck = Clock::Now();
    CheckServerTime(true);
    const TBackupSchedule schedule = ReadBackupSchedule(&m_session);
    if (!schedule.active) return;
    // Holds a whole day number; the default 0 makes the first backup due at once.
    const int last = ReadComputerConfig(0, kSection, LastBackupKey(schedule.folder), 0, &m_session);
    const TDateTime now = Clock::Now();
    // The stored day has lost its time, so the next backup is due just after the following
    // midnight: one started at 100.9 is stored as 100, and at 101.3 the difference of 1.3 is
    // enough.
    if (now.value - last <= 1.0) return;
    UserInterface::SplashMessage(QStringLiteral("Criando uma cópia de segurança (Backup)..."));
    Outcome outcome;
    try {
        outcome.target = TBackupTarget::Of(m_session);
    } catch (const EError& e) {
        // A database that can't be backed up here is only logged; no thread starts and finished()
        // is not emitted.
        UserInterface::Log(e.message());
        return;
    }
    outcome.folder = schedule.folder;
    outcome.keepDays = schedule.keepDays;
    outcome.started = now;
    // Filled completely before the thread starts, which also clears the file and error of the
    // previous run.
    m_outcome = outcome;
    const quint64 generation = ++m_generation;
    // The worker gets this pointer and not the scheduler itself, which keeps it away from the
    // session connection.
    Outcome* result = &m_outcome;
    m_thread.reset(QThread::create([result] {
        // An exception that left the thread's function would end the program, so its text is kept
        // for takeOutcome().
        try {
            result->file =
                WriteVerifiedBackup(result->target, result->folder, result->started, false);
        } catch (const EError& e) {
            result->error = e.message();
        } catch (const std::exception& e) {
            result->error = QString::fromLocal8Bit(e.what());
        }
    }));
    // The signal comes from the worker thread. The queued connection runs takeOutcome() on this
    // object's thread, and is dropped if the object is gone.
    connect(
        m_thread.get(), &QThread::finished, this,
        [this, generation] { takeOutcome(generation, false); }, Qt::QueuedConnection);
    m_thread->start(QThread::LowestPriority);
}

void TBackupScheduler::Tick() {
    if (running() || Clock::Now().totalMs() - m_lastCheck.totalMs() < 3600 * 1000) return;
    CheckBackupSchedule();
}

void TBackupScheduler::waitForFinished() {
    // Passing true skips the wait for an open transaction, because the caller wants the outcome
    // before going on.
    if (m_thread) takeOutcome(m_generation, true);
}

void TBackupScheduler::takeOutcome(quint64 generation, bool now) {
    // One run can arrive here twice: waitForFinished() takes it and the queued signal follows. By
    // then the thread is gone, or a newer run has another generation, and the late call does
    // nothing.
    if (!m_thread || generation != m_generation) return;
    // The settings are written on the session connection, never inside another's work.
    if (!now && m_session.inTransaction()) {
        // Tries again each second until the transaction ends. Meanwhile m_thread stays set, so
        // running() holds and no other backup starts.
        QTimer::singleShot(1000, this, [this, generation] { takeOutcome(generation, false); });
        return;
    }
    // Joins the thread before m_outcome is read: with now set it may still be copying.
    m_thread->wait();
    m_thread.reset();
    // A copy, because once m_thread is reset a new check may start, from a slot of finished() for
    // example, and overwrite m_outcome.
    const Outcome outcome = m_outcome;
    if (!outcome.error.isEmpty()) {
        UserInterface::Log(outcome.error);
        // The warning appears once per series of failures; a success clears the mark below. Every
        // failure is logged.
        if (!m_failureShown && SessionInfo().CurrentUser.SA) {
            m_failureShown = true;
            ShowWarning(outcome.error);
        }
        Q_EMIT finished(false, outcome.error);
        return;
    }
    try {
        // The day of the start is recorded before old copies are deleted, so if the setting can't
        // be written nothing is removed. An error in either step is only logged: the backup itself
        // is good and is still reported as such.
        WriteComputerConfig(0, kSection, LastBackupKey(outcome.folder), outcome.started.datePart(),
                            &m_session);
        for (const QString& old :
             RemoveOldBackups(outcome.target, outcome.folder, outcome.keepDays, outcome.started))
            UserInterface::Log(QStringLiteral("Cópia de segurança antiga removida: ") + old);
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
    m_failureShown = false;
    UserInterface::Log(QStringLiteral("Cópia de segurança gravada e verificada: ") + outcome.file);
    Q_EMIT finished(true, outcome.file);
}
