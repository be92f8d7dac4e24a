#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load() {
    m_lines.clear();
    m_latin1 = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) {
        m_latin1 = true;
        text = QString::fromLatin1(bytes);
    }
    setText(text);
    return true;
}

void IniFile::setText(const QString& text) {
    m_lines.clear();
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i == lines.size() - 1 && lines[i].isEmpty()) break;
        Line line;
        line.raw = lines[i];
        const QString s = line.raw.trimmed();
        if (s.startsWith(QLatin1Char('[')) && s.contains(QLatin1Char(']'))) {
            line.section = s.mid(1, s.indexOf(QLatin1Char(']')) - 1).trimmed();
        } else if (!s.isEmpty() && !s.startsWith(QLatin1Char(';')) &&
                   s.contains(QLatin1Char('='))) {
            const int eq = s.indexOf(QLatin1Char('='));
            line.key = s.left(eq).trimmed();
            QString value = s.mid(eq + 1).trimmed();
            if (value.size() >= 2 &&
                ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
                 (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
                value = value.mid(1, value.size() - 2);
            }
            line.value = value;
        }
        m_lines.push_back(std::move(line));
    }
}

QString IniFile::text() const {
    QString out;
    for (const Line& line : m_lines) {
        out += line.raw;
        out += QLatin1String("\r\n");
    }
    return out;
}

bool IniFile::save() const {
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString t = text();
    f.write(m_latin1 ? t.toLatin1() : t.toUtf8());
    return f.commit();
}

int IniFile::findSection(const QString& section) const {
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (!m_lines[i].section.isEmpty() &&
            m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    while (i < int(m_lines.size()) && m_lines[i].section.isEmpty())
        ++i;
    return i;
}

int IniFile::findKey(const QString& section, const QString& key) const {
    const int header = findSection(section);
    if (header < 0) return -1;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (!m_lines[i].key.isEmpty() && m_lines[i].key.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
    const int i = findKey(section, key);
    return i < 0 ? defaultValue : m_lines[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    QString s = readString(section, key).trimmed();
    int v = 0;
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || s.startsWith(QLatin1Char('$')))
        v = s.mid(s.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    else
        v = s.toInt(&ok);
    return ok ? v : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const {
    return findKey(section, key) >= 0;
}

bool IniFile::hasSection(const QString& section) const {
    return findSection(section) >= 0;
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Line& line : m_lines)
        if (!line.section.isEmpty()) out << line.section;
    return out;
}

QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    const int header = findSection(section);
    if (header < 0) return out;
    const int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (!m_lines[i].key.isEmpty()) out << m_lines[i].key;
    return out;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Line line;
    line.key = key;
    line.value = value;
    line.raw = key + QLatin1Char('=') + value;
    const int existing = findKey(section, key);
    if (existing >= 0) {
        line.key = m_lines[existing].key; // keep the spelling already in the file
        line.raw = line.key + QLatin1Char('=') + value;
        m_lines[existing] = line;
        return;
    }
    int header = findSection(section);
    if (header < 0) {
        if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty()) m_lines.push_back(Line());
        Line head;
        head.section = section;
        head.raw = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.push_back(head);
        m_lines.push_back(line);
        return;
    }
    // After the section's last key, before the blank lines that separate it from the next.
    int at = sectionEnd(header);
    while (at - 1 > header && m_lines[at - 1].raw.trimmed().isEmpty())
        --at;
    m_lines.insert(m_lines.begin() + at, line);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    const int i = findKey(section, key);
    if (i >= 0) m_lines.erase(m_lines.begin() + i);
}

void IniFile::eraseSection(const QString& section) {
    const int header = findSection(section);
    if (header < 0) return;
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
}
