// The bill-check queue: requests, recorded checks, cancelling and unlocking, and two
// stations asking for the same bills at once.
#include "Lib/Db/Dialect.h"
#include "Lib/Db/Funcoes.h"
#include "tests/ledger/LedgerFixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>

namespace {

// Stamped on each sale that mesa creates, so a later write that sets Edicao to GETDATE() gives
// itself away. intocada compares against the same text, so the two uses must stay in step.
const char* const kEdicao = "2026-03-14 12:00:00.000";

// The helpers read the tables with plain SQL and not through the object under test, so a test sees
// what was stored. A bill check touches two rows: the mark (bit 32 of Status) and the edit time
// are in vwLancamentos, the lock is in vwLancamentosVendas. A test therefore needs status and
// intocada for the first and bloqueado for the second.
class ConferenciaTest : public LedgerTest {
public:
    // An open table sale whose rows were last changed at kEdicao.
    qint64 mesa(qint32 atendimento, qint16 status = 64, quint8 tipo = 17) {
        // Type 17 lies in the range 16 to 64 that AtendimentoSQL searches, so such a sale can be
        // found by its table's number. Tests pass 180 to get a sale without a sales row.
        TPAFInfoLancamento info = venda(tipo, atendimento);
        info.Status = status;
        const qint64 id = insere(info);
        // Has to follow the insert, because the row and its id do not exist before, and it
        // replaces whatever edit time insere stored.
        ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Edicao = '%1' WHERE LancamentoID = %2")
                       .arg(QLatin1String(kEdicao))
                       .arg(id));
        return id;
    }
    // A sale counts as open while Emissao is NULL. Edicao is left alone here on purpose: a sale
    // closed this way still passes intocada until the code under test writes to it.
    static void fecha(qint64 id) {
        ExecuteSQL(QStringLiteral("UPDATE vwLancamentos SET Emissao = '2026-03-14 23:00:00.000' "
                                  "WHERE LancamentoID = %1")
                       .arg(id));
    }
    static int status(qint64 id) {
        return scalar(QStringLiteral("SELECT Status FROM vwLancamentos WHERE LancamentoID = %1")
                          .arg(id))
            .toInt();
    }
    static bool bloqueado(qint64 id) {
        return scalar(QStringLiteral(
                          "SELECT Bloqueado FROM vwLancamentosVendas WHERE LancamentoID = %1")
                          .arg(id))
                   .toInt() != 0;
    }
    // False for a changed edit time and also for a missing row. It says nothing about the sales
    // row, whose lock has to be checked with bloqueado.
    static bool intocada(qint64 id) {
        return count(QStringLiteral("vwLancamentos"),
                     QStringLiteral("(LancamentoID = %1) AND (Edicao = '%2')")
                         .arg(id)
                         .arg(QLatin1String(kEdicao))) == 1;
    }
    // Counts the rows whatever their status, person or computer, so a duplicate from another
    // station shows up too.
    static qint64 fila(qint64 id) {
        return count(QStringLiteral("Conferencias"), QStringLiteral("LancamentoID = %1").arg(id));
    }
};

} // namespace

// ---- Requests -------------------------------------------------------------------------------

