/*
 * Checks and creates files meant for one user, on POSIX calls: creation writes, syncs and closes
 * the file, and removes it again if one of these steps fails.
 */
#include "platform/PrivateFile.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool IsPrivateFile(const QString& path) {
    const QFileInfo info(path);
    const auto shared = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther;
    // Mode 0600 passes and 0640 does not, for its group read bit; execute bits are not looked at.
    return info.isFile() && info.ownerId() == ::geteuid() && !(info.permissions() & shared);
}

bool CreatePrivateFile(const QString& path, const QByteArray& contents, QString* error) {
    const auto fail = [&](int code) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    };
    // Created with its final permissions, so the secret is never readable by others.
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes an existing name fail with EEXIST, a symbolic link included, so the code below
    // is reached just for a file made here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return fail(errno);
    qsizetype written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.constData() + written, contents.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Kept first, since close and unlink may change errno.
            const int code = errno;
            ::close(fd);
            ::unlink(name.constData());
            return fail(code);
        }
        written += n;
    }
    // A write error may surface as late as fsync or close; the earlier of the two is reported.
    const int synced = ::fsync(fd) == 0 ? 0 : errno;
    const int closed = ::close(fd) == 0 ? 0 : errno;
    if (synced || closed) {
        ::unlink(name.constData());
        return fail(synced ? synced : closed);
    }
    return true;
}
