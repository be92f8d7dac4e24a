// Numbering sequences on the embedded database: ranges, restarts, reservations between
// stations (also between processes) and the replication checks.
#include "Lib/Sequencias.h"
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <set>

namespace {

// The table named here need not exist: without a key column, NextSequence is checked against the
// reservations in vwSequencias alone.
const QString kTable = QStringLiteral("Pedidos");

// Gives each test a fresh database and short ways to plant reservations, read them back and
// capture error texts.
class SequenceTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Replication information is cached for the whole process, so it is read again once the
        // base class has opened this test's database; otherwise an earlier database's answer could
        // remain.
        ReplicationInfo(true);
    }

    // A reservation written directly, as an older session or another unit left it.
    static void reserved(const QString& table, qint64 number,
                         const char* edited = "2000-01-01 00:00:00.000") {
        // Bypasses ReserveNumber so that the time in Edicao can be chosen. The default lies years
        // back, which makes the row a settled reservation that a full range may free.
        ExecuteSQL(
            QStringLiteral(
                "INSERT INTO vwSequencias (Tabela, Tipo, ID, Edicao) VALUES (%1, 'S', %2, '%3')")
                .arg(QuoteText(table))
                .arg(number)
                .arg(QLatin1String(edited)));
    }
    // The set holds every number reserved for one table, inside or outside the range under test,
    // so a comparison also shows rows that should have been left alone.
    static std::set<qint64> reservations(const QString& table) {
        std::set<qint64> numbers;
        TDataSet* d = OpenQuery(QStringLiteral("SELECT ID FROM vwSequencias WHERE (Tabela = ") +
                                QuoteText(table) + QStringLiteral(") AND (Tipo = 'S')"));
        for (d->first(); !d->eof(); d->next())
            numbers.insert(d->field(0).asInt64());
        // Hands the cached query back once its rows have been copied; the data set is not used
        // after this.
        ReleaseCachedQuery(d->tag);
        return numbers;
    }
    // Gives the message of an EError, or a null string when nothing was thrown, so comparing with
    // the expected text also fails if the call succeeds. Other exception types pass through and
    // fail the test.
    static QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const EError& e) {
            return e.message();
        }
        return QString();
    }
    static QString maximumReached(const QString& table) {
        return QStringLiteral("Desculpe, a seqüência máxima para a tabela \"") + table +
               QStringLiteral("\" foi alcançada, não é possível continuar.");
    }
};

// Restores the process's numbering range after a test changed it.
struct RangeGuard {
    // Both limits are read when the guard is created, so it has to be declared before the first
    // change; the destructor then restores them even if the test leaves early.
    int first = FirstNumber();
    int last = LastNumber();
    ~RangeGuard() { SetNumberingRange(first, last); }
};

} // namespace

TEST(NumberingRange, OfEachUnit) {
    RangeGuard guard;
    struct Case {
        int unit;
        int first;
        int last;
    };
    // From unit 2 on, a range runs from unit * 10000000 + 1 to unit * 10000000 + 9999999, so unit
    // 3 has 30000001 to 39999999. Units 0 and 1 both start at 1, and unit 214 is cut at
    // 2147483647, the largest 32-bit signed integer.
    for (const Case& c : {Case{0, 1, 9999999}, Case{1, 1, 19999999}, Case{2, 20000001, 29999999},
                          Case{3, 30000001, 39999999}, Case{213, 2130000001, 2139999999},
                          Case{214, 2140000001, 2147483647}}) {
        SCOPED_TRACE(c.unit);
        SetNumberingRangeOfUnit(c.unit);
        EXPECT_EQ(FirstNumber(), c.first);
        EXPECT_EQ(LastNumber(), c.last);
    }
    // Unit 215 would start at 2150000001, beyond a 32-bit integer. The refusal must leave the
    // range of unit 214 in force, as the next line checks.
    EXPECT_THROW(SetNumberingRangeOfUnit(215), EError);
    EXPECT_EQ(FirstNumber(), 2140000001);
}

