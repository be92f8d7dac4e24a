#include "Lib/Db/CommitWatcher.h"

#include "Lib/Db/Connection.h"

#include <QFile>
#include <QFileInfo>
#include <iterator>
#include <sqlite3.h>

namespace {
// When a write that is not yet visible is asked about again, in ms after the one before.
constexpr int Pausas[] = {1, 2, 4, 8, 16, 32, 64, 128};
} // namespace

TCommitWatcher::TCommitWatcher(TConnection& connection, QObject* parent)
    : QObject(parent), m_connection(connection) {
    m_again.setSingleShot(true);
    m_again.setTimerType(Qt::PreciseTimer);
    connect(&m_again, &QTimer::timeout, this, &TCommitWatcher::confirm);
    if (!connection.sqliteHandle()) return;
    const QString database = connection.spec().databaseName;
    if (database.isEmpty() || database == QLatin1String(":memory:")) return;
    m_log = QFileInfo(database).absoluteFilePath() + QStringLiteral("-wal");
    m_seen = version();
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        // A log taken away (a checkpoint that truncated it, the last connection closing) is
        // watched for again from its folder.
        if (!m_watcher.files().contains(m_log)) watchLog();
        written();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchLog();
        written();
    });
    watchLog();
}

void TCommitWatcher::watchLog() {
    const QString folder = QFileInfo(m_log).absolutePath();
    if (QFile::exists(m_log) && m_watcher.addPath(m_log)) {
        if (m_watcher.directories().contains(folder)) m_watcher.removePath(folder);
    } else if (!m_watcher.directories().contains(folder)) {
        m_watcher.addPath(folder);
    }
}

void TCommitWatcher::written() {
    m_attempt = 0;
    confirm();
}

void TCommitWatcher::confirm() {
    const qint64 now = version();
    if (now != m_seen) {
        m_seen = now;
        m_again.stop();
        Q_EMIT committed();
        return;
    }
    if (m_attempt < int(std::size(Pausas))) m_again.start(Pausas[m_attempt++]);
}

// 0 when it cannot be read: a connection closed meanwhile, a database held by another program.
qint64 TCommitWatcher::version() const {
    sqlite3* h = m_connection.sqliteHandle();
    if (!h) return 0;
    sqlite3_stmt* s = nullptr;
    qint64 v = 0;
    if (sqlite3_prepare_v2(h, "PRAGMA data_version", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return v;
}
