#pragma once

#include <QFile>
#include <QString>

// A log file that keeps its size bounded: when a line would take it past the limit it is
// renamed to "<name>.1" (the older ones shift to ".2", ...; the oldest beyond the kept count
// is deleted) and a new file is started. Lines are written as they come, so a crash loses
// none of them.
class TLogFile {
public:
    TLogFile(QString path, qint64 maxBytes, int keptFiles);
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    const QString& path() const { return m_path; }
    // Appends one line (its line feed included); false when the file cannot be written.
    bool write(const QString& line);

private:
    void rotate();

    QString m_path;
    qint64 m_maxBytes;
    int m_keptFiles;
    QFile m_file;
};
