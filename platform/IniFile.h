#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// An INI file with the semantics of the Windows profile functions: sections and keys
// are found without regard to case, lines starting with ";" are comments, a value runs
// to the end of its line (";" inside a value is part of it), and keys are plain texts
// (spaces, accents, "\" and "/" are part of the name; nothing is encoded). Writing keeps
// every other line of the file as it was, byte for byte: comments, unknown sections, the
// line endings, a byte-order mark and the encoding (UTF-8, or the Windows ANSI code page
// 1252 in which the suite's Windows programs write their files).
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    // Reads the file; a missing file is an empty one.
    bool load();
    // Writes the file back; false when it cannot be written.
    bool save() const;
    void setText(const QString& text);
    QString text() const;

    const QString& path() const { return m_path; }

    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    // A decimal number written with "." or "," as the decimal separator.
    double readFloat(const QString& section, const QString& key, double defaultValue) const;
    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void writeFloat(const QString& section, const QString& key, double value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

    // The code page 1252 codec of the files of the suite's Windows programs. Every byte
    // decodes to one character and back to the same byte; a character the code page
    // lacks is written as "?", as the Windows functions do.
    static QString decodeWindows1252(const QByteArray& bytes);
    static QByteArray encodeWindows1252(const QString& text);

private:
    struct Line {
        QString raw;     // the line as read, for lines we do not change
        QString eol;     // its line ending as read ("\r\n", "\n", "\r", or none at the end)
        QString section; // set on a section header line
        QString key;     // set on a key line
        QString value;
    };
    enum class Encoding { Utf8, Windows1252 };

    int findSection(const QString& section) const;
    int findKey(const QString& section, const QString& key) const;
    int sectionEnd(int header) const;
    Line newLine(QString raw) const;

    QString m_path;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8; // the file was not UTF-8: write it back the same way
    bool m_bom = false;
    QString m_newline = QStringLiteral("\r\n"); // for the lines we add
};
