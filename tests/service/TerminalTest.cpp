// The handheld simulator writes rows as the gateway does and refuses what a waiter could not
// have typed, before writing anything.
#include "Lib/Db/Funcoes.h"
#include "tests/support/SessionFixture.h"

#include <QProcess>

namespace {

// Runs the real quirel-terminal binary as a child process against the fixture's ini file, then
// reads Remoto_Pedidos through a connection of the test's own, so only what the tool has stored
// counts.
class TerminalTest : public SessionFixture {
protected:
    struct Run {
        int code = -1;
        QString out, err;
    };
    Run terminal(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(QUIREL_BINARY_DIR "/quirel-terminal"),
                QStringList{QStringLiteral("--ini"), iniPath()} + args);
        // EXPECT rather than ASSERT, since ASSERT returns without a value and this method must
        // return a Run. After a time-out the fields are still filled from whatever the process
        // gave.
        EXPECT_TRUE(p.waitForFinished(20000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    qint64 rows() {
        auto c = openDatabase();
        SetSessionConnection(c.get());
        const qint64 n =
            LookupValue(QStringLiteral("SELECT COUNT(*) FROM Remoto_Pedidos")).toLongLong();
        // Runs while the connection is still open and set as the session's: c closes when the
        // method returns, and the session must not keep pointing to it.
        FinalizeQueryLayer();
        SetSessionConnection(nullptr);
        return n;
    }
};

} // namespace

TEST_F(TerminalTest, RefusesWhatIsNotAnItemAndWritesNothing) {
    const struct {
        const char* item;
        const char* message;
    } cases[] = {
        {"100:abc", "a quantidade \"abc\" de \"100:abc\" não é um número acima de zero."},
        {"100:-1", "a quantidade \"-1\" de \"100:-1\" não é um número acima de zero."},
        {"100:0", "a quantidade \"0\" de \"100:0\" não é um número acima de zero."},
        {"abc", "\"abc\" não é PRODUTO[:QDE[:OBSERVAÇÕES]]"},
        {"0:1", "\"0:1\" não é PRODUTO[:QDE[:OBSERVAÇÕES]]"},
    };
    // "0:1" fails as a malformed item, not as a bad quantity: product zero is refused before its
    // valid quantity matters.
    for (const auto& c : cases) {
        // A good item before the bad one: nothing of the order is written.
        const Run r =
            terminal({QStringLiteral("pedido"), QStringLiteral("--atendimento"),
                      QStringLiteral("3"), QStringLiteral("120:1"), QString::fromUtf8(c.item)});
        EXPECT_EQ(r.code, 1) << c.item;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    // One count covers all five runs, which share the database: a single stored "120:1" would make
    // it nonzero.
    EXPECT_EQ(rows(), 0);
}

TEST_F(TerminalTest, WritesAnOrderAndCountsItsItems) {
    // The comma belongs to the quantity and the second colon starts the notes, so this is one
    // item, not two.
    Run r = terminal({QStringLiteral("pedido"), QStringLiteral("--atendimento"),
                      QStringLiteral("3"), QStringLiteral("120:1,5:sem sal")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(),
              QStringLiteral("Gravado em Remoto_Pedidos: 1 item do atendimento 3."));
    r = terminal({QStringLiteral("pedido"), QStringLiteral("--atendimento"), QStringLiteral("3"),
                  QStringLiteral("120"), QStringLiteral("200:2")});
    EXPECT_EQ(r.out.trimmed(),
              QStringLiteral("Gravado em Remoto_Pedidos: 2 itens do atendimento 3."));
    // Rows add up across runs: one from the first order and two from the second, where "120"
    // leaves out its optional quantity.
    EXPECT_EQ(rows(), 3);
}

TEST_F(TerminalTest, WritesInvalidQuantitiesAsTypedOnlyWhenAskedTo) {
    const Run r = terminal({QStringLiteral("pedido"), QStringLiteral("--atendimento"),
                            QStringLiteral("3"), QStringLiteral("--aceitar-invalidos"),
                            QStringLiteral("120:-1"), QStringLiteral("120:abc")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    auto c = openDatabase();
    SetSessionConnection(c.get());
    // The inner ORDER BY rowid gives the values in the order typed. The column stores "-1" as a
    // real, read back as -1.0, while "abc" cannot be converted and stays text. EXPECT lets the
    // cleanup below run even on a mismatch.
    EXPECT_EQ(LookupValue(QStringLiteral("SELECT GROUP_CONCAT(Qde, '|') FROM (SELECT Qde FROM "
                                         "Remoto_Pedidos ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("-1.0|abc"));
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
}