TEST_F(SequenceTest, NumbersFollowTheHighestReservationOfTheRange) {
    EXPECT_EQ(NextSequence(kTable), 1);
    EXPECT_EQ(NextSequence(kTable), 2);
    // Each table counts for itself, so a second table starts at 1 although Pedidos has reached 2.
    EXPECT_EQ(NextSequence(QStringLiteral("Mensagens")), 1);
    // Another unit's numbers above the range do not move this range.
    reserved(kTable, 20000005);
    // Within 1 to 19999999 the highest reservation is 2, so 3 follows. In the next call the
    // planted 20000005 lies inside the range and 20000006 follows.
    EXPECT_EQ(NextSequence(kTable, QString(), 1, 19999999), 3);
    EXPECT_EQ(NextSequence(kTable, QString(), 20000001, 29999999), 20000006);
    // Bounds below 1 mean the widest range.
    EXPECT_EQ(NextSequence(kTable, QString(), -5, 0), 20000007);
}

TEST_F(SequenceTest, AFirstNumberOfTheUnitStartsItsRangeAndSparesTheOthers) {
    reserved(kTable, 7);
    reserved(kTable, 20000005);
    reserved(kTable, 40000001);
    // No reservation lies between the bounds, so the range begins at its first number; neither the
    // lower 20000005 nor the higher 40000001 counts.
    EXPECT_EQ(NextSequence(kTable, QString(), 30000001, 39999999), 30000001);
    EXPECT_EQ(NextSequence(kTable, QString(), 30000001, 39999999), 30000002);
    EXPECT_EQ(reservations(kTable), (std::set<qint64>{7, 20000005, 30000001, 30000002, 40000001}));
}

// A full range starts over once: only its own reservations older than a day are freed, so
// other units' numbers and numbers other stations are about to write stay taken.
TEST_F(SequenceTest, AFullRangeFreesOnlyItsSettledReservations) {
    // The range used below is 100 to 105, whose last number is never given, leaving 100 to 104.
    // The rows 50 and 200 lie outside it and must survive.
    reserved(kTable, 50);
    reserved(kTable, 200);
    reserved(kTable, 100, "2999-01-01 00:00:00.000"); // in flight (recent)
    reserved(kTable, 101);
    // ReserveNumber stamps the row with the present time, so 102 and 104 are recent, while 101 and
    // 103 planted around them are old.
    ASSERT_TRUE(ReserveNumber(kTable, 102));
    reserved(kTable, 103);
    ASSERT_TRUE(ReserveNumber(kTable, 104));
    // 104 is the highest reservation and 105 is not given, so the range is full. Starting over
    // frees 101 and 103, keeps the recent 100, 102 and 104, and 101 is the first free number.
    EXPECT_EQ(NextSequence(kTable, QString(), 100, 105), 101);
    EXPECT_EQ(reservations(kTable), (std::set<qint64>{50, 100, 101, 102, 104, 200}));
    // 104 still fills the range, so it starts over again: 101 is now recent and stays, 102 is
    // taken, and 103 is next.
    EXPECT_EQ(NextSequence(kTable, QString(), 100, 105), 103);
    // All of 100 to 104 are now recent, so nothing can be freed. The failed call must not change
    // the reservations either, which the line after it checks.
    EXPECT_EQ(errorOf([] { NextSequence(kTable, QString(), 100, 105); }), maximumReached(kTable));
    EXPECT_EQ(reservations(kTable), (std::set<qint64>{50, 100, 101, 102, 103, 104, 200}));
    // A range of one number (its last is never given) is full at once.
    EXPECT_EQ(errorOf([] { NextSequence(QStringLiteral("Vazia"), QString(), 9, 9); }),
              maximumReached(QStringLiteral("Vazia")));
}

TEST_F(SequenceTest, ANumberAlreadyInTheKeyColumnIsSkippedAndStaysReserved) {
    ExecuteSQL(QStringLiteral("CREATE TABLE Numerada (Codigo INTEGER PRIMARY KEY, Nome TEXT)"));
    ExecuteSQL(QStringLiteral(
        "INSERT INTO Numerada (Codigo, Nome) VALUES (1, 'um'), (2, 'dois'), (4, 'quatro')"));
    // With a key column given, each candidate is also looked up in the table itself: 1 and 2 exist
    // there, so 3 is returned. The next call passes over 4 and returns 5.
    EXPECT_EQ(NextSequence(QStringLiteral("Numerada"), QStringLiteral("Codigo")), 3);
    EXPECT_EQ(NextSequence(QStringLiteral("Numerada"), QStringLiteral("Codigo")), 5);
    // 1, 2 and 4 were never returned, yet they remain reserved because they were found in use.
    EXPECT_EQ(reservations(QStringLiteral("Numerada")), (std::set<qint64>{1, 2, 3, 4, 5}));
}

