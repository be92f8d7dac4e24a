// Backups: names and statements, copies of a database that is written at the same moment,
// verification, folders that refuse the copy, retention, and the schedule of a session.
#include "Lib/Backup.h"
#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/dmVendas.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/SqliteFile.h"
#include "tests/support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <linux/capability.h>
#include <ostream>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

// Failure messages show texts as texts.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
static void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '{' << list.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace {

// 2026-03-10 15:00 (a function: the date type's epoch is not there before main).
TDateTime march10() {
    // The value counts days, so 15.0 / 24 = 0.625 of a day is 15:00.
    return TDateTime(TDateTime::fromDate(2026, 3, 10).value + 15.0 / 24);
}

// Another station's program on the database file.
using Station = SqliteFile;

// The moment of the copy follows the prefix in the name, so sorting by name also puts a database's
// backups in order of time. The pattern catches half-written copies as well.
QStringList backupsIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("zqv_*")}, QDir::Files, QDir::Name);
}

// Files may grow only up to a limit while it lives, as on a full disk.
class DiskLimit {
public:
    explicit DiskLimit(rlim_t bytes) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error that the program can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limited = m_saved;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without special rights.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~DiskLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    rlimit m_saved{};
};

// A folder nobody may write into while it lives, the superuser included: its mode says so
// and this thread (and the threads it starts) does without the right to override it.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : m_path(path) {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        // Permission bits do not stop the superuser, so his capabilities have to be lowered too;
        // for another user the mode set above is enough.
        if (::geteuid() == 0 && capabilities(m_saved)) {
            __user_cap_data_struct reduced[2] = {m_saved[0], m_saved[1]};
            // These capabilities have numbers below 32 and so lie in the first of the two words.
            // They are taken from the effective set alone; staying in the permitted set is what
            // allows them to be taken back later.
            for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                reduced[0].effective &= ~(1u << cap);
            m_dropped = setCapabilities(reduced);
        }
    }
    ~ReadOnlyFolder() {
        if (m_dropped) setCapabilities(m_saved);
        // Writing is allowed again so that the folder can be used by a later step and removed with
        // the test's files.
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // A copy would put the rights and the mode back when it died, while the original still counted
    // on them.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    // Called through syscall, since the C library has no wrapper of its own. Process id 0 in the
    // header means the calling thread.
    static bool capabilities(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capget, &header, data) == 0;
    }
    static bool setCapabilities(__user_cap_data_struct* data) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    QString m_path;
    // Version 3 of the interface splits each 64-bit set into two 32-bit words, hence two elements.
    __user_cap_data_struct m_saved[2]{};
    // Stays false when nothing was lowered, and the destructor then leaves the capabilities alone.
    bool m_dropped = false;
};

// Each test gets its own database, a clock standing at 10 March 2026, 15:00, and the target
// describing that database. Settings are written the way the program stores them, for computer 0,
// and the scheduler reads them from there.
class BackupTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The settings cache outlives a single database, so it is emptied before and after each
        // test; values from another test's database would otherwise be taken for this one's. The
        // target is made from the open connection and so has to come after the base SetUp.
        ForgetConfigCache();
        target = TBackupTarget::Of(db->connection());
    }
    void TearDown() override {
        ForgetConfigCache();
        DatabaseTest::TearDown();
    }
    void schedule(const QString& text) {
        WriteComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Agendamento"), text);
    }
    // The day of the last backup as a whole number, without the time, and 0 when none was recorded
    // for the folder. An empty folder name stands for the default folder.
    int lastBackup(const QString& folder = QString()) {
        return ReadComputerConfig(0, QStringLiteral("BACKUPS"), LastBackupKey(folder), 0);
    }
    QString defaultFolder() const { return QDir(db->folder()).filePath(QStringLiteral("backup")); }

    TBackupTarget target;
    Clock::Manual clock{march10()};
};

} // namespace

