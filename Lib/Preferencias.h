#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <memory>

struct TConnectionSpec;

// Where the per-user preferences of the windows live: one INI file per user and
// database, kept in a local folder of its own and seeded from a copy beside the program.
struct TPreferencesPlace {
    QString folder;        // the local folder, with a trailing "/"
    QString programFolder; // where the seed copies lie
    QString baseName;      // the file name without extension ("CAIXA01.Loja")
};

// The local folder: the temporary folder of System.ini ("AppInfo" \ "TempDir") when one is
// set, else the user's configuration folder; then "~qv_" + the program's name.
QString PreferencesFolder(const QString& tempDir, const QString& configFolder,
                          const QString& programName);
// The base name: the connection's data source ("." is the computer), reduced to its last
// path element, "." and the catalog; the program's file name when both are missing.
QString PreferencesBaseName(const TConnectionSpec& connection, const QString& computerName,
                            const QString& programFileName);
// The local copy of a file F of the program: folder + F. When it does not exist yet, the
// folder is created and a writable F beside the program is copied there (never over a
// local one). When the folder cannot be made or the copy fails, the program's own F.
QString LocalCopyPath(const TPreferencesPlace& place, const QString& fileName);

// The place of this process: the session's connection and computer, System.ini's
// temporary folder and the program's folder.
TPreferencesPlace SessionPreferencesPlace(const IniFile& systemIni);

// The preferences file: typed values by section and key. Writing with deleteIfEmpty
// removes the key instead of writing an empty text, an integer 0 or a double 0; booleans
// are always written. Changes reach the disk on flush().
class TPreferencesFile {
public:
    explicit TPreferencesFile(QString path);

    const QString& path() const { return m_ini.path(); }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    double ReadFloat(const QString& section, const QString& key, double defaultValue) const;
    bool HasKey(const QString& section, const QString& key) const;

    void WriteString(const QString& section, const QString& key, const QString& value,
                     bool deleteIfEmpty = false);
    void WriteInteger(const QString& section, const QString& key, int value,
                      bool deleteIfEmpty = false);
    void WriteBool(const QString& section, const QString& key, bool value);
    void WriteFloat(const QString& section, const QString& key, double value,
                    bool deleteIfEmpty = false);
    void DeleteKey(const QString& section, const QString& key);

    // Writes the changes since the last flush; false when the file cannot be written.
    bool flush();

private:
    IniFile m_ini;
    bool m_changed = false;
};

// The preferences of the process, opened on first use and kept until the program ends
// (or ClosePreferences). The place is the one set, else the session's.
void SetPreferencesPlace(const TPreferencesPlace& place);
TPreferencesFile& PreferencesFile();
// The file that keeps the column layouts of the grids (base name + "_dxGrids.ini").
QString GridLayoutFile();
// Flushes and forgets the preferences of the process (program exit, a new place).
void ClosePreferences();
