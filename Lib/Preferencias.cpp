/*
 * Finds, opens and keeps the one preferences INI of the process. PreferencesFile asks currentPlace
 * for the folder and base name, which are worked out from System.ini and the session once unless
 * SetPreferencesPlace has set them. LocalCopyPath then turns a file name into a local path,
 * seeding it from the program's folder, and TPreferencesFile wraps the INI there. Writes stay in
 * memory and raise m_changed; flush or ClosePreferences brings them to disk.
 */
#include "Lib/Preferencias.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/dm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <optional>

namespace {

const QString kSharedPreferences = QStringLiteral("Preferências.ini");

// The two parts have separate lives: ClosePreferences drops file but keeps place, so the next
// PreferencesFile opens the same path again.
struct PreferencesState {
    std::optional<TPreferencesPlace> place;
    std::unique_ptr<TPreferencesFile> file;
};

PreferencesState& state() {
    static PreferencesState s;
    return s;
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

QString lastPathElement(const QString& text) {
    // Without a separator both searches give -1, so mid(0) returns the whole text; "SRV\SQL01"
    // gives "SQL01".
    const int cut =
        std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
    return text.mid(cut + 1);
}

QString programFolder() {
    // The session's folder wins. Qt can tell the program's folder only while an application object
    // exists, hence the fall back to the current directory.
    if (!SessionInfo().ProgramFolder.isEmpty()) return SessionInfo().ProgramFolder;
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QDir::currentPath();
}

QString programFile() {
    return QCoreApplication::instance()
               ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
               : QStringLiteral("quirel");
}

TPreferencesPlace currentPlace() {
    PreferencesState& s = state();
    // System.ini is read once per process; later calls return the place kept here.
    if (!s.place) {
        IniFile ini(QDir(programFolder()).filePath(QStringLiteral("System.ini")));
        ini.load();
        s.place = SessionPreferencesPlace(ini);
    }
    return *s.place;
}

} // namespace

// With "/tmp" and "Quirel" the result is "/tmp/~qv_Quirel/"; without a temporary folder, "/cfg"
// gives "/cfg/quirel/", in lower case.
QString PreferencesFolder(const QString& tempDir, const QString& configFolder,
                          const QString& programName) {
    // A temporary folder is shared with other programs and cleaned at boot: the
    // program's own subfolder there; else the program's folder of the user's settings.
    if (!tempDir.trimmed().isEmpty())
        return withSlash(QDir::cleanPath(tempDir.trimmed())) + QStringLiteral("~qv_") +
               programName + QLatin1Char('/');
    return withSlash(QDir::cleanPath(configFolder)) + programName.toLower() + QLatin1Char('/');
}

QString PreferencesBaseName(const TConnectionSpec& connection, const QString& computerName,
                            const QString& programFileName) {
    QString source = connection.dataSource.trimmed();
    // The replacement comes before the cut to the last path element, so the computer name goes
    // through the same cut as other sources.
    if (source == QLatin1String(".")) source = computerName;
    source = lastPathElement(source);
    const QString catalog = connection.initialCatalog.trimmed();
    if (source.isEmpty() && catalog.isEmpty()) return programFileName;
    if (source.isEmpty()) return catalog;
    if (catalog.isEmpty()) return source;
    return source + QLatin1Char('.') + catalog;
}

QString LocalCopyPath(const TPreferencesPlace& place, const QString& fileName) {
    const QString local = place.folder + fileName;
    if (QFileInfo::exists(local)) return local;
    const QString own = QDir(place.programFolder).filePath(fileName);
    if (!QDir().mkpath(place.folder)) return own;
    // A read-only copy beside the program is not a seed.
    const QFileInfo seed(own);
    // With no seed, or a read-only one, nothing is copied and the local path is returned all the
    // same. Callers must not count on the file being there.
    if (seed.exists() && seed.permission(QFile::WriteOwner) && !QFile::copy(own, local)) return own;
    return local;
}

TPreferencesPlace SessionPreferencesPlace(const IniFile& systemIni) {
    TPreferencesPlace place;
    place.programFolder = programFolder();
    // The folder takes the name without its extension, "quirel" for "quirel.exe", while the base
    // name below may fall back to the full file name.
    const QString program = QFileInfo(programFile()).completeBaseName();
    place.folder = PreferencesFolder(
        systemIni.readString(QStringLiteral("AppInfo"), QStringLiteral("TempDir")),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), program);
    TConnectionSpec spec;
    if (T_dm* module = SessionModule()) spec = module->cnDefault.spec();
    place.baseName = PreferencesBaseName(spec, SessionInfo().OSComputerName, programFile());
    return place;
}