TEST_F(ConferenciaTest, ARequestIsQueuedOnlyForAnOpenUncheckedSaleWithASalesRow) {
    // The cases run one after another in the same database and their sales stay there. Each
    // therefore uses its own table number, 1 to 7, or a request by table would meet the sales of
    // an earlier case.
    struct Case {
        const char* nome;
        std::function<qint64(ConferenciaTest&)> prepara; // the sale the request names
        // ConferenciaNaFila takes either a sale's id or a table's number in the same argument; a
        // value other than 0 here is the table's number.
        qint64 pedido;                                   // 0: the sale's id
        bool enfileira;
    };
    // "já conferida" starts at 64 | 32 = 96, so the condition (Status & 32) = 0 in the marking
    // statement finds no row and nothing is queued.
    const Case cases[] = {
        {"aberta", [](ConferenciaTest& t) { return t.mesa(1); }, 0, true},
        {"por atendimento", [](ConferenciaTest& t) { return t.mesa(2); }, 2, true},
        {"já conferida", [](ConferenciaTest& t) { return t.mesa(3, 64 | 32); }, 0, false},
        {"encerrada",
         [](ConferenciaTest& t) {
             const qint64 id = t.mesa(4);
             // Status stays 64, so the closing date is the one thing that sets this case apart
             // from "aberta".
             fecha(id);
             return id;
         },
         0, false},
        {"sem linha de venda", [](ConferenciaTest& t) { return t.mesa(5, 64, 180); }, 0, false},
        {"linha de venda apagada",
         [](ConferenciaTest& t) {
             const qint64 id = t.mesa(6);
             // The marking statement looks at vwLancamentos alone and would match this sale; it is
             // the lock that finds no row. The case shows that the mark does not survive when the
             // lock cannot be set.
             ExecuteSQL(
                 QStringLiteral("DELETE FROM vwLancamentosVendas WHERE LancamentoID = %1").arg(id));
             return id;
         },
         0, false},
        {"duas abertas no atendimento",
         [](ConferenciaTest& t) {
             // Table 7 now names two open sales, so the request is ambiguous. Only the second id
             // is returned and checked one by one; the total of marked sales after the loop covers
             // the first.
             t.mesa(7);
             return t.mesa(7);
         },
         7, false},
    };
    for (const Case& c : cases) {
        const qint64 id = c.prepara(*this);
        const int antes = status(id);
        // Counted over the whole queue, since earlier cases have left rows there and a refused
        // request could have queued a row for some other sale.
        const qint64 naFila = count(QStringLiteral("Conferencias"));
        lancamento->ConferenciaNaFila(c.pedido ? c.pedido : id, 2, 9);
        // The request opened its own transaction if it needed one, and must have ended it whether
        // it queued the bill or refused it.
        EXPECT_FALSE(connection().inTransaction()) << c.nome;
        if (c.enfileira) {
            // From 64 this is 96: the mark is added and the fee bit stays.
            EXPECT_EQ(status(id), antes | 32) << c.nome;
            EXPECT_TRUE(bloqueado(id)) << c.nome;
            EXPECT_EQ(
                count(QStringLiteral("Conferencias"),
                      QStringLiteral("(LancamentoID = %1) AND (PessoaID = 2) AND "
                                     "(ComputadorID = 9) AND (Status = 0) AND (Texto IS NULL)")
                          .arg(id)),
                1)
                << c.nome;
            EXPECT_FALSE(intocada(id)) << c.nome;
        } else {
            // Never the mark without the queue row: a later request would be ignored.
            EXPECT_EQ(status(id), antes) << c.nome;
            EXPECT_TRUE(intocada(id)) << c.nome;
            EXPECT_EQ(count(QStringLiteral("Conferencias")), naFila) << c.nome;
        }
    }
    // The three are "aberta", "por atendimento" and "já conferida", which was marked from the
    // start. A fourth would mean that a refused case marked a sale, such as the first of the two
    // at table 7.
    EXPECT_EQ(count(QStringLiteral("vwLancamentos"), QStringLiteral("Status & 32")), 3);
}

TEST_F(ConferenciaTest, ASecondRequestChangesNothing) {
    const qint64 id = mesa(1);
    lancamento->ConferenciaNaFila(id, 2, 9);
    // Read after the first request, which does change Edicao; the comparison below then shows that
    // the later ones did not touch the sale again.
    const QVariant edicao =
        scalar(QStringLiteral("SELECT Edicao FROM vwLancamentos WHERE LancamentoID = %1").arg(id));
    // The repeats come from person 1 and the first request from person 2, so a row added or
    // overwritten by a repeat can be told from the original. One repeat names the sale by id, the
    // other by its table.
    lancamento->ConferenciaNaFila(id, 1, 9);
    lancamento->ConferenciaNaFila(1, 1, 9);
    EXPECT_EQ(fila(id), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT Edicao FROM vwLancamentos WHERE LancamentoID = %1").arg(id)),
        edicao);
    EXPECT_EQ(count(QStringLiteral("Conferencias"), QStringLiteral("PessoaID = 1")), 0);
}

