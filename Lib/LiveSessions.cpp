/*
 * Keeps and tests lock files that tell which processes are using a database. Acquire creates and
 * locks a file in the folder beside the database and records it in held(); the open descriptor
 * keeps the lock until Release or the end of the process. IsAlive rebuilds the file name from the
 * same parts and tests the lock, and RegisterFunction makes that test callable from SQL.
 */
#include "Lib/LiveSessions.h"

#include "platform/Clock.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace LiveSessions {
namespace {

struct Held {
    Proof proof;
    QString path;
    int fd = -1;
};

QMap<QString, Held>& held() {
    static QMap<QString, Held> h;
    return h;
}

// Slashes would change the path, and a percent sign could disturb the chained arg calls in
// fileName; both become underscores.
QString safeHost(QString host) {
    for (QChar& c : host)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    return host;
}

QString fileName(const QString& folder, const QString& host, qint64 pid, const QString& started) {
    QString stamp = started;
    // The time 03:04:05.678 becomes 030405678. Acquire and IsAlive both build names here, so they
    // must keep agreeing on the form.
    stamp.remove(QLatin1Char('-'))
        .remove(QLatin1Char(':'))
        .remove(QLatin1Char(' '))
        .remove(QLatin1Char('.'));
    return QDir(folder).filePath(
        QStringLiteral("%1_%2_%3.vivo").arg(safeHost(host)).arg(pid).arg(stamp));
}

// True when someone holds the file's lock; a file nobody holds belongs to an ended
// process and is removed.
bool heldByOther(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    // Without LOCK_NB the call would wait for the other process to let go. When the lock is won,
    // the file is unlinked before the close, while it is still locked here.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    if (!locked) ::unlink(QFile::encodeName(path).constData());
    ::close(fd);
    return locked;
}

void sweep(const QString& folder) {
    const QStringList files = QDir(folder).entryList({QStringLiteral("*.vivo")}, QDir::Files);
    for (const QString& f : files) {
        const QString path = QDir(folder).filePath(f);
        bool mine = false;
        for (const Held& h : std::as_const(held()))
            if (h.path == path) mine = true;
        if (!mine) heldByOther(path);
    }
}

void sessionAlive(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* folder = static_cast<const QString*>(sqlite3_user_data(ctx));
    // A NULL in any argument answers 0 rather than NULL, so a row without session data reads as
    // not alive.
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_int(ctx, 0);
            return;
        }
    const QString host =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    const qint64 pid = sqlite3_value_int64(argv[1]);
    const QString started =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[2])));
    sqlite3_result_int(ctx, IsAlive(*folder, host, pid, started) ? 1 : 0);
}

} // namespace

QString FolderFor(const QString& databaseFile) {
    return QFileInfo(databaseFile).absoluteFilePath() + QStringLiteral(".sessoes");
}

Proof Acquire(const QString& databaseFile) {
    const QString key = QFileInfo(databaseFile).absoluteFilePath();
    // A second call returns the same proof and counts nothing, so a single Release ends it for
    // every caller.
    if (held().contains(key)) return held()[key].proof;
    const QString folder = FolderFor(databaseFile);
    if (!QDir().mkpath(folder))
        throw EError(QStringLiteral("Desculpe, não é possível criar a pasta \"%1\".").arg(folder));
    sweep(folder);
    Held h;
    h.proof.host = QSysInfo::machineHostName();
    h.proof.pid = QCoreApplication::applicationPid();
    h.proof.started = Clock::Now().toText();
    h.path = fileName(folder, h.proof.host, h.proof.pid, h.proof.started);
    // The descriptor stays open, since closing it drops the lock. Without O_CLOEXEC a program
    // started from here would inherit it and could keep the lock after this process ends.
    h.fd = ::open(QFile::encodeName(h.path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (h.fd < 0 || ::flock(h.fd, LOCK_EX | LOCK_NB) != 0) {
        if (h.fd >= 0) ::close(h.fd);
        throw EError(
            QStringLiteral("Desculpe, não é possível registrar a sessão em \"%1\".").arg(folder));
    }
    held().insert(key, h);
    return h.proof;
}

void Release(const QString& databaseFile) {
    const QString key = QFileInfo(databaseFile).absoluteFilePath();
    auto it = held().find(key);
    if (it == held().end()) return;
    ::unlink(QFile::encodeName(it->path).constData());
    ::close(it->fd);
    held().erase(it);
}

// This process's own files are answered from held(). For others the question has a side effect:
// the file of an ended session is deleted.
bool IsAlive(const QString& folder, const QString& host, qint64 pid, const QString& started) {
    const QString path = fileName(folder, host, pid, started);
    for (const Held& h : std::as_const(held()))
        if (h.path == path) return true;
    return heldByOther(path);
}

int RegisterFunction(sqlite3* db, const QString& databaseFile) {
    // The folder lives as long as the process: connections come and go, the text stays.
    static std::map<QString, std::unique_ptr<QString>> folders;
    const QString folder = FolderFor(databaseFile);
    std::unique_ptr<QString>& text = folders[folder];
    if (!text) text = std::make_unique<QString>(folder);
    // SQLite hands this pointer back to sessionAlive as user data; the null destructor leaves its
    // ownership with folders.
    return sqlite3_create_function_v2(db, "SESSAO_ATIVA", 3, SQLITE_UTF8, text.get(), sessionAlive,
                                      nullptr, nullptr, nullptr);
}

} // namespace LiveSessions
