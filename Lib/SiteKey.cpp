/*
 * Keeps a site's secret key as one line of hexadecimal text in a file beside the settings file,
 * and derives short identifiers from it. Create writes the file once with random bytes, Read
 * returns the key only after checking the file's privacy and format, and Tag turns the key and a
 * purpose into a repeatable label.
 */
#include "Lib/SiteKey.h"

#include "platform/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace SiteKey {

QString PathFor(const QString& iniPath) {
    return QFileInfo(iniPath).absoluteDir().filePath(QStringLiteral("System.key"));
}

// An empty result means failure, with the reason in problem unless that is null.
QByteArray Read(const QString& path, QString* problem) {
    const auto refuse = [&](const QString& reason) {
        if (problem)
            *problem = QStringLiteral("a chave do site \"") + path + QStringLiteral("\" ") + reason;
        return QByteArray();
    };
    if (!QFileInfo::exists(path))
        return refuse(QStringLiteral("não foi encontrada; copie-a de outra estação deste site "
                                     "ou crie-a com quirel-setup."));
    if (!IsPrivateFile(path))
        return refuse(QStringLiteral("deve pertencer a este usuário e só ele pode lê-la "
                                     "(chmod 600)."));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refuse(QStringLiteral("não pode ser lida."));
    QByteArray text = file.read(4 * Size).trimmed();
    QByteArray key = QByteArray::fromHex(text);
    // fromHex skips characters that are not hexadecimal, so the length alone proves little;
    // encoding the key again must give back the same text. Upper-case digits are accepted.
    const bool valid =
        text.size() == 2 * Size && key.size() == Size && key.toHex() == text.toLower();
    // The text holds the key too, so it is wiped whether or not it was valid.
    OPENSSL_cleanse(text.data(), size_t(text.size()));
    if (!valid) {
        OPENSSL_cleanse(key.data(), size_t(key.size()));
        return refuse(QStringLiteral("não contém uma chave válida (64 dígitos hexadecimais)."));
    }
    return key;
}

bool Create(const QString& path, QString* error) {
    QByteArray key(Size, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), Size) != 1) {
        if (error) *error = QStringLiteral("o gerador de números aleatórios falhou.");
        return false;
    }
    // Read trims the line end before it counts the digits.
    QByteArray text = key.toHex() + '\n';
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    const bool created = CreatePrivateFile(path, text, error);
    OPENSSL_cleanse(text.data(), size_t(text.size()));
    return created;
}

QString Tag(const QByteArray& key, const QString& purpose) {
    const QByteArray text = purpose.toUtf8();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()),
         reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()), out,
         &length);
    // The first 8 bytes of the HMAC give 16 hexadecimal digits; changing that length would change
    // existing tags.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), 8).toHex());
}

} // namespace SiteKey