TEST_F(SequenceTest, ReserveOnceAndReleaseAllButTheLast) {
    EXPECT_TRUE(ReserveNumber(kTable, 10));
    EXPECT_FALSE(ReserveNumber(kTable, 10));
    EXPECT_TRUE(ReserveNumber(QStringLiteral("Outra"), 10));
    // The only reservation of a table keeps NextSequence moving forward.
    ReleaseNumber(kTable, 10);
    // Had the row gone, the table would have no reservation left and numbering would begin again
    // at the start of the range.
    EXPECT_EQ(reservations(kTable), std::set<qint64>{10});
    EXPECT_TRUE(ReserveNumber(kTable, 11));
    // Now 11 is there to carry the sequence on, so 10 really goes; 11 in turn stays when it is
    // released as the only one.
    ReleaseNumber(kTable, 10);
    EXPECT_EQ(reservations(kTable), std::set<qint64>{11});
    ReleaseNumber(kTable, 11);
    EXPECT_EQ(reservations(kTable), std::set<qint64>{11});
    EXPECT_EQ(reservations(QStringLiteral("Outra")), std::set<qint64>{10});
}

TEST_F(SequenceTest, TwoStationsTakeTurnsWithoutSharingANumber) {
    // A second connection to the same database plays the other station within this process.
    auto station = db->openSecond();
    std::set<int> numbers;
    for (int i = 0; i < 20; ++i) {
        // Each turn uses three numbers: the first pass gives 500 here and 501 to the station,
        // which then reserves 502 itself, so the second pass starts at 503.
        numbers.insert(NextSequence(kTable, QString(), 500, 1000));
        numbers.insert(NextSequence(kTable, QString(), 500, 1000, station.get()));
        // A number the other station reserved for itself is never handed out.
        ASSERT_TRUE(ReserveNumber(kTable, 500 + 3 * i + 2, station.get()));
    }
    EXPECT_EQ(numbers.size(), 40u);
    EXPECT_EQ(*numbers.begin(), 500);
    // In the last pass, i = 19, the two calls give 557 and 558; 559 is only reserved, so 558 is
    // the highest number handed out.
    EXPECT_EQ(*numbers.rbegin(), 500 + 3 * 19 + 1);
    for (int n : numbers)
        EXPECT_NE((n - 500) % 3, 2) << n;
}

// ---- Several processes on one database file ----------------------------------------------

namespace {

constexpr int kPerStation = 400;
constexpr int kStations = 3; // this process and two children
constexpr int kFirst = 1000;
// 1000 + 3 * 400 = 2200. As the last number is never given, 1000 to 2199 remain: 1200 numbers with
// none to spare.
constexpr int kLast = kFirst + kStations * kPerStation; // exactly enough for every station

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

// A station taking numbers as fast as it can, with a pause as short as other work would make.
std::vector<int> takeNumbers(TConnection* connection) {
    // Numbers are kept in memory and written out only after the loop, so file work does not slow
    // the contest. The parent passes a null connection, a child its own.
    std::vector<int> numbers;
    for (int i = 0; i < kPerStation; ++i) {
        numbers.push_back(NextSequence(kTable, QString(), kFirst, kLast, connection));
        QThread::usleep(50);
    }
    return numbers;
}

} // namespace

// Runs only as a child of the test below.
TEST(SequenceStation, DISABLED_TakesNumbersForTheParent) {
    // Without the parent's variables there is no database to work on, so running the disabled
    // tests by hand skips this one.
    const QString path = env("QUIREL_SEQUENCE_DB");
    if (path.isEmpty()) GTEST_SKIP() << "só como processo filho";
    TConnection connection(QStringLiteral("cnEstacao"));
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    // Opened before the ready mark is created, so the time to connect is not part of the contest.
    connection.open();
    const QString out = env("QUIREL_SEQUENCE_OUT");
    // Ready; every station starts when the parent says so.
    QFile(out + QStringLiteral(".pronto")).open(QIODevice::WriteOnly);
    // This loop has no time limit of its own; a child whose parent gives up is ended by the
    // parent's QProcess destructor.
    while (!QFile::exists(env("QUIREL_SEQUENCE_GO")))
        QThread::usleep(100);
    QByteArray text;
    for (int n : takeNumbers(&connection))
        text += QByteArray::number(n) + '\n';
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(text);
}