// ---- The file ------------------------------------------------------------------------------

TPreferencesFile::TPreferencesFile(QString path) : m_ini(std::move(path)) {
    m_ini.load();
}

QString TPreferencesFile::ReadString(const QString& section, const QString& key,
                                     const QString& defaultValue) const {
    return m_ini.readString(section, key, defaultValue);
}

int TPreferencesFile::ReadInteger(const QString& section, const QString& key,
                                  int defaultValue) const {
    return m_ini.readInteger(section, key, defaultValue);
}

bool TPreferencesFile::ReadBool(const QString& section, const QString& key,
                                bool defaultValue) const {
    return m_ini.readBool(section, key, defaultValue);
}

double TPreferencesFile::ReadFloat(const QString& section, const QString& key,
                                   double defaultValue) const {
    return m_ini.readFloat(section, key, defaultValue);
}

bool TPreferencesFile::HasKey(const QString& section, const QString& key) const {
    return m_ini.hasKey(section, key);
}

void TPreferencesFile::WriteString(const QString& section, const QString& key, const QString& value,
                                   bool deleteIfEmpty) {
    if (deleteIfEmpty && value.isEmpty()) return DeleteKey(section, key);
    // hasKey is needed beside the comparison: a missing key reads as empty, so writing an empty
    // text to it would otherwise be taken for no change.
    if (m_ini.hasKey(section, key) && m_ini.readString(section, key) == value) return;
    m_ini.writeString(section, key, value);
    m_changed = true;
}

void TPreferencesFile::WriteInteger(const QString& section, const QString& key, int value,
                                    bool deleteIfEmpty) {
    if (deleteIfEmpty && value == 0) return DeleteKey(section, key);
    // Going through WriteString brings its test for an unchanged value along, so writing the same
    // number again does not mark the file as changed.
    WriteString(section, key, QString::number(value));
}

void TPreferencesFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TPreferencesFile::WriteFloat(const QString& section, const QString& key, double value,
                                  bool deleteIfEmpty) {
    if (deleteIfEmpty && value == 0) return DeleteKey(section, key);
    // Fifteen significant digits keep 0.1 as "0.1"; seventeen would write out its binary rounding
    // error.
    WriteString(section, key, QString::number(value, 'g', 15));
}

void TPreferencesFile::DeleteKey(const QString& section, const QString& key) {
    if (!m_ini.hasKey(section, key)) return;
    m_ini.deleteKey(section, key);
    m_changed = true;
}

bool TPreferencesFile::flush() {
    if (!m_changed) return true;
    // The folder may not exist yet, and saving into a missing folder would fail.
    QDir().mkpath(QFileInfo(m_ini.path()).absolutePath());
    // On failure m_changed stays set, so a later flush tries again.
    if (!m_ini.save()) return false;
    m_changed = false;
    return true;
}

// ---- The process's file ----------------------------------------------------------------------

void SetPreferencesPlace(const TPreferencesPlace& place) {
    // Closing comes first so that pending changes go to the file of the old place.
    ClosePreferences();
    state().place = place;
}

TPreferencesFile& PreferencesFile() {
    PreferencesState& s = state();
    if (!s.file) {
        const TPreferencesPlace place = currentPlace();
        const QString path = LocalCopyPath(place, place.baseName + QStringLiteral(".ini"));
        // Reached when neither a local file nor a usable seed for this database exists: the shared
        // preferences, seeded the same way, become the starting content. If they are missing too,
        // the INI starts without a file.
        if (!QFileInfo::exists(path)) {
            const QString shared = LocalCopyPath(place, kSharedPreferences);
            if (QFileInfo::exists(shared)) QFile::copy(shared, path);
        }
        s.file = std::make_unique<TPreferencesFile>(path);
    }
    return *s.file;
}

QString GridLayoutFile() {
    const TPreferencesPlace place = currentPlace();
    return LocalCopyPath(place, place.baseName + QStringLiteral("_dxGrids.ini"));
}

void ClosePreferences() {
    PreferencesState& s = state();
    if (s.file) s.file->flush();
    s.file.reset();
}
