/*
 * Loads the shared objects of a folder as menu add-ons and keeps one entry per candidate file, so
 * an index stays the same whether or not the file qualified. Load resolves the entry points,
 * initialises the library and takes its menu path; MenuPath and Execute then work by index, and
 * Close finalises and unloads. A null library marks an entry as unusable, and the initialised flag
 * pairs each initialisation with at most one finalisation.
 */
#include "Lib/AddOns.h"

#include "platform/UserInterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {
using InitializeFn = void (*)(const QuirelAddOnHost*);
using PathFn = const char* (*)();
using VoidFn = void (*)();

void pumpEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}
} // namespace

struct TAddOnLibraries::Library {
    QString file;
    std::unique_ptr<QLibrary> library; // null: the file did not qualify
    QString menuPath;
    VoidFn execute = nullptr;
    VoidFn finalize = nullptr;
    bool initialised = false;
};

TAddOnLibraries::TAddOnLibraries() = default;

TAddOnLibraries::~TAddOnLibraries() {
    Close();
}

void TAddOnLibraries::Load(const QString& folder, const QuirelAddOnHost& hostIn) {
    QuirelAddOnHost host = hostIn;
    // The name is kept in m_userName because the host structure carries only a pointer, which
    // stays valid until the next Load or the end of this object.
    m_userName = QByteArray(host.userName ? host.userName : "").left(255);
    host.userName = m_userName.constData();
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.so")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
        // The program's own SQLite extension lives beside it and is no add-on.
        if (name == QLatin1String("libquirel_sqlite.so")) continue;
        auto entry = std::make_unique<Library>();
        entry->file = QDir(folder).filePath(name);
        auto library = std::make_unique<QLibrary>(entry->file);
        if (library->load()) {
            const auto path = reinterpret_cast<PathFn>(library->resolve("DllPath"));
            entry->execute = reinterpret_cast<VoidFn>(library->resolve("DllExecute"));
            entry->finalize = reinterpret_cast<VoidFn>(library->resolve("DllFinalize"));
            if (path && entry->execute) {
                if (const auto init =
                        reinterpret_cast<InitializeFn>(library->resolve("DllInitialize")))
                    init(&host);
                // Set even when DllInitialize is absent, so DllFinalize still runs.
                entry->initialised = true;
                const char* text = path();
                entry->menuPath = QString::fromUtf8(QByteArray(text ? text : "").left(255));
                entry->library = std::move(library);
            }
        }
        // A blank path is known only after initialisation, so the library must be finalised before
        // it goes.
        if (entry->library && entry->menuPath.trimmed().isEmpty()) {
            finalize(*entry);
            entry->library->unload();
            entry->library.reset();
        }
        if (!entry->library)
            UserInterface::Log(QStringLiteral("Biblioteca ignorada: ") + entry->file);
        m_libraries.push_back(std::move(entry));
    }
}

QString TAddOnLibraries::MenuPath(int index) const {
    const Library& l = *m_libraries.at(size_t(index));
    return l.library ? l.menuPath : QString();
}

void TAddOnLibraries::Execute(int index) const {
    const Library& l = *m_libraries.at(size_t(index));
    if (l.library && l.execute) l.execute();
}

// The flag drops before the call, so a nested or second call does nothing.
void TAddOnLibraries::finalize(Library& library) {
    if (!library.initialised) return;
    library.initialised = false;
    if (library.finalize) library.finalize();
}

void TAddOnLibraries::Close() {
    for (auto& l : m_libraries) {
        if (!l->library) continue;
        finalize(*l);
        pumpEvents();
    }
    // Unloading waits until all are finalised, so events pending between add-ons still find their
    // code loaded.
    for (auto& l : m_libraries) {
        if (!l->library) continue;
        pumpEvents();
        l->library->unload();
        l->library.reset();
    }
    m_libraries.clear();
}