TEST_F(SequenceTest, ProcessesReservingAtOnceNeverShareANumber) {
    // Two numbers outside 1000 to 2200, one on each side, standing for other units.
    reserved(kTable, 5);
    reserved(kTable, 5000000);
    const QString go = db->folder() + QStringLiteral("/go");
    auto output = [&](int i) { return db->folder() + QStringLiteral("/estacao%1.txt").arg(i); };
    // Owning pointers matter here: destroying a QProcess kills a process that is still running, so
    // a failed ASSERT leaves no child waiting for the start mark.
    std::vector<std::unique_ptr<QProcess>> children;
    for (int i = 0; i < kStations - 1; ++i) {
        auto p = std::make_unique<QProcess>();
        // Starts from the parent's environment, so the child keeps the settings it needs to run at
        // all, and adds the three paths.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QUIREL_SEQUENCE_DB"), db->path());
        e.insert(QStringLiteral("QUIREL_SEQUENCE_OUT"), output(i));
        e.insert(QStringLiteral("QUIREL_SEQUENCE_GO"), go);
        p->setProcessEnvironment(e);
        // Error output is joined to standard output, so the failure message below can show
        // everything a child printed.
        p->setProcessChannelMode(QProcess::MergedChannels);
        // The child is this same test program, limited by the filter to the one disabled test that
        // acts as a station.
        p->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"),
             QStringLiteral("--gtest_filter=SequenceStation.DISABLED_TakesNumbersForTheParent")});
        ASSERT_TRUE(p->waitForStarted(10000));
        children.push_back(std::move(p));
    }
    for (int i = 0; i < kStations - 1; ++i)
        for (int wait = 0; !QFile::exists(output(i) + QStringLiteral(".pronto")); ++wait) {
            // At least 1 ms per round, so a child gets no less than 30 seconds to become ready
            // before the test gives up.
            ASSERT_LT(wait, 30000) << "a estação " << i << " não ficou pronta";
            QThread::msleep(1);
        }
    // Creating the file is the signal. It comes only after every child is ready, and the parent
    // starts taking numbers right after it.
    QFile(go).open(QIODevice::WriteOnly);

    std::vector<std::vector<int>> taken{takeNumbers(nullptr)};
    for (int i = 0; i < kStations - 1; ++i) {
        QProcess& p = *children[i];
        // Waiting for the exit ensures that the child has closed its output file before it is
        // read.
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        QFile in(output(i));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
        std::vector<int>& numbers = taken.emplace_back();
        // The text ends with a line break, so the split leaves an empty last piece, which must not
        // turn into the number 0.
        for (const QByteArray& line : in.readAll().split('\n'))
            if (!line.isEmpty()) numbers.push_back(line.toInt());
    }

    // Every number of the range went to exactly one station...
    std::multiset<int> all;
    int interrupted = 0;
    for (const std::vector<int>& numbers : taken) {
        // Also guarantees that the list is not empty before its minimum and maximum are
        // dereferenced.
        ASSERT_EQ(numbers.size(), size_t(kPerStation));
        all.insert(numbers.begin(), numbers.end());
        const auto [low, high] = std::minmax_element(numbers.begin(), numbers.end());
        // A station that ran undisturbed holds 400 consecutive numbers, such as 1000 to 1399, a
        // span of exactly 400. A wider span means another station took numbers in between.
        if (*high - *low + 1 > kPerStation) ++interrupted;
    }
    // Comparing multisets finds a number given twice as well as one left out; plain sets would
    // hide the duplicate.
    std::multiset<int> expected;
    for (int n = kFirst; n < kLast; ++n)
        expected.insert(n);
    EXPECT_EQ(all, expected);
    // ...whether or not the stations took turns (on a loaded machine they may run apart).
    if (interrupted < 2)
        std::printf("as estações quase não disputaram os números (%d)\n", interrupted);
    // The range is full now; the attempt to start it over spares the other units' numbers.
    EXPECT_EQ(errorOf([] { NextSequence(kTable, QString(), kFirst, kLast); }),
              maximumReached(kTable));
    const std::set<qint64> left = reservations(kTable);
    // 1200 numbers of the range plus the two planted outside it. All 1200 are too recent to be
    // freed.
    EXPECT_EQ(left.size(), size_t(kStations * kPerStation + 2));
    EXPECT_TRUE(left.count(5) && left.count(5000000));
}

