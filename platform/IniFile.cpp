/*
 * Keeps an INI file in memory as a list of lines, each with its raw text next to the section, key
 * or value parsed from it. load decodes the bytes and hands the text to setText, which cuts it
 * into lines that newLine classifies. Reads search the parsed fields, while writes replace, insert
 * or erase whole lines. Changes reach the disk only through save, which relies on the encoding and
 * byte-order mark noted by load.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

namespace {
// Code page 1252 from 0x80 to 0x9F; the five holes keep their own code.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString IniFile::decodeWindows1252(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Outside 0x80 to 0x9F a byte's value is already its Unicode code.
        out += (b >= 0x80 && b <= 0x9F) ? QChar(kWindows1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray IniFile::encodeWindows1252(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Works by UTF-16 unit, so a character stored as a surrogate pair comes out as two "?".
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        char byte = '?';
        // Codes 0x80 to 0x9F are not copied but looked up, since those bytes mostly stand for
        // other characters: the euro sign 0x20AC is entry 0 and becomes byte 0x80. What the table
        // lacks stays "?".
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = char(u);
        } else {
            for (int i = 0; i < 32; ++i)
                if (kWindows1252High[i] == u) byte = char(0x80 + i);
        }
        out += byte;
    }
    return out;
}

bool IniFile::load() {
    // Reset before opening, so a failed open leaves an empty UTF-8 file without a mark instead of
    // the earlier content.
    m_lines.clear();
    m_encoding = Encoding::Utf8;
    m_bom = false;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    QByteArray bytes = f.readAll();
    // Taken off before decoding so that the mark does not become part of the first line; save puts
    // it back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        bytes.remove(0, 3);
        m_bom = true;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // Bytes that are not valid UTF-8 switch the whole file to code page 1252. Plain ASCII passes
    // as UTF-8, so an accent added later is saved in UTF-8.
    if (utf8.hasError()) {
        m_encoding = Encoding::Windows1252;
        text = decodeWindows1252(bytes);
    }
    setText(text);
    return true;
}

void IniFile::setText(const QString& text) {
    m_lines.clear();
    // Stands until the first line ending is met; that ending is then used for the lines added
    // later.
    m_newline = QStringLiteral("\r\n");
    bool newlineSeen = false;
    int at = 0;
    // A final line ending closes its line and starts no further one: "a=1" plus an ending is one
    // line, not two.
    while (at < text.size()) {
        int end = at;
        while (end < text.size() && text[end] != QLatin1Char('\n') &&
               text[end] != QLatin1Char('\r'))
            ++end;
        Line line = newLine(text.mid(at, end - at));
        int next = end;
        if (end < text.size()) {
            next = end + 1;
            // "\r\n" counts as one ending; a lone "\r" or "\n" also ends a line.
            if (text[end] == QLatin1Char('\r') && next < text.size() &&
                text[next] == QLatin1Char('\n'))
                ++next;
            line.eol = text.mid(end, next - end);
            if (!newlineSeen) m_newline = line.eol;
            newlineSeen = true;
        } else {
            line.eol.clear();
        }
        m_lines.push_back(std::move(line));
        at = next;
    }
}

// Parses one line without touching its raw text. The header test comes first, so "[a]=b" is a
// section named a. A line with an empty name, a comment or a blank line gets neither section nor
// key, and the finders pass over it.
IniFile::Line IniFile::newLine(QString raw) const {
    Line line;
    line.raw = std::move(raw);
    line.eol = m_newline;
    const QString s = line.raw.trimmed();
    if (s.startsWith(QLatin1Char('[')) && s.contains(QLatin1Char(']'))) {
        line.section = s.mid(1, s.indexOf(QLatin1Char(']')) - 1).trimmed();
    } else if (!s.isEmpty() && !s.startsWith(QLatin1Char(';')) && s.contains(QLatin1Char('='))) {
        // The first "=" divides the line, so "a=b=c" has the key a and the value "b=c".
        const int eq = s.indexOf(QLatin1Char('='));
        line.key = s.left(eq).trimmed();
        QString value = s.mid(eq + 1).trimmed();
        // One matching pair of quotes is removed, after trimming, so quoted spaces at the ends of
        // a value survive. The size test keeps a lone quote mark from counting as a pair.
        if (value.size() >= 2 &&
            ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'))) ||
             (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        line.value = value;
    }
    return line;
}

QString IniFile::text() const {
    QString out;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        out += m_lines[i].raw;
        // A last line without its ending gets one once another line follows it.
        const bool last = i + 1 == m_lines.size();
        out += (m_lines[i].eol.isEmpty() && !last) ? m_newline : m_lines[i].eol;
    }
    return out;
}

bool IniFile::save() const {
    // QSaveFile writes to a temporary file and replaces the target only in commit, which returns
    // false after a failed write. Until then the old file stays whole.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QString t = text();
    if (m_bom) f.write("\xEF\xBB\xBF");
    f.write(m_encoding == Encoding::Windows1252 ? encodeWindows1252(t) : t.toUtf8());
    return f.commit();
}

// With duplicate headers the first one wins, and keys under a later one of the same name are not
// found.
int IniFile::findSection(const QString& section) const {
    for (int i = 0; i < int(m_lines.size()); ++i)
        if (!m_lines[i].section.isEmpty() &&
            m_lines[i].section.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Returns the index just past the section: the next header, or the number of lines for the last
// section.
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
    // The default stands for a missing key only; a key with nothing after "=" gives an empty text.
    return i < 0 ? defaultValue : m_lines[i].value;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    bool ok = false;
    QString s = readString(section, key).trimmed();
    int v = 0;
    // Both "0x1F" and "$1F" read as 31. Text that is no whole number, or one too large for an int,
    // gives the default.
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || s.startsWith(QLatin1Char('$')))
        v = s.mid(s.startsWith(QLatin1Char('$')) ? 1 : 2).toInt(&ok, 16);
    else
        v = s.toInt(&ok);
    return ok ? v : defaultValue;
}

bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    // Any number other than 0 is true. A word such as "true" is no number, so it gives the
    // default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double defaultValue) const {
    QString s = readString(section, key).trimmed();
    // The comma is replaced only when there is no ".": "1,5" reads as 1.5, while "1.234,5" keeps
    // its comma, fails to convert and gives the default.
    if (!s.contains(QLatin1Char('.'))) s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = s.toDouble(&ok);
    return ok ? v : defaultValue;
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

// Lists the keys as spelled, in file order and with duplicates, from the first section of that
// name.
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
    const int existing = findKey(section, key);
    if (existing >= 0) {
        // Keep the spelling of the key and the line ending already in the file.
        Line line = newLine(m_lines[existing].key + QLatin1Char('=') + value);
        line.eol = m_lines[existing].eol;
        m_lines[existing] = std::move(line);
        return;
    }
    Line line = newLine(key + QLatin1Char('=') + value);
    int header = findSection(section);
    if (header < 0) {
        // Separates the new section with a blank line, unless the file is empty or already ends
        // with one.
        if (!m_lines.empty() && !m_lines.back().raw.trimmed().isEmpty())
            m_lines.push_back(newLine(QString()));
        m_lines.push_back(newLine(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.push_back(std::move(line));
        return;
    }
    // After the section's last key, before the blank lines that separate it from the next.
    int at = sectionEnd(header);
    // Stops at the header, so an empty section gets the key directly below it. With a header at 0,
    // a key at 1, a blank at 2 and the next header at 3, the new line goes in at 2.
    while (at - 1 > header && m_lines[at - 1].raw.trimmed().isEmpty())
        --at;
    m_lines.insert(m_lines.begin() + at, std::move(line));
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    // Writes "." as the decimal point, a form readFloat accepts, with up to 15 significant digits.
    writeString(section, key, QString::number(value, 'g', 15));
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    const int i = findKey(section, key);
    // Removes the first match only; a duplicate further down the section then becomes the one that
    // is read.
    if (i >= 0) m_lines.erase(m_lines.begin() + i);
}

void IniFile::eraseSection(const QString& section) {
    const int header = findSection(section);
    if (header < 0) return;
    // Comments and blank lines up to the next header belong to the section and go with it.
    m_lines.erase(m_lines.begin() + header, m_lines.begin() + sectionEnd(header));
}
