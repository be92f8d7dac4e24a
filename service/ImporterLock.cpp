/*
 * Maps a database and computer pair to one lock file in the temporary directory and holds an flock
 * on it through an open descriptor, which also serves as the held flag.
 */
#include "service/ImporterLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TImporterLock::TImporterLock(const QString& databaseIdentity, const QString& computerName) {
    // The computer name is lowercased so that a difference of case cannot yield a second lock
    // file.
    const QByteArray key = (computerName.toLower() + QLatin1Char('|') + databaseIdentity).toUtf8();
    const QByteArray hash =
        QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    m_path = QDir(QDir::tempPath())
                 .filePath(QStringLiteral("quirel-importador-") + QString::fromLatin1(hash) +
                           QStringLiteral(".lock"));
}

TImporterLock::~TImporterLock() {
    if (m_fd >= 0) ::close(m_fd);
}

bool TImporterLock::acquire() {
    if (m_fd >= 0) return true;
    // Read-only: a lock file another user created can still be locked.
    const int fd =
        ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the caller.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}