TEST_F(ConferenciaTest, WithoutAComputerTheRequestHasNone) {
    const qint64 id = mesa(1);
    // Computer 0 means none and is stored as NULL, not as 0.
    lancamento->ConferenciaNaFila(id, 2, 0);
    EXPECT_EQ(count(QStringLiteral("Conferencias"),
                    QStringLiteral("(LancamentoID = %1) AND (ComputadorID IS NULL)").arg(id)),
              1);
    // This overload queues a text instead of a sale: LancamentoID stays NULL, and no sale is
    // looked up or marked.
    lancamento->ConferenciaNaFila(QStringLiteral("Mesa 1: 2 cafés por conta da casa"), 0);
    // An empty text becomes NULL. Computer 4 appears in no other row of this test, so the last
    // count finds just this one.
    lancamento->ConferenciaNaFila(QString(), 4);
    EXPECT_EQ(count(QStringLiteral("Conferencias"),
                    QStringLiteral("(LancamentoID IS NULL) AND (ComputadorID IS NULL) AND "
                                   "(Texto = 'Mesa 1: 2 cafés por conta da casa')")),
              1);
    EXPECT_EQ(count(QStringLiteral("Conferencias"),
                    QStringLiteral("(ComputadorID = 4) AND (Texto IS NULL)")),
              1);
}

TEST_F(ConferenciaTest, ARequestJoinsTheCallersTransaction) {
    const qint64 id = mesa(1);
    connection().beginTrans();
    // With a transaction already open, the request must neither commit nor roll back; its three
    // writes stand or fall with the caller's.
    lancamento->ConferenciaNaFila(id, 2, 9);
    // An assertion that stops the test, because the rollback below would prove nothing if the
    // request had already committed.
    ASSERT_TRUE(connection().inTransaction());
    connection().rollbackTrans();
    // Queue row, mark and lock are checked apart, as they are in three tables and each could have
    // escaped the rollback.
    EXPECT_EQ(fila(id), 0);
    EXPECT_EQ(status(id), 64);
    EXPECT_FALSE(bloqueado(id));
}

// ---- Recording a bill check -----------------------------------------------------------------

TEST_F(ConferenciaTest, TheValuesOfABillCheckAreRecordedOnTheSale) {
    struct Case {
        bool porAtendimento;
        // The meaning depends on how the sale is named. By id, 0 removes the fee, 1 charges it and
        // other values leave Status alone. By table, -1 removes it, 1 charges it and 0 leaves
        // Status alone.
        qint16 taxa;
        // Removing the fee gives (64 | 96) ^ 64 = 32 and charging it gives 64 | 96 = 96; both also
        // set the mark. A fee left alone keeps 64, without the mark.
        int status; // from 64 (the fee charged)
        const char* abatimento;
        double percentual;
        // Happens for a sale named by its table; by id a zero discount is written as 0.
        bool nulos; // a zero discount is written as NULL
    };
    const Case cases[] = {
        {false, 0, 32, "0", 0, false},  {false, 1, 96, "2.5", 5, false},
        {false, -1, 64, "0", 0, false}, {false, 2, 64, "0", 0, false},
        {true, 0, 64, "0", 0, true},    {true, -1, 32, "2.5", 5, false},
        {true, 1, 96, "0", 0, true},
    };
    qint32 atendimento = 0;
    for (const Case& c : cases) {
        // A new table for each case leaves exactly one open sale under that number, which the
        // cases by table need.
        const qint64 id = mesa(++atendimento);
        // The percentage goes before the amount here, the reverse of their order in Case. The last
        // four are seller, men, women and children; 3, 2 and 1 differ so that swapped columns
        // would be noticed.
        lancamento->GravaConferencia(c.porAtendimento ? atendimento : id, c.taxa, c.percentual,
                                     money(c.abatimento), 1, 3, 2, 1);
        const QString caso = QStringLiteral("%1 taxa %2").arg(c.porAtendimento).arg(c.taxa);
        EXPECT_EQ(status(id), c.status) << caso.toStdString();
        EXPECT_EQ(count(QStringLiteral("vwLancamentos"),
                        QStringLiteral("(LancamentoID = %1) AND %2")
                            .arg(id)
                            .arg(c.nulos ? QStringLiteral("(Abatimento IS NULL) AND "
                                                          "(AbatimentoPercentual IS NULL)")
                                         : QStringLiteral("(Abatimento = %1) AND "
                                                          "(AbatimentoPercentual = %2)")
                                               .arg(QLatin1String(c.abatimento))
                                               .arg(c.percentual))),
                  1)
            << caso.toStdString();
        // The lock is expected in every case, even where the fee is left alone and Status does not
        // get the mark.
        EXPECT_EQ(count(QStringLiteral("vwLancamentosVendas"),
                        QStringLiteral("(LancamentoID = %1) AND (Bloqueado = 1) AND "
                                       "(VendedorID = 1) AND (Homens = 3) AND (Mulheres = 2) AND "
                                       "(Criancas = 1)")
                            .arg(id)),
                  1)
            << caso.toStdString();
    }
}

