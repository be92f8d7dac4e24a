#pragma once

#include <QByteArray>
#include <QString>

// The site key: the secret the stations of one site share, under which their station
// messages are authenticated. It lives in a file beside System.ini ("System.key", 64
// hexadecimal digits on one line) that only its owner may read or write; the setup tool
// creates it, and a new station of the site gets a copy of it. It is never logged, shown
// or stored in the database.
namespace SiteKey {

constexpr int Size = 32;

// The key file of a System.ini.
QString PathFor(const QString& iniPath);
// The key held by the file; empty, with the reason in Portuguese, when the file is missing,
// can be read by others or does not hold a key.
QByteArray Read(const QString& path, QString* problem = nullptr);
// Writes a new random key to a file that does not exist yet; false, with the reason, when
// it exists or cannot be written.
bool Create(const QString& path, QString* error = nullptr);
// A name derived from the key for one purpose (16 hexadecimal digits): the same on every
// station of the site, telling nothing of the key.
QString Tag(const QByteArray& key, const QString& purpose);

} // namespace SiteKey
