/*
 * Runs the log file against a temporary directory and compares the bytes on disk, both for
 * rotation by size and for appending across two log objects.
 */
#include "platform/LogFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened gives "(ausente)", so a missing file is told apart from an empty
// one.
QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}
} // namespace

TEST(LogFile, RotatesBySizeKeepingTheNewestFilesAndEveryLineWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quirel.log"));
    // A limit of 20 bytes and two older files: 15 + 15 passes 20, so each further line starts a
    // new file, while 15 + 2 = 17 still fits.
    TLogFile log(path, 20, 2);
    for (const char* line : {"linha 1 ......\n", "linha 2 ......\n", "linha 3 ......\n",
                             "linha 4 ......\n"})
        ASSERT_TRUE(log.write(QString::fromUtf8(line)));
    // Each line of 15 bytes fills a file; the oldest beyond two kept files is gone.
    EXPECT_EQ(contents(path), "linha 4 ......\n");
    EXPECT_EQ(contents(path + QStringLiteral(".1")), "linha 3 ......\n");
    EXPECT_EQ(contents(path + QStringLiteral(".2")), "linha 2 ......\n");
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".3")));
    // Short lines share a file up to the limit.
    ASSERT_TRUE(log.write(QStringLiteral("a\n")));
    EXPECT_EQ(contents(path), "linha 4 ......\na\n");
}

TEST(LogFile, AppendsToTheFileOfAnEarlierRunAndSaysWhenItCannotWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("quirel.log"));
    {
        TLogFile first(path, 1000, 3);
        first.write(QStringLiteral("antes\n"));
    }
    TLogFile second(path, 1000, 3);
    second.write(QStringLiteral("depois\n"));
    EXPECT_EQ(contents(path), "antes\ndepois\n");
    // The directory does not exist, so the write must return false.
    TLogFile nowhere(dir.filePath(QStringLiteral("inexistente/quirel.log")), 1000, 3);
    EXPECT_FALSE(nowhere.write(QStringLiteral("x\n")));
}