TEST(BackupNames, ScheduleTexts) {
    // An empty text means an active schedule that removes nothing and uses the default folder. The
    // other cases show that "S" counts as active like "1", that a semicolon inside quotes does not
    // end the folder's name, that "(Default)" in any letter case gives an empty folder, and that
    // an empty Remover gives 0 days.
    const struct {
        const char* text;
        bool active;
        int keepDays;
        const char* folder;
    } cases[] = {
        {"", true, 0, ""},
        {"Ativo=0;Periodo=1D;Remover=7D;Pastas=\"D:\\Backup\"", false, 7, "D:\\Backup"},
        {"Ativo=1;Periodo=1D;Remover=30D;Pastas=\"(Default)\"", true, 30, ""},
        {"Ativo=S;Pastas=\"/srv/cópias;diárias\"", true, 0, "/srv/cópias;diárias"},
        {"Remover=;Pastas=(default)", true, 0, ""},
    };
    for (const auto& c : cases) {
        const TBackupSchedule s = TBackupSchedule::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(s.active, c.active) << c.text;
        EXPECT_EQ(s.keepDays, c.keepDays) << c.text;
        EXPECT_EQ(s.folder, QString::fromUtf8(c.folder)) << c.text;
    }
}

TEST(BackupNames, FileNamesAndServerStatements) {
    TBackupTarget server;
    server.engine = TEngine::SqlServer;
    server.database = QStringLiteral("Vendas");
    // 8 * 3600 + 5 is 28805 seconds after midnight, or 08:00:05, which appears in the names as
    // 080005.
    const TDateTime at =
        TDateTime(TDateTime::fromDate(2026, 3, 10).value + (8 * 3600 + 5) / 86400.0);
    // The separator follows the style of the server's path and not that of the machine running the
    // test: a backslash for a drive, a slash for a path that starts with one. One already at the
    // end is not doubled, and "E:" gets one because a name right after the colon would be relative
    // to that drive's current folder.
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {
        {"", "zqv_20260310080005.Vendas.bak"},
        {"D:\\Backup", "D:\\Backup\\zqv_20260310080005.Vendas.bak"},
        {"D:\\Backup\\", "D:\\Backup\\zqv_20260310080005.Vendas.bak"},
        {"E:", "E:\\zqv_20260310080005.Vendas.bak"},
        {"/var/opt/mssql/backup", "/var/opt/mssql/backup/zqv_20260310080005.Vendas.bak"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupFileName(server, QString::fromUtf8(c.folder), at), QLatin1String(c.file))
            << c.folder;

    // A closing bracket is doubled inside a bracketed name and an apostrophe inside a quoted text;
    // left single, either would end the name or the text too early.
    EXPECT_EQ(BackupStatement(QStringLiteral("Ven]das"), QStringLiteral("D:\\O'Brien.bak"), false),
              QStringLiteral("BACKUP DATABASE [Ven]]das] TO DISK = 'D:\\O''Brien.bak'"));
    EXPECT_EQ(BackupStatement(QStringLiteral("Vendas"), QStringLiteral("x.bak"), true),
              QStringLiteral("BACKUP DATABASE [Vendas] TO DISK = 'x.bak' WITH INIT, FORMAT"));
    EXPECT_EQ(VerifyStatement(QStringLiteral("x.bak")),
              QStringLiteral("RESTORE VERIFYONLY FROM DISK = 'x.bak'"));

    // A folder too long for a settings key keeps its end, still one key per folder.
    const QString longFolder = QStringLiteral("/media/") + QString(150, QLatin1Char('x'));
    const QString key = LastBackupKey(longFolder + QStringLiteral("/a"));
    // The 9 is the length of "\BACKUPS\", which stands before the name in the stored key and
    // counts towards the limit.
    EXPECT_LE(key.size() + 9, ConfigKeyLength);
    // The two folders differ in their last character alone, so cutting the end off would have
    // given both the same key.
    EXPECT_NE(key, LastBackupKey(longFolder + QStringLiteral("/b")));
    EXPECT_EQ(LastBackupKey(QStringLiteral("D:\\Backup")), QStringLiteral("ÚltimoD:\\Backup"));
}

TEST_F(BackupTest, TheCopyOfADatabaseBeingWrittenHoldsEveryOrderCommittedBeforeIt) {
    std::atomic<bool> stop{false};
    std::atomic<int> committed{0};
    std::thread writer([&] {
        // The connection is opened inside the thread and used by it alone. Each insert is a
        // transaction of its own and is counted only when exec returns an empty text, which means
        // success.
        Station other(db->path());
        // Leaves out the waits for the disk, so that rows come quickly; this gives up protection
        // against a power cut, which does not matter here.
        other.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        while (!stop) {
            if (other
                    .exec(QStringLiteral(
                        "INSERT INTO Remoto_Pedidos (Atendimento, Produto, Qde, Observacoes) "
                        "VALUES (7, 100, 1, hex(randomblob(300)))"))
                    .isEmpty())
                ++committed;
        }
    });
    // Waits until there are enough rows for the copy to take some time while the writer goes on.
    while (committed < 2000)
        std::this_thread::yield();
    Station reader(db->path());
    // Read before the copy starts: every order up to this code is already committed and has to be
    // in the copy. Later ones may or may not be.
    const qint64 before =
        reader.value(QStringLiteral("SELECT MAX(\"Código\") FROM Remoto_Pedidos"));
    QString file;
    // An exception leaving the test here would destroy a thread that is still joinable, which ends
    // the whole process. It is therefore recorded as a failure, and the ASSERT comes after the
    // join for the same reason.
    EXPECT_NO_THROW(file = WriteVerifiedBackup(target, QString(), clock.now(), false));
    stop = true;
    writer.join();

    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("zqv_20260310150000.quirel.db"));
    EXPECT_EQ(QFileInfo(file).absolutePath(), defaultFolder());
    Station copy(file);
    EXPECT_EQ(copy.row(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // The codes run from 1 without gaps, so the number of rows up to a code equals that code: with
    // before at 2000, the copy must hold 2000 of them.
    EXPECT_EQ(
        copy.value(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos WHERE \"Código\" <= %1")
                       .arg(before)),
        before);
    // A file of its own, readable by any SQLite program, with nothing beside it.
    EXPECT_EQ(copy.row(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    // The pattern would also match a temporary file or a journal named after the copy, so a single
    // entry shows that nothing else was left.
    EXPECT_EQ(backupsIn(defaultFolder()), QStringList{QFileInfo(file).fileName()});
}

TEST_F(BackupTest, RowsNotYetCommittedStayOutAndTheWriterIsNotHeldUp) {
    Station other(db->path());
    // IMMEDIATE takes the write lock at once, so the copy below is made while another connection
    // is in the middle of a write.
    ASSERT_EQ(other.exec(QStringLiteral("BEGIN IMMEDIATE")), QString());
    ASSERT_EQ(
        other.exec(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Produto, Observacoes) "
                                  "VALUES (9, 100, 'pendente')")),
        QString());
    const QString file = WriteVerifiedBackup(target, QString(), clock.now(), false);
    // A second insert in the same transaction, after the copy, shows that the backup neither ended
    // it nor kept a lock in its way.
    EXPECT_EQ(
        other.exec(QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Produto, Observacoes) "
                                  "VALUES (9, 101, 'pendente')")),
        QString());
    EXPECT_EQ(other.exec(QStringLiteral("COMMIT")), QString());
    Station copy(file);
    EXPECT_EQ(copy.value(QStringLiteral(
                  "SELECT COUNT(*) FROM Remoto_Pedidos WHERE Observacoes = 'pendente'")),
              0);
    // Both rows are in the source after the commit, so the 0 found in the copy comes from the
    // moment it was made and not from failed inserts.
    EXPECT_EQ(other.value(QStringLiteral(
                  "SELECT COUNT(*) FROM Remoto_Pedidos WHERE Observacoes = 'pendente'")),
              2);
}

