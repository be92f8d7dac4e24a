#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QLibrary;

// What the main window hands to an add-on library when it initialises it. The pointers
// are the program's objects (QCoreApplication, the main QMainWindow, its QMenuBar and the
// session's TConnection); the user's name is UTF-8, at most 255 bytes.
extern "C" struct QuirelAddOnHost {
    void* application;
    void* mainWindow;
    void* mainMenu;
    const char* userName;
    void* connection;
};

// The entry points of an add-on library (a shared object in the program's folder):
//   void DllInitialize(const QuirelAddOnHost*)  optional, once after loading
//   const char* DllPath(void)                   the menu path of its entry (UTF-8)
//   void DllExecute(void)                       when its entry is clicked
//   void DllFinalize(void)                      optional, before it is unloaded
// A library without DllPath or DllExecute is unloaded again without being initialised;
// one that was initialised is always finalised before it is unloaded.
class TAddOnLibraries {
public:
    TAddOnLibraries();
    ~TAddOnLibraries();
    TAddOnLibraries(const TAddOnLibraries&) = delete;
    TAddOnLibraries& operator=(const TAddOnLibraries&) = delete;

    // Loads every "*.so" of the folder, in name order: one entry per file, empty where the
    // file did not qualify.
    void Load(const QString& folder, const QuirelAddOnHost& host);
    int count() const { return int(m_libraries.size()); }
    // The menu path of an entry; empty when the library did not qualify.
    QString MenuPath(int index) const;
    // Runs the library's function (its menu entry was clicked).
    void Execute(int index) const;
    // Finalises every library that was initialised, then unloads them all, letting
    // pending events run after each call.
    void Close();

private:
    struct Library;
    void finalize(Library& library);
    std::vector<std::unique_ptr<Library>> m_libraries;
    QByteArray m_userName;
};
