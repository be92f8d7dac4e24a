// Scratch files: "~qv_" + a time stamp, in the temporary folder, created exclusively and
// readable by their owner only.
#include "Lib/Db/Funcoes.h"

#include "Lib/Db/SessionInfo.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The session's folder comes first. The application's folder can be asked for only once a
// QCoreApplication exists; before that the current folder serves.
QString programFolder() {
    if (!SessionInfo().ProgramFolder.isEmpty()) return SessionInfo().ProgramFolder;
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString TempFolder() {
    // Worked out on the first call and kept for the life of the process, so a later change to
    // System.ini or to the session's program folder has no effect.
    static const QString folder = [] {
        IniFile ini(QDir(programFolder()).filePath(QStringLiteral("System.ini")));
        ini.load();
        QString f = ini.readString(QStringLiteral("AppInfo"), QStringLiteral("TempDir")).trimmed();
        if (f.isEmpty()) f = QDir::tempPath();
        if (f.isEmpty()) f = programFolder();
        // cleanPath drops a trailing slash, so it is put back last; CreateTempFile appends the
        // file name directly.
        return withSlash(QDir::cleanPath(f));
    }();
    return folder;
}

QString NewTempName() {
    return QStringLiteral("~qv_") +
           Clock::Now().toQDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

QString CreateTempFile(const QString& extension, const QString& folder) {
    const QString dir = withSlash(folder.isEmpty() ? TempFolder() : folder);
    QDir().mkpath(dir);
    // At most 33 tries, about 3.3 seconds when each failure waits 100 ms.
    for (int attempt = 0; attempt < 33; ++attempt) {
        const QString name = dir + NewTempName() + QLatin1Char('.') + extension;
        // O_EXCL makes the test for an existing name and the creation one step, so two processes
        // cannot both get the same file. Mode 0600 applies from the moment the file exists.
        const int fd = ::open(QFile::encodeName(name).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            // The file is left behind empty and closed, which keeps the name taken until the
            // caller opens it.
            return name;
        }
        // A name taken in this same millisecond comes free in the next one.
        QThread::msleep(errno == EEXIST ? 1 : 100);
    }
    RaiseSorry(QStringLiteral("não é possível criar um arquivo temporário em \"") + dir +
               QStringLiteral("\"."));
}

void DeleteOldTempFiles() {
    // The hour of grace spares files that may still be in use. Files created in a folder passed to
    // CreateTempFile are not looked for here.
    const QDateTime limit = QDateTime::currentDateTime().addSecs(-3600);
    QDirIterator it(TempFolder(), {QStringLiteral("~qv_*")}, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.lastModified() < limit) QFile::remove(info.absoluteFilePath());
    }
}

void ShowDiagnosticText(const QString& text) {
    const QString name = CreateTempFile(QStringLiteral("txt"));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text.toUtf8());
    f.close();
    // The document is not deleted afterwards, since a viewer may still be reading it;
    // DeleteOldTempFiles can take it an hour later.
    UserInterface::OpenDocument(name);
}