TEST_F(BackupTest, AFolderThatRefusesTheCopyFailsSaysSoAndLeavesNothing) {
    const QString readOnly = QDir(db->folder()).filePath(QStringLiteral("somente-leitura"));
    const QString full = QDir(db->folder()).filePath(QStringLiteral("cheia"));
    QDir().mkpath(full);
    const struct {
        const char* name;
        QString folder;
        const char* says;
    } cases[] = {
        {"somente leitura", readOnly, "não foi possível criar o arquivo na pasta"},
        {"cheia", full, "falha de gravação na pasta"},
        {"inexistente", QDir(db->folder()).filePath(QStringLiteral("nao-existe")),
         "a pasta não existe."},
    };
    for (const auto& c : cases) {
        QString message;
        {
            // Both guards live in this inner block, so the limit and the lock are lifted before
            // the results are checked and the next case starts. Each is created just for its own
            // case.
            std::unique_ptr<ReadOnlyFolder> locked;
            std::unique_ptr<DiskLimit> limit;
            if (c.folder == readOnly) locked = std::make_unique<ReadOnlyFolder>(readOnly);
            // 32 KiB is less than the database needs, so the file can be created and the writing
            // fails part of the way through.
            if (c.folder == full) limit = std::make_unique<DiskLimit>(32 * 1024);
            try {
                WriteVerifiedBackup(target, c.folder, clock.now(), false);
                // Records the failure without leaving the test, so the remaining cases still run.
                ADD_FAILURE() << c.name;
            } catch (const EError& e) {
                message = e.message();
            }
        }
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Desculpe, a cópia de segurança do banco de dados em \"") + c.folder))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.says))) << message.toStdString();
        // The half-written file of the full folder must be gone too. A folder that does not exist
        // gives an empty list as well.
        EXPECT_TRUE(QDir(c.folder).entryList(QDir::Files).isEmpty()) << c.name;
    }
}