TEST_F(ConferenciaTest, RecordingValuesOnNoSingleOpenSaleWritesNothing) {
    const qint64 fechada = mesa(1);
    fecha(fechada);
    // Open, but without a sales row: the discount could be written and the people could not, so
    // the check below shows that no half of the work remains.
    const qint64 semVenda = mesa(2, 64, 180);
    const qint64 a = mesa(3);
    const qint64 b = mesa(3);
    const QString conflito = QStringLiteral("Desculpe, no momento é impossível gravar");
    // A closed sale, one without a sales row, a table with two open sales and a table with none.
    // Unlike a request for the queue, which is quietly ignored, recording values has to raise an
    // error.
    for (const qint64 numero : {fechada, semVenda, qint64(3), qint64(4)}) {
        EXPECT_TRUE(errorOf([&] {
                        lancamento->GravaConferencia(numero, 1, 10, money("5"), 1, 2, 0, 0);
                    }).startsWith(conflito))
            << numero;
        // The error must not leave behind the transaction that the call opened for itself.
        EXPECT_FALSE(connection().inTransaction());
    }
    for (const qint64 id : {fechada, semVenda, a, b}) {
        EXPECT_TRUE(intocada(id)) << id;
        EXPECT_EQ(status(id), 64) << id;
    }
}

TEST_F(ConferenciaTest, EveryPrintingIsRecorded) {
    const qint64 id = mesa(1);
    // The two documents share the ECF but differ in CER and COO, so the numbers read back tell
    // which printing they came from.
    ExecuteSQL(QStringLiteral("INSERT INTO vwDocumentosFiscais (DocumentoFiscalID, ECF, CER, COO) "
                              "VALUES (70, 1, 11, 111), (71, 1, 12, 222)"));
    // Starting at -1 makes the sum -3 if GetConferencia leaves them as they were; a sale without a
    // printing must set them to 0.
    qint32 ecf = -1, cer = -1, coo = -1;
    EXPECT_FALSE(lancamento->GetConferencia(id, ecf, cer, coo));
    EXPECT_EQ(ecf + cer + coo, 0);
    EXPECT_FALSE(lancamento->GetConferenciaImpressa(id));

    // The overload for a printing: sale, fiscal document and person, the last as text. It marks
    // and locks the sale as a request does, but adds its row to vwLancamentosConferencias and not
    // to the queue.
    lancamento->GravaConferencia(id, 70, QStringLiteral("2"));
    EXPECT_EQ(status(id), 64 | 32);
    EXPECT_TRUE(bloqueado(id));
    EXPECT_TRUE(lancamento->GetConferenciaImpressa(id));
    lancamento->GravaConferencia(1, 71, QString()); // a reprint, by the table's number
    // Document 0 and an empty person are both stored as NULL.
    lancamento->GravaConferencia(id, 0, QString());
    // The sale is already marked after the first printing, yet the reprints must be recorded too.
    // That is why marking also exists without the condition on bit 32.
    EXPECT_EQ(count(QStringLiteral("vwLancamentosConferencias"),
                    QStringLiteral("(LancamentoID = %1) AND (ConexaoID = %2) AND (Status = 0)")
                        .arg(id)
                        .arg(Conexao)),
              3);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosConferencias"),
                    QStringLiteral("(DocumentoFiscalID = 70) AND (PessoaID = 2)")),
              1);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosConferencias"),
                    QStringLiteral("(DocumentoFiscalID IS NULL) AND (PessoaID IS NULL)")),
              1);
    // The newest printing has no document, and the join with vwDocumentosFiscais drops it. The
    // newest one left is document 71, hence CER 12 and COO 222.
    ASSERT_TRUE(lancamento->GetConferencia(id, ecf, cer, coo));
    EXPECT_EQ(ecf, 1);
    EXPECT_EQ(cer, 12);
    EXPECT_EQ(coo, 222);
    EXPECT_FALSE(lancamento->GetConferenciaImpressa(id + 1));

    // A sale without a sales row is neither marked nor recorded.
    const qint64 semVenda = mesa(2, 64, 180);
    EXPECT_TRUE(errorOf([&] {
                    lancamento->GravaConferencia(semVenda, 70, QString());
                }).startsWith(QStringLiteral("Desculpe, no momento é impossível gravar")));
    EXPECT_EQ(status(semVenda), 64);
    EXPECT_EQ(count(QStringLiteral("vwLancamentosConferencias"),
                    QStringLiteral("LancamentoID = %1").arg(semVenda)),
              0);
}

