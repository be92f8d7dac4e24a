#pragma once

#include <QByteArray>
#include <QString>

// Files that hold secrets (a password, the site key): they belong to the user of the
// process and no one else may read or write them.

// True when the file exists, belongs to this process's user and lets neither its group
// nor others read or write it.
bool IsPrivateFile(const QString& path);
// Creates the file with the contents, readable and writable by its owner only. Never
// replaces an existing file: false (with the reason) when it exists or cannot be written.
bool CreatePrivateFile(const QString& path, const QByteArray& contents, QString* error = nullptr);
