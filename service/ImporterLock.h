#pragma once

#include <QString>

// One importer per database and computer: a lock on a file of this computer named after
// the database (TConnectionSpec::identity). The kernel drops it when the process ends, however it
// ends; once taken it is held until the object goes (the end of the process).
class TImporterLock {
public:
    TImporterLock(const QString& databaseIdentity, const QString& computerName);
    ~TImporterLock();
    TImporterLock(const TImporterLock&) = delete;
    TImporterLock& operator=(const TImporterLock&) = delete;

    // Takes the lock when it is free; true while this object holds it.
    bool acquire();
    bool held() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};