// ---- Cancelling and unlocking ---------------------------------------------------------------

TEST_F(ConferenciaTest, CancellingClearsTheMarkButNotTheLock) {
    const qint64 id = mesa(1);
    lancamento->ConferenciaNaFila(id, 2, 9);
    // Cancelling does not open a transaction of its own, unlike ConferenciaNaFila; without one it
    // is refused before anything is written, so the mark is still there.
    EXPECT_EQ(errorOf([&] { lancamento->CancelaConferencia(id); }),
              QStringLiteral("Desculpe, transação requerida."));
    EXPECT_EQ(status(id), 64 | 32);
    connection().beginTrans();
    lancamento->CancelaConferencia(id);
    lancamento->CancelaConferencia(id); // clearing a clear mark still finds the sale
    connection().commitTrans();
    // Both calls end at 64: (96 | 32) ^ 32 = 64 the first time and (64 | 32) ^ 32 = 64 the second.
    EXPECT_EQ(status(id), 64);
    // Cancelling writes only to the sale; the lock is taken off by Desbloquear.
    EXPECT_TRUE(bloqueado(id));

    fecha(id);
    // A closed sale no longer meets Emissao IS NULL, so no row is updated and that is an error.
    // The transaction is the test's, which has to end it.
    connection().beginTrans();
    EXPECT_TRUE(errorOf([&] {
                    lancamento->CancelaConferencia(id);
                }).startsWith(QStringLiteral("Desculpe, no momento é impossível gravar")));
    connection().rollbackTrans();
}

TEST_F(ConferenciaTest, UnlockingReopensTheSaleForOrders) {
    const qint64 porId = mesa(1);
    const qint64 porMesa = mesa(2);
    const qint64 a = mesa(3);
    const qint64 b = mesa(3);
    // Named by id, even the two sales that share table 3 can be recorded. All four end at 96 and
    // locked.
    for (const qint64 id : {porId, porMesa, a, b})
        lancamento->GravaConferencia(id, 1, 0, Currency(), 1, 2, 0, 0);
    lancamento->Desbloquear(porId);
    lancamento->Desbloquear(2);
    lancamento->Desbloquear(3); // two open sales: nothing
    lancamento->Desbloquear(4); // none: nothing
    for (const qint64 id : {porId, porMesa}) {
        // The mark is gone and the fee bit remains: 96 becomes 64.
        EXPECT_EQ(status(id), 64) << id;
        EXPECT_FALSE(bloqueado(id)) << id;
    }
    for (const qint64 id : {a, b}) {
        EXPECT_EQ(status(id), 96) << id;
        EXPECT_TRUE(bloqueado(id)) << id;
    }
    fecha(porId);
    // An id that names a closed sale is an error, while a table's number without a single open
    // sale does nothing.
    EXPECT_TRUE(errorOf([&] {
                    lancamento->Desbloquear(porId);
                }).startsWith(QStringLiteral("Desculpe, no momento é impossível gravar")));
    EXPECT_FALSE(connection().inTransaction());
    // Unlocked, the table asks for its bill again and gets it.
    lancamento->ConferenciaNaFila(2, 2, 9);
    // GravaConferencia above queued nothing, so this row comes from the request just made. Had the
    // mark survived unlocking, the request would have been ignored.
    EXPECT_EQ(fila(porMesa), 1);
}

