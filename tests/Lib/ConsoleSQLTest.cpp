// The pieces of the SQL console and of the backup schedule without windows: the batches of
// a text, the history of 13 kept in a file only its owner reads, and the schedule's fields as
// the backup dialog reads and writes them.
#include "Lib/ConsoleSQL.h"
#include "Lib/Backup.h"
#include "Lib/FormRules.h"
#include "platform/PrivateFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SqlBatches, AGoLineEndsABatch) {
    const struct {
        QStringList lines;
        QStringList batches;
    } cases[] = {
        {{"SELECT 1"}, {"SELECT 1"}},
        {{"UPDATE A SET X = 1", " go ", "UPDATE B", "SET Y = 2"},
         {"UPDATE A SET X = 1", "UPDATE B\nSET Y = 2"}},
        {{"GO", "", "Go", "SELECT 1", "GO"}, {"SELECT 1"}},
        // "GO" inside a line is no separator.
        {{"SELECT 'GO' AS GO", "FROM X"}, {"SELECT 'GO' AS GO\nFROM X"}},
        {{"  ", ""}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitSqlBatches(c.lines), c.batches) << c.lines.join('|').toStdString();
}

TEST(SqlHistory, KeepsThirteenTheLatestLastInAFileOnlyItsOwnerReads) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CAIXA01.Loja_SQL.ini"));
    // Texts the INI layer could take apart: quotes at both ends, commas, one line.
    const QStringList tricky = {
        CommaText({QStringLiteral("SELECT * FROM vwSetores")}),
        CommaText({QStringLiteral("SELECT"), QStringLiteral("FROM \"X\", Y")}),
        CommaText({QStringLiteral("\"A\""), QString(), QStringLiteral("B")}),
    };
    {
        TSqlHistory history(path);
        for (int i = 0; i < 12; ++i)
            history.Add(QStringLiteral("SELECT %1").arg(i));
        for (const QString& t : tricky)
            history.Add(t);
        // Again: moved to the end, not doubled.
        history.Add(QStringLiteral("SELECT 5"));
        history.SetMemo(tricky[1]);
        EXPECT_EQ(history.entries().size(), TSqlHistory::Limit);
    }
    EXPECT_TRUE(IsPrivateFile(path));
    TSqlHistory read(path);
    read.Load();
    ASSERT_EQ(read.entries().size(), TSqlHistory::Limit);
    EXPECT_EQ(read.entries().first(), QStringLiteral("SELECT 2"));
    EXPECT_EQ(read.entries().mid(9, 3), tricky);
    EXPECT_EQ(read.entries().last(), QStringLiteral("SELECT 5"));
    EXPECT_EQ(read.memo(), tricky[1]);
    EXPECT_EQ(FromCommaText(read.memo()),
              (QStringList{QStringLiteral("SELECT"), QStringLiteral("FROM \"X\", Y")}));

    // A file left readable by others is made private as it is written again.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadOther);
    read.Add(QStringLiteral("SELECT 99"));
    EXPECT_TRUE(IsPrivateFile(path));
}

TEST(BackupScheduleFields, ReadAndWrittenAsTheDialogShowsThem) {
    const struct {
        const char* text;
        bool active;
        int days;
        const char* folder;
        const char* written;
    } cases[] = {
        {"", true, 12, "(Default)", "Ativo=1;Periodo=1D;Remover=12D;Pastas=\"\""},
        {"Ativo=0;Remover=xD;Pastas=\"\"", false, 12, "(Default)",
         "Ativo=0;Periodo=1D;Remover=12D;Pastas=\"\""},
        {"Ativo=1;Periodo=1D;Remover=0D;Pastas=\"/srv/copias\"", true, 0, "/srv/copias",
         "Ativo=1;Periodo=1D;Remover=0D;Pastas=\"/srv/copias\""},
        {"Remover=45;Pastas=(Default)", true, 45, "(Default)",
         "Ativo=1;Periodo=1D;Remover=45D;Pastas=\"\""},
    };
    for (const auto& c : cases) {
        const TBackupScheduleFields f = TBackupScheduleFields::FromText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.active, c.active) << c.text;
        EXPECT_EQ(f.days, c.days) << c.text;
        EXPECT_EQ(f.folder, QString::fromUtf8(c.folder)) << c.text;
        EXPECT_EQ(f.Text(), QString::fromUtf8(c.written)) << c.text;
    }
}

} // namespace
