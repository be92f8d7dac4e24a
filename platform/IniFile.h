#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// An INI file with the semantics of the Windows profile functions: sections and keys
// are found without regard to case, lines starting with ";" are comments, a value runs
// to the end of its line (";" inside a value is part of it). Writing keeps every other
// line of the file as it was, comments and unknown sections included.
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
    bool hasKey(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void deleteKey(const QString& section, const QString& key);
    void eraseSection(const QString& section);

private:
    struct Line {
        QString raw;     // the line as read, for lines we do not change
        QString section; // set on a section header line
        QString key;     // set on a key line
        QString value;
    };
    int findSection(const QString& section) const;
    int findKey(const QString& section, const QString& key) const;
    int sectionEnd(int header) const;

    QString m_path;
    std::vector<Line> m_lines;
    bool m_latin1 = false; // the file was not UTF-8: write it back the same way
};