// ---- Two stations at once -------------------------------------------------------------------

namespace {

// The number of bills both stations ask for, and so the number of queue rows expected in the end,
// although twice as many requests are made.
constexpr int kMesas = 40;

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

// Shared by both processes. The seller tells the stations apart, 1 for the parent and 2 for the
// child.
void pedeConferencias(TPAFLancamento& lancamento, const QStringList& ids, qint64 vendedor) {
    for (const QString& id : ids) {
        lancamento.ConferenciaNaFila(id.toLongLong(), vendedor, 9);
        // A short pause between requests gives the other process a chance to get its own in
        // between.
        QThread::usleep(50);
    }
}

} // namespace

// Runs only as a child of the test below.
TEST(ConferenciaEstacao, DISABLED_PedeAsConferenciasDoPai) {
    const QString path = env("QUIREL_CONFERENCIA_DB");
    // The DISABLED_ prefix keeps the test out of a normal run. If someone runs the disabled tests
    // by hand, the variable is unset and there is no database to open.
    if (path.isEmpty()) GTEST_SKIP() << "só como processo filho";
    // A second process with its own connection to the same file, so the stations can meet only in
    // the database and share no memory.
    TConnection connection(QStringLiteral("cnEstacao"));
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + path);
    connection.open();
    SetSessionConnection(&connection);
    {
        // The inner block destroys this object before the query layer is finalized and the
        // connection goes out of scope.
        TPAFLancamento lancamento(connection);
        // The empty file tells the parent that the connection is open and the object built.
        // Start-up time is thus kept out of the race.
        QFile(path + QStringLiteral(".pronto")).open(QIODevice::WriteOnly);
        while (!QFile::exists(env("QUIREL_CONFERENCIA_GO")))
            QThread::usleep(100);
        // From the last table to the first: the stations meet halfway, and each also asks
        // for bills the other has already queued.
        QStringList ids = env("QUIREL_CONFERENCIA_IDS").split(QLatin1Char(','));
        std::reverse(ids.begin(), ids.end());
        pedeConferencias(lancamento, ids, 2);
    }
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
}

TEST_F(ConferenciaTest, TwoStationsAskingAtOnceQueueEachBillOnce) {
    QStringList ids;
    // All sales are created before the child starts, so both stations work on the same fixed list.
    for (int i = 1; i <= kMesas; ++i)
        ids << QString::number(mesa(i));
    const QString go = db->folder() + QStringLiteral("/go");
    QProcess child;
    // Starts from a copy of the parent's environment, so the child keeps settings such as library
    // paths and only gains the three variables.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QUIREL_CONFERENCIA_DB"), db->path());
    e.insert(QStringLiteral("QUIREL_CONFERENCIA_GO"), go);
    e.insert(QStringLiteral("QUIREL_CONFERENCIA_IDS"), ids.join(QLatin1Char(',')));
    child.setProcessEnvironment(e);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test program, narrowed to the one disabled test. Without the first
    // option, Google Test would leave that test out even though the filter names it.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_also_run_disabled_tests"),
         QStringLiteral("--gtest_filter=ConferenciaEstacao.DISABLED_PedeAsConferenciasDoPai")});
    ASSERT_TRUE(child.waitForStarted(10000));
    // Polls once a millisecond, so it gives up after 30 seconds or a little more instead of
    // hanging when the child fails to start up.
    for (int wait = 0; !QFile::exists(db->path() + QStringLiteral(".pronto")); ++wait) {
        ASSERT_LT(wait, 30000) << "a outra estação não ficou pronta";
        QThread::msleep(1);
    }
    // Releases the child, and the parent begins its own requests right after, from the first table
    // to the last.
    QFile(go).open(QIODevice::WriteOnly);
    pedeConferencias(*lancamento, ids, 1);
    // The tables may be counted only once the child is done, as it could still be queueing bills.
    ASSERT_TRUE(child.waitForFinished(120000));
    // On failure the message carries the child's output, with its errors included because the
    // channels are merged.
    ASSERT_EQ(child.exitCode(), 0) << child.readAll().toStdString();

    EXPECT_EQ(count(QStringLiteral("Conferencias")), kMesas);
    for (const QString& id : ids) {
        // Checked for each sale, because the total would also be right with one bill queued twice
        // and another missing.
        EXPECT_EQ(fila(id.toLongLong()), 1) << id.toStdString();
        EXPECT_EQ(status(id.toLongLong()), 64 | 32) << id.toStdString();
        EXPECT_TRUE(bloqueado(id.toLongLong())) << id.toStdString();
    }
}

