#pragma once

#include <QString>

struct sqlite3;

// Proof of life of the sessions on an embedded database, which has no server processes
// to ask: each process holds a lock on a file of its own beside the database, and the
// kernel drops the lock when the process ends, however it ends. The file name carries
// the host, the process id and the time the proof was taken, so a reused process id
// never passes for an old session.
namespace LiveSessions {

struct Proof {
    QString host;
    qint64 pid = 0;
    QString started; // 'yyyy-MM-dd HH:mm:ss.zzz', stored as the session's Inicio
};

// The folder of the proofs of a database file.
QString FolderFor(const QString& databaseFile);
// Takes (once per process and database) this process's proof of life.
Proof Acquire(const QString& databaseFile);
// Gives the proof up (at shutdown); the session then reads as ended.
void Release(const QString& databaseFile);
// True while the process named by host, pid and start holds its proof.
bool IsAlive(const QString& folder, const QString& host, qint64 pid, const QString& started);
// Registers SESSAO_ATIVA(host, pid, inicio) on the connection of the database file.
int RegisterFunction(sqlite3* db, const QString& databaseFile);

} // namespace LiveSessions
