/*
 * Writes lines as UTF-8 to a file opened by the first write, and moves it aside through numbered
 * names before a line would take it past the limit.
 */
#include "platform/LogFile.h"

TLogFile::TLogFile(QString path, qint64 maxBytes, int keptFiles)
    : m_path(std::move(path)), m_maxBytes(maxBytes), m_keptFiles(keptFiles) {}

bool TLogFile::write(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    if (!m_file.isOpen()) {
        m_file.setFileName(m_path);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    }
    // An empty file takes even a line longer than the limit: rotating would gain nothing.
    if (m_file.size() > 0 && m_file.size() + bytes.size() > m_maxBytes) {
        rotate();
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    }
    const bool ok = m_file.write(bytes) == bytes.size();
    m_file.flush();
    return ok;
}

void TLogFile::rotate() {
    m_file.close();
    const auto numbered = [this](int n) { return m_path + QLatin1Char('.') + QString::number(n); };
    QFile::remove(numbered(m_keptFiles));
    // Highest number first, as QFile::rename does not overwrite: keeping 3, .2 becomes .3 before
    // .1 becomes .2.
    for (int n = m_keptFiles - 1; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    if (m_keptFiles > 0)
        QFile::rename(m_path, numbered(1));
    else
        QFile::remove(m_path);
}