// ---- Statement texts ------------------------------------------------------------------------

TEST(ConferenciaSQL, TheServerTextsAreTheLinesOfTheBatches) {
    // With true the statement marks only a sale not yet marked. The row count then tells whether
    // this request was the one that set the mark, which is how a repeated request is recognized.
    EXPECT_EQ(TPAFConferencia::MarcaSQL(10042, true),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\nStatus = Status | 32\n"
                             "WHERE\n(LancamentoID = 10042) AND\n(Emissao IS NULL) AND\n"
                             "((Status & 32) = 0);"));
    // With false an already marked sale still matches, as a reprint needs; a closed one does not.
    EXPECT_EQ(TPAFConferencia::MarcaSQL(10042, false),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\nStatus = Status | 32\n"
                             "WHERE\n(LancamentoID = 10042) AND\n(Emissao IS NULL);"));
    // There is no test for an open sale here, since Emissao belongs to vwLancamentos; it has to
    // come from the statement on that table.
    EXPECT_EQ(TPAFConferencia::BloqueiaSQL(dlSqlServer, 10042, true),
              QStringLiteral("UPDATE vwLancamentosVendas SET\nEdicao = GETDATE(),\nBloqueado = 1\n"
                             "WHERE\n(LancamentoID = 10042);"));
    EXPECT_EQ(TPAFConferencia::BloqueiaSQL(dlSqlServer, 10042, false),
              QStringLiteral("UPDATE vwLancamentosVendas SET\nEdicao = GETDATE(),\nBloqueado = 0\n"
                             "WHERE\n(LancamentoID = 10042);"));
    // Setting the bit first makes the exclusive or clear it in either state; a bare ^ 32 would set
    // the mark on a sale that had none.
    EXPECT_EQ(TPAFConferencia::DesmarcaSQL(dlSqlServer, 10042),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\n"
                             "Status = (Status | 32) ^ 32\nWHERE\n(LancamentoID = 10042) AND\n"
                             "(Emissao IS NULL);"));
    // Fee 0 by id: both bits are set and 64 is then flipped off, which leaves the mark. fromUnits
    // counts ten-thousandths, so 25000 units are written as $2.5.
    EXPECT_EQ(
        TPAFConferencia::ValoresSQL(dlSqlServer, 10042, false, 0, 12.5, Currency::fromUnits(25000)),
        QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\n"
                       "Status = (Status | 96) ^ 64,\nAbatimento = $2.5,\n"
                       "AbatimentoPercentual = 12.5\nWHERE\n(LancamentoID = 10042) AND\n"
                       "(Emissao IS NULL);"));
    EXPECT_EQ(
        TPAFConferencia::ValoresSQL(dlSqlServer, 10042, false, 1, 0, Currency()),
        QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\nStatus = Status | 96,\n"
                       "Abatimento = $0,\nAbatimentoPercentual = 0\nWHERE\n"
                       "(LancamentoID = 10042) AND\n(Emissao IS NULL);"));
    // The same fee 0, but with the flag for a sale named by its table: the Status line is left out
    // and the zero discount becomes NULL.
    EXPECT_EQ(TPAFConferencia::ValoresSQL(dlSqlServer, 10042, true, 0, 0, Currency()),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\nAbatimento = NULL,\n"
                             "AbatimentoPercentual = NULL\nWHERE\n(LancamentoID = 10042) AND\n"
                             "(Emissao IS NULL);"));
    EXPECT_EQ(TPAFConferencia::PessoasSQL(dlSqlServer, 10042, 2, 1, 2, 0),
              QStringLiteral("UPDATE vwLancamentosVendas SET\nEdicao = GETDATE(),\nBloqueado = 1,\n"
                             "VendedorID = 2,\nHomens = 1,\nMulheres = 2,\nCriancas = 0\nWHERE\n"
                             "(LancamentoID = 10042);"));
    // No TOP 1 here: two open sales at a table give two rows, so the ambiguity can be seen instead
    // of one being picked. Type 17 falls within the range and 180 outside it.
    EXPECT_EQ(TPAFConferencia::AtendimentoSQL(1, 7),
              QStringLiteral("SELECT LancamentoID\nFROM vwLancamentos L\nWHERE\n"
                             "(L.Emissao IS NULL) AND\n(L.UnidadeID = 1) AND\n"
                             "(L.Atendimento = 7) AND\n(L.Tipo BETWEEN 16 AND 64);"));
    // The inner join passes over printings without a document, and the descending id puts the
    // latest of the others first.
    EXPECT_EQ(
        TPAFConferencia::ContadoresSQL(10042),
        QStringLiteral("SELECT TOP 1 D.ECF, D.CER, D.COO\nFROM\nvwLancamentosConferencias C JOIN\n"
                       "vwDocumentosFiscais D ON C.DocumentoFiscalID = D.DocumentoFiscalID\n"
                       "WHERE\n(C.LancamentoID = 10042)\nORDER BY LancamentoConferenciaID DESC;"));
    EXPECT_EQ(TPAFConferencia::FilaSQL(10042, 2, 0),
              QStringLiteral("INSERT INTO Conferencias\n"
                             "(Inclusao, Edicao, Status, LancamentoID, PessoaID, ComputadorID)\n"
                             "VALUES\n(GETDATE(), GETDATE(), 0, 10042, 2, NULL);"));
    // The apostrophe is doubled, or it would end the SQL string in the middle of the text.
    EXPECT_EQ(
        TPAFConferencia::FilaSQL(QStringLiteral("d'água"), 3),
        QStringLiteral("INSERT INTO Conferencias\n(Inclusao, Edicao, Status, ComputadorID, Texto)\n"
                       "VALUES\n(GETDATE(), GETDATE(), 0, 3, 'd''água');"));
    // Document 0 is written as NULL, while the person, being text, is written in quotes.
    EXPECT_EQ(TPAFConferencia::RegistroSQL(55, 10042, 0, QStringLiteral("7")),
              QStringLiteral("INSERT INTO vwLancamentosConferencias\n(Inclusao, Edicao, Status, "
                             "ConexaoID, LancamentoID, DocumentoFiscalID, PessoaID)\nVALUES\n"
                             "(GETDATE(), GETDATE(), 0, 55, 10042, NULL, '7');"));
}

TEST(ConferenciaSQL, SqliteWritesTheExclusiveOrItHasNot) {
    // SQLite has no ^ operator, so a ^ b is written as (a | b) - (a & b). With Status 64, a is 96
    // and b is 32: 96 - 32 = 64. SQL Server gets the same result with ^.
    EXPECT_EQ(TPAFConferencia::DesmarcaSQL(dlSqlite, 10042),
              QStringLiteral("UPDATE vwLancamentos SET\nEdicao = GETDATE(),\n"
                             "Status = (((Status | 32) | 32) - ((Status | 32) & 32))\nWHERE\n"
                             "(LancamentoID = 10042) AND\n(Emissao IS NULL);"));
}
