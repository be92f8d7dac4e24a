/*
 * Points TMPDIR at a new folder only when that folder could be made. The caller must keep the
 * returned pointer, as its end removes the folder.
 */
#include "tests/support/PrivateTemp.h"

#include <QDir>

std::unique_ptr<QTemporaryDir> UsePrivateTemporaryFolder() {
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/quirel-testes-XXXXXX"));
    if (folder->isValid()) qputenv("TMPDIR", QFile::encodeName(folder->path()));
    return folder;
}