TEST_F(BackupTest, ACopyThatIsNotSoundDoesNotCount) {
    // A database file damaged in the middle of a table: the copy carries the damage and
    // the check finds it.
    Station other(db->path());
    // 2000 rows of 200 characters each spread the table over many pages. The checkpoint then moves
    // everything from the write-ahead log into the database file; pages still in the log would be
    // read from there and hide the damage done to the file.
    ASSERT_EQ(other.exec(QStringLiteral(
                  "CREATE TABLE Lixo (A TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                  "SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO Lixo SELECT "
                  "hex(randomblob(100)) FROM n; PRAGMA wal_checkpoint(TRUNCATE);")),
              QString());
    const qint64 page = other.value(QStringLiteral("PRAGMA page_size"));
    const qint64 root =
        other.value(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Lixo'"));
    {
        QFile f(db->path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so page n starts at (n - 1) times the page size: with pages
        // of 4096 bytes and root 10, the writing begins at 9 * 4096 + 8 = 36872.
        f.seek((root - 1) * page + 8);
        f.write(QByteArray(64, '\xff'));
    }
    try {
        WriteVerifiedBackup(target, QString(), clock.now(), false);
        FAIL();
    } catch (const EError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("verificação de integridade")))
            << e.message().toStdString();
    }
    // The faulty copy is deleted and does not stay behind looking like a usable backup.
    EXPECT_TRUE(backupsIn(defaultFolder()).isEmpty());
}

