// The bytes of production tickets, case by case: every folder of tests/service/tickets is a
// case that holds its input and the exact bytes each printer must receive.
//
//   impressoras.txt  "<ImpressoraID> <options>" per line: that printer is a socket on loopback
//                    with those options; a printer not listed has no configuration
//   preparo.sql      (optional) statements run first, one per line
//   pedidos.txt      "<Atendimento> <Produto> <Qde> [observações]" per line: the inbox rows of
//                    one import cycle (Tipo 1, waiter 1)
//   esperado/        "<ImpressoraID>-<n>.prn": the n-th ticket that printer receives, byte for
//                    byte; a printer without a file receives nothing
//
// Lines starting with "#" are comments. With QUIREL_TICKETS_UPDATE=1 the test writes what the
// printers received into esperado/ instead of comparing (read the change before keeping it).
#include "tests/service/TicketFixture.h"

#include "printing/TextPrinter.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <filesystem>
#include <map>

namespace {

const QString kCasesFolder = QStringLiteral(QUIREL_SOURCE_DIR "/tests/service/tickets");

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kCasesFolder.toStdString()))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The lines of a case's file that are not comments or blank.
QStringList lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) out << line;
    }
    return out;
}

} // namespace

class TicketCaseTest : public TicketTest, public ::testing::WithParamInterface<std::string> {
protected:
    QString folder() const {
        return kCasesFolder + QLatin1Char('/') + QString::fromStdString(GetParam());
    }
};

TEST_P(TicketCaseTest, EachPrinterReceivesExactlyTheExpectedTickets) {
    const QString dir = folder();
    sql(QStringLiteral("UPDATE vwImpressoras SET Configuracao = NULL"));
    std::map<qint16, std::unique_ptr<RawPrinterListener>> printers;
    for (const QString& line : lines(dir + QStringLiteral("/impressoras.txt"))) {
        const qint16 id = qint16(line.section(QLatin1Char(' '), 0, 0).toInt());
        auto& printer = printers[id];
        printer = std::make_unique<RawPrinterListener>();
        configura(id, socket(printer->port(), line.section(QLatin1Char(' '), 1)));
    }
    ASSERT_FALSE(printers.empty()) << "impressoras.txt sem impressoras";
    ForgetReferenceCaches();
    for (const QString& statement : lines(dir + QStringLiteral("/preparo.sql")))
        sql(statement);
    const QStringList rows = lines(dir + QStringLiteral("/pedidos.txt"));
    ASSERT_FALSE(rows.isEmpty()) << "pedidos.txt sem pedidos";
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char(' '));
        ASSERT_GE(f.size(), 3) << row.toStdString();
        const QString notes = row.section(QLatin1Char(' '), 3);
        pedido(f[0].toLongLong(), f[1].toLongLong(), f[2].toDouble(),
               notes.isEmpty() ? QVariant() : QVariant(notes));
    }
    ciclo();

    const QDir expected(dir + QStringLiteral("/esperado"));
    const bool update = qEnvironmentVariableIntValue("QUIREL_TICKETS_UPDATE") == 1;
    for (const auto& [id, printer] : printers) {
        QStringList files = expected.entryList({QStringLiteral("%1-*.prn").arg(id)}, QDir::Files);
        std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
            return a.section(QLatin1Char('-'), 1).toInt() < b.section(QLatin1Char('-'), 1).toInt();
        });
        const QList<QByteArray> received = recebidos(*printer, files.size());
        if (update) {
            QDir().mkpath(expected.path());
            for (const QString& f : files)
                QFile::remove(expected.filePath(f));
            for (qsizetype n = 0; n < received.size(); ++n) {
                QFile out(expected.filePath(QStringLiteral("%1-%2.prn").arg(id).arg(n + 1)));
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(received[n]);
            }
            continue;
        }
        ASSERT_EQ(received.size(), files.size()) << "impressora " << id;
        for (qsizetype n = 0; n < files.size(); ++n)
            EXPECT_EQ(received[n].toStdString(), readAll(expected.filePath(files[n])).toStdString())
                << "impressora " << id << ", " << files[n].toStdString();
    }
    EXPECT_TRUE(impresso(ultimoPedido()));
    EXPECT_TRUE(ImpressoesPendentes().empty());
    if (update) return;

    // The tickets were printed from the orders as the import wrote them; read back from the
    // database (as a restart resends them) they are the same, byte for byte.
    std::map<qint16, QList<QByteArray>> relidos;
    TStatement orders(Session(),
                      QStringLiteral("SELECT PedidoID FROM vwPedidos ORDER BY PedidoID"));
    orders.execute();
    for (orders.result().first(); !orders.result().eof(); orders.result().next()) {
        const qint64 pedidoID = orders.result().field(0).asInt64();
        QStringList recusados;
        TStatement aside(Session(), QStringLiteral("SELECT Descricao, Motivo FROM "
                                                   "vwLinhasRecusadas WHERE PedidoID = :P ORDER "
                                                   "BY LinhaRecusadaID"));
        aside.execute({pedidoID});
        for (aside.result().first(); !aside.result().eof(); aside.result().next())
            recusados << LinhaDeItemRecusado(aside.result().field(0).asString(),
                                             aside.result().field(1).asString());
        for (TTicketProducao& ticket : TicketsDoPedido(Session(), pedidoID)) {
            ticket.Recusados = recusados;
            QString erro;
            TTextPrinter* printer =
                ImpressoraDoTicket(ticket.Configuracao, ticket.ImpressoraNome, erro);
            ASSERT_NE(printer, nullptr) << erro.toStdString();
            const QByteArray documento = ComporTicket(*printer, ticket, false);
            for (int copia = 0; copia < printer->Copias(); ++copia)
                relidos[ticket.ImpressoraID] << documento;
        }
    }
    for (const auto& [id, printer] : printers)
        EXPECT_EQ(printer->documents(), relidos[id]) << "impressora " << id;
}

INSTANTIATE_TEST_SUITE_P(Tickets, TicketCaseTest, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