// ---- Replication ---------------------------------------------------------------------------

namespace {

class ReplicationTest : public SequenceTest {
protected:
    // This database becomes unit 3 of a replication with the given parameters.
    void replicate(const QString& parameters) {
        // One row describes the replication and this unit's part in it, the second publishes it.
        // Both carry the same ReplicacaoID, and the cached information is read again only after
        // both exist.
        ExecuteSQL(
            QStringLiteral(
                "INSERT INTO vwReplicacoes (ReplicacaoID, UnidadeID, Publicacao, Parametros) "
                "VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 3, 12, %1)")
                .arg(QuoteText(parameters)));
        ExecuteSQL(QStringLiteral("INSERT INTO vwPublicacoes (ReplicacaoID, ComputadorID) "
                                  "VALUES ('{6F9619FF-8B86-D011-B42D-00C04FC964FF}', 0)"));
        ReplicationInfo(true);
    }
    // The information is process-wide: later tests must not find this replication.
    void TearDown() override {
        // Removing the publication is enough to make the database count as not replicated. This
        // and the refresh must come before the base class takes the database away.
        ExecuteSQL(QStringLiteral("DELETE FROM vwPublicacoes"));
        ReplicationInfo(true);
        SequenceTest::TearDown();
    }
};

const QString kRangeError =
    QStringLiteral("Desculpe, dados do intervalo de numeração não encontrados.");

} // namespace

TEST_F(ReplicationTest, OutsideReplicationNothingIsRefused) {
    // The fixture has just refreshed the information from a database without publications, so
    // these are the values for no replication.
    const TUnidade_Replicacao& info = ReplicationInfo();
    EXPECT_FALSE(info.Replicada);
    EXPECT_EQ(info.Unidade, 0);
    EXPECT_EQ(info.ReplicacaoGUID, QString());
    EXPECT_NO_THROW(RequireNotReplicated(QStringLiteral("auto numeração")));
    EXPECT_NO_THROW(CheckReplicationRanges());
}

TEST_F(ReplicationTest, AReplicatedDatabaseIsKnownAndRefusesProgramNumbering) {
    replicate(QStringLiteral("SmallInt=1..32767;Int=30000001..39999999"));
    const TUnidade_Replicacao& info = ReplicationInfo();
    EXPECT_TRUE(info.Replicada);
    EXPECT_EQ(info.Unidade, 3);
    EXPECT_EQ(info.Publicacao, 12);
    EXPECT_EQ(info.ReplicacaoGUID, QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    EXPECT_EQ(
        errorOf([] { RequireNotReplicated(QStringLiteral("auto numeração")); }),
        QStringLiteral(
            "Desculpe, a operação \"auto numeração\" é requerida em um banco de dados replicado."));
    EXPECT_NO_THROW(CheckReplicationRanges());
    // The information is kept until a refresh is asked for.
    ExecuteSQL(QStringLiteral("DELETE FROM vwPublicacoes"));
    // The row is gone, but the cached answer still stands; only the call with true reads the
    // database again.
    EXPECT_TRUE(ReplicationInfo().Replicada);
    EXPECT_FALSE(ReplicationInfo(true).Replicada);
}

TEST_F(ReplicationTest, ParametersWithoutBothRangesStopTheConnection) {
    // In turn: nothing at all, SmallInt missing, Int missing, Int without an upper bound, a lower
    // bound of 0, a bound that is no number, and a negative upper bound. Each ends in the same
    // message.
    for (const char* parameters :
         {"", "Int=30000001..39999999", "SmallInt=1..32767", "SmallInt=1..32767;Int=30000001",
          "SmallInt=0..32767;Int=30000001..39999999", "SmallInt=1..32767;Int=x..39999999",
          "SmallInt=1..32767;Int=30000001..-1"}) {
        SCOPED_TRACE(parameters);
        // Both tables are emptied on each pass, because replicate inserts its rows anew with the
        // same ReplicacaoID.
        ExecuteSQL(QStringLiteral("DELETE FROM vwPublicacoes"));
        ExecuteSQL(QStringLiteral("DELETE FROM vwReplicacoes"));
        replicate(QString::fromUtf8(parameters));
        EXPECT_EQ(errorOf([] { CheckReplicationRanges(); }), kRangeError);
    }
}
