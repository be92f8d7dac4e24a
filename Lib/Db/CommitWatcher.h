#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

class TConnection;

// Tells when another connection (another program, another station on the same file) has
// committed to the database of a connection, within milliseconds and without polling: the
// write-ahead log every commit appends to is watched (inotify, through QFileSystemWatcher),
// and the connection's data version (PRAGMA data_version, which only other connections'
// commits move) confirms that someone else wrote. A write is seen a moment before its commit
// is visible, so a write the data version does not confirm yet is asked again a few times over
// a quarter of a second. Only a connection to an embedded database can be watched; for the
// others nothing is ever said and the caller keeps to its timer. Main thread only.
class TCommitWatcher : public QObject {
    Q_OBJECT
public:
    explicit TCommitWatcher(TConnection& connection, QObject* parent = nullptr);

Q_SIGNALS:
    // Another connection committed since the last time this was said.
    void committed();

private:
    void written();
    void confirm();
    qint64 version() const;
    void watchLog();

    TConnection& m_connection;
    QString m_log;
    qint64 m_seen = 0;
    int m_attempt = 0;
    QFileSystemWatcher m_watcher;
    QTimer m_again;
};