TEST_F(BackupTest, OldBackupsOfOursGoOthersAndForeignFilesStay) {
    const QString folder = defaultFolder();
    QDir().mkpath(folder);
    const QStringList files = {
        "zqv_20260201120000.quirel.db",                  // 37 days old: ours, goes
        "zqv_20260302235959.quirel.db",                  // 7 days and 15 hours: goes
        "zqv_20260303160000.quirel.db",                  // less than 7 days: stays
        "zqv_20260101120000.quirel.db.0a1b2c3d.parcial", // a copy left half written: goes
        "zqv_20260101120000.outra.db",                   // another database's: stays
        "zqv_20260101120000.quirel.db.txt",              // not a name we make: stays
        "zqv_2026010112.quirel.db",                      // not a name we make: stays
        "notas.txt",                                     // stays
    };
    for (const QString& name : files) {
        QFile f(QDir(folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Seven days before 10 March, 15:00 is 3 March, 15:00. The copy of 3 March, 16:00 is an hour
    // younger than that and stays; the one from the last second of 2 March goes. The age is taken
    // from the name, since all these files have just been created.
    const QStringList removed = RemoveOldBackups(target, QString(), 7, clock.now());
    EXPECT_EQ(removed.size(), 3);
    QStringList left = QDir(folder).entryList(QDir::Files);
    QStringList kept = {"notas.txt", "zqv_20260101120000.outra.db",
                        "zqv_20260101120000.quirel.db.txt", "zqv_2026010112.quirel.db",
                        "zqv_20260303160000.quirel.db"};
    // The two lists are in different orders, and it is their content that matters.
    left.sort();
    kept.sort();
    EXPECT_EQ(left, kept);
    // No "Remover": everything stays.
    EXPECT_TRUE(
        RemoveOldBackups(target, QString(), 0, TDateTime(clock.now().value + 999)).isEmpty());
}

TEST_F(BackupTest, WithoutAScheduleTheDatabaseIsBackedUpOnceADayIntoTheDefaultFolder) {
    TBackupScheduler scheduler(db->connection());
    scheduler.CheckBackupSchedule();
    // The copy is made in the background, so the check returns while it is running and the results
    // can be read only after waitForFinished.
    ASSERT_TRUE(scheduler.running());
    scheduler.waitForFinished();
    EXPECT_EQ(backupsIn(defaultFolder()).size(), 1);
    EXPECT_EQ(lastBackup(), int(TDateTime::fromDate(2026, 3, 10).value));

    // Again the same day, and within the hour on the timer: nothing.
    clock.set(TDateTime(march10().value + 8.0 / 24));
    // The clock stands at 23:00 of the same day, which is already recorded as done.
    scheduler.CheckBackupSchedule();
    EXPECT_FALSE(scheduler.running());
    // After midnight the timer's next hourly check makes the day's backup.
    clock.set(TDateTime(TDateTime::fromDate(2026, 3, 11).value + 0.5 / 24));
    // Tick looks at the schedule once an hour at most. From the check at 23:00 to 00:30 is an hour
    // and a half, so it looks again and finds a new day.
    scheduler.Tick();
    ASSERT_TRUE(scheduler.running());
    scheduler.waitForFinished();
    EXPECT_EQ(backupsIn(defaultFolder()).size(), 2);
    EXPECT_EQ(lastBackup(), int(TDateTime::fromDate(2026, 3, 11).value));
    clock.advanceMs(10 * 60 * 1000);
    scheduler.Tick();
    EXPECT_FALSE(scheduler.running());
}

TEST_F(BackupTest, EachFolderHasItsOwnDayAndRetentionFollowsTheSchedule) {
    const QString other = QDir(db->folder()).filePath(QStringLiteral("pendrive"));
    // A folder named in the schedule has to exist already; unlike the default one it is not
    // created for the backup.
    QDir().mkpath(other);
    {
        QFile old(QDir(other).filePath(QStringLiteral("zqv_20260101080000.quirel.db")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    // The default folder is marked as done for today. The other folder has a key of its own and
    // must get its backup all the same.
    WriteComputerConfig(0, QStringLiteral("BACKUPS"), LastBackupKey(QString()),
                        TDateTime::fromDate(2026, 3, 10).value);
    schedule(QStringLiteral("Ativo=1;Periodo=1D;Remover=7D;Pastas=\"") + other +
             QStringLiteral("\""));
    TBackupScheduler scheduler(db->connection());
    scheduler.CheckBackupSchedule();
    scheduler.waitForFinished();
    // One check did both things: the copy from January, older than the 7 days of Remover, is gone
    // and today's is there.
    EXPECT_EQ(backupsIn(other), QStringList{QStringLiteral("zqv_20260310150000.quirel.db")});
    EXPECT_EQ(lastBackup(other), int(TDateTime::fromDate(2026, 3, 10).value));

    schedule(QStringLiteral("Ativo=0;Pastas=\"") + other + QStringLiteral("\""));
    // Three days later a backup would be due, so it is Ativo=0 alone that holds it back.
    clock.set(TDateTime(march10().value + 3));
    scheduler.CheckBackupSchedule();
    EXPECT_FALSE(scheduler.running());
}

TEST_F(BackupTest, AFailedBackupLeavesTheDayUnwrittenAndIsTriedAgain) {
    const QString readOnly = QDir(db->folder()).filePath(QStringLiteral("protegida"));
    // The text has no Ativo, which counts as active.
    schedule(QStringLiteral("Pastas=\"") + readOnly + QStringLiteral("\""));
    TBackupScheduler scheduler(db->connection());
    QStringList outcomes;
    QObject::connect(&scheduler, &TBackupScheduler::finished,
                     [&](bool ok, const QString& text) { outcomes << (ok ? "ok: " : "") + text; });
    {
        // Created before the check, because the thread that makes the copy inherits the lowered
        // rights from this one, and kept until that thread has finished.
        ReadOnlyFolder locked(readOnly);
        scheduler.CheckBackupSchedule();
        scheduler.waitForFinished();
    }
    ASSERT_EQ(outcomes.size(), 1);
    EXPECT_TRUE(outcomes[0].startsWith(QStringLiteral("Desculpe, a cópia de segurança")))
        << outcomes[0].toStdString();
    // Still 0: the day is recorded only after a successful backup, and this is what makes the next
    // check try again.
    EXPECT_EQ(lastBackup(readOnly), 0);

    // An hour has to pass before Tick looks again. By then the folder can be written to and the
    // same day's backup succeeds.
    clock.advanceMs(3600 * 1000);
    scheduler.Tick();
    scheduler.waitForFinished();
    ASSERT_EQ(outcomes.size(), 2);
    EXPECT_TRUE(outcomes[1].startsWith(QStringLiteral("ok: "))) << outcomes[1].toStdString();
    EXPECT_EQ(lastBackup(readOnly), int(TDateTime::fromDate(2026, 3, 10).value));
}

namespace {

class SessionBackupTest : public SessionFixture {
protected:
    std::unique_ptr<T_dmVendas> start() { return startSession(); }
    QStringList backups() const { return backupsIn(dir.filePath(QStringLiteral("backup"))); }
};

} // namespace

TEST_F(SessionBackupTest, TheSessionBacksUpAtStartAndEveryDayOnItsTimer) {
    // Set before the session starts, so that its first backup already takes the day from this
    // clock.
    Clock::Manual clock(march10());
    auto module = start();
    ASSERT_NE(module->backups(), nullptr);
    module->backups()->waitForFinished();
    EXPECT_EQ(backups().size(), 1);

    clock.set(TDateTime(march10().value + 1));
    // The timer's handler is called directly, so the test does not wait for real time to pass.
    module->tmModuleTimer();
    module->backups()->waitForFinished();
    EXPECT_EQ(backups().size(), 2);
    // For the default folder the key is the bare word, with no folder name after it.
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("BACKUPS"), QStringLiteral("Último"), 0),
              int(TDateTime::fromDate(2026, 3, 11).value));
}

TEST_F(SessionBackupTest, AFailureIsShownToTheAdministrator) {
    {
        // The schedule is stored before the session starts, through a connection that is closed
        // again at the end of the block, so the start-up finds it in the database.
        auto c = openDatabase();
        ExecuteSQL(*c, QStringLiteral("INSERT INTO vwComputadoresConfigs (ComputadorID, Chave, "
                                      "ValorString) VALUES (0, '\\BACKUPS\\Agendamento', "
                                      "'Pastas=\"/nao/existe/quirel\"')"));
    }
    auto module = start();
    module->backups()->waitForFinished();
    // Stops the test here when no message came up, since last must not be called on an empty list.
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("/nao/existe/quirel")));
    EXPECT_TRUE(boxes.last().contains(QStringLiteral("a pasta não existe.")));
    EXPECT_EQ(ReadComputerConfig(0, QStringLiteral("BACKUPS"),
                                 LastBackupKey(QStringLiteral("/nao/existe/quirel")), 0),
              0);
}
