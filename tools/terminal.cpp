// quirel-terminal: writes rows into Remoto_Pedidos as the handheld terminals' gateway
// does, on the database named by a System.ini.
//
//   quirel-terminal --ini <System.ini> pedido --atendimento N [--vendedor N] [--tipo N]
//                   [--homens N] [--mulheres N] [--criancas N] [--aceitar-invalidos]
//                   PRODUTO[:QDE[:OBSERVAÇÕES]]...
//   quirel-terminal --ini <System.ini> conferencia --atendimento N [--vendedor N]
//   quirel-terminal --ini <System.ini> fluxo [--pedidos N] [--intervalo-ms N] [--semente N]
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <cmath>
#include <cstdio>

namespace {

// The defaults also serve as the single item of a bill request: product 0, quantity 1, no remarks.
struct Item {
    qint64 produto = 0;
    double qde = 1;
    QString qdeTexto; // a quantity that is not a number, written as typed
    QString observacoes;
};

// Becomes one row per item, with the other fields repeated in each row. An order without items
// writes nothing, which is why a request of tipo 9 also carries one default item.
struct Order {
    qint64 atendimento = 0;
    qint64 vendedor = 0;
    int tipo = 1;
    int homens = 0, mulheres = 0, criancas = 0;
    std::vector<Item> itens;
};

// "1 item", "3 itens".
QString itens(qsizetype n) {
    return n == 1 ? QStringLiteral("1 item") : QStringLiteral("%1 itens").arg(n);
}

// An item as typed: PRODUTO[:QDE[:OBSERVAÇÕES]]. The quantity must be a number above zero
// unless invalid ones are asked for (they are then written as typed, for the service to
// refuse).
Item parseItem(const QString& spec, bool acceptInvalid) {
    // "12:1,5:sem sal:bem passado" gives product 12, quantity 1.5 and the remarks "sem sal:bem
    // passado".
    const QStringList parts = spec.split(QLatin1Char(':'));
    Item i;
    bool ok = false;
    i.produto = parts.value(0).toLongLong(&ok);
    if (!ok || i.produto <= 0)
        throw EError(QStringLiteral("Desculpe, \"%1\" não é PRODUTO[:QDE[:OBSERVAÇÕES]] (o "
                                    "produto é um número inteiro acima de zero).")
                         .arg(spec));
    if (parts.size() > 1) {
        const QString typed = parts[1].trimmed();
        // The comma is replaced in a copy, so that typed stays as written for the error message
        // and for qdeTexto. "1,5" and "1.5" both read as 1.5.
        i.qde = QString(typed).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // Only text that does not read as a number is kept as text. With invalid ones accepted,
        // "abc" goes to qdeTexto, while "-2" is a number and stays in qde.
        if (!ok && acceptInvalid) i.qdeTexto = typed;
        // Written as !(qde > 0) so that NaN is refused as well, since each comparison with it is
        // false; "inf" reads as a number and needs the test of its own.
        if (!acceptInvalid && (!ok || !(i.qde > 0) || !std::isfinite(i.qde)))
            throw EError(QStringLiteral("Desculpe, a quantidade \"%1\" de \"%2\" não é um número "
                                        "acima de zero.")
                             .arg(typed, spec));
    }
    // The remarks may contain colons themselves, so all parts after the second are joined again.
    if (parts.size() > 2) i.observacoes = parts.mid(2).join(QLatin1Char(':'));
    return i;
}

// Returns the exit code of wrong usage, 2, so that callers can return it directly; failures of the
// run end with 1.
int usage() {
    std::fputs(
        "Uso:\n"
        "  quirel-terminal --ini <System.ini> pedido --atendimento N [--vendedor N] [--tipo N]\n"
        "                  [--homens N] [--mulheres N] [--criancas N] [--aceitar-invalidos]\n"
        "                  PRODUTO[:QDE[:OBSERVAÇÕES]]...\n"
        "      QDE é um número acima de zero (vírgula ou ponto decimal); --aceitar-invalidos\n"
        "      grava quantidades zero, negativas ou ilegíveis como escritas, para testar a\n"
        "      recusa do serviço.\n"
        "  quirel-terminal --ini <System.ini> conferencia --atendimento N [--vendedor N]\n"
        "  quirel-terminal --ini <System.ini> fluxo [--pedidos N] [--intervalo-ms N] [--semente "
        "N]\n",
        stderr);
    return 2;
}

// The value list in write follows the order of these placeholders; change both together.
const QString kInsert = QStringLiteral("INSERT INTO Remoto_Pedidos (Atendimento, Tipo, Produto, "
                                       "Qde, Vendedor, Observacoes, QdeHomens, QdeMulheres, "
                                       "QdeCriancas) VALUES (:Atendimento, :Tipo, :Produto, :Qde, "
                                       ":Vendedor, :Observacoes, :QdeHomens, :QdeMulheres, "
                                       ":QdeCriancas)");

// The rows of one order arrive together, as the gateway stores them.
void write(TConnection& c, const Order& o) {
    // ExecuteWithParams is not handed the connection, so c must be the one main made the session
    // connection; otherwise the transaction would not enclose the inserts.
    c.beginTrans();
    try {
        for (const Item& i : o.itens)
            ExecuteWithParams(
                kInsert,
                QVariantList{o.atendimento, o.tipo, i.produto,
                             i.qdeTexto.isEmpty() ? QVariant(i.qde) : QVariant(i.qdeTexto),
                             o.vendedor,
                             i.observacoes.isEmpty() ? QVariant() : QVariant(i.observacoes),
                             o.homens, o.mulheres, o.criancas});
        c.commitTrans();
    } catch (...) {
        // Whatever was thrown, no part of the order remains, and the error goes on to main, which
        // reports it.
        c.rollbackTrans();
        throw;
    }
}

// Collects the first field of each row as an integer; a statement without rows gives an empty
// list, which the callers test before they draw from it.
QList<qint64> column(const QString& statement) {
    QList<qint64> values;
    TDataSet* d = OpenQuery(statement);
    for (d->first(); !d->eof(); d->next())
        values << d->field(0).asInt64();
    // The values are already copied, and d is not used after it is given back.
    ReleaseCachedQuery(d->tag);
    return values;
}

// Writes count random orders, with a pause after each. The same seed on the same data gives the
// same orders: the three lists are sorted for that, and adding or moving a call of random changes
// everything drawn after it.
void stream(TConnection& c, int count, int intervalMs, quint32 seed) {
    QRandomGenerator random(seed);
    const QList<qint64> tables =
        column(QStringLiteral("SELECT Atendimento FROM vwAtendimentos WHERE (Ativo = 1) AND "
                              "(ModalidadeID = 17) ORDER BY Atendimento"));
    const QList<qint64> products =
        column(QStringLiteral("SELECT ProdutoID FROM vwProdutos WHERE (Venda = 1) AND "
                              "(Ativo = 1) AND (Tipo2 <> 'S') ORDER BY ProdutoID"));
    const QList<qint64> waiters =
        column(QStringLiteral("SELECT PessoaID FROM vwPessoas WHERE Garcon = 1 ORDER BY PessoaID"));
    // Both lists are needed, as bounded cannot draw from an empty one. Waiters may be missing; the
    // orders then carry vendedor 0.
    if (tables.isEmpty() || products.isEmpty())
        throw EError(QStringLiteral("Desculpe, não há mesas ou produtos ativos."));
    for (int n = 0; n < count; ++n) {
        Order o;
        o.atendimento = tables[int(random.bounded(tables.size()))];
        o.vendedor = waiters.isEmpty() ? 0 : waiters[int(random.bounded(waiters.size()))];
        // bounded(3) gives 0 to 2. Children are not drawn and stay at 0.
        o.homens = int(random.bounded(3));
        o.mulheres = int(random.bounded(3));
        // One to four lines, each of quantity 1 to 3. The same product may come up more than once
        // in an order.
        const int lines = 1 + int(random.bounded(4));
        for (int i = 0; i < lines; ++i)
            o.itens.push_back({products[int(random.bounded(products.size()))],
                               double(1 + random.bounded(3)), QString(), QString()});
        // About one order in ten has a remark, on its first item, which exists because lines is at
        // least 1.
        if (random.bounded(10) == 0) o.itens.front().observacoes = QStringLiteral("sem cebola");
        write(c, o);
        std::printf("pedido %d: atendimento %lld, %s\n", n + 1, o.atendimento,
                    qPrintable(itens(lines)));
        // Shows each order as it is written even when the output goes to a pipe or a file, where
        // it would otherwise be held back in the buffer.
        std::fflush(stdout);
        // About one order in eight is followed by a bill request for the same table and waiter, in
        // a transaction of its own after the order is committed.
        if (random.bounded(8) == 0) {
            Order check;
            check.atendimento = o.atendimento;
            check.vendedor = o.vendedor;
            check.tipo = 9;
            check.itens.push_back({});
            write(c, check);
        }
        if (intervalMs > 0) QThread::msleep(ulong(intervalMs));
    }
}

} // namespace

// Reads the arguments, opens the database of the System.ini and makes it the session connection,
// then runs the command: pedido and conferencia build one Order for write, fluxo lets stream build
// many.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString iniPath;
    QString command;
    QMap<QString, QString> options;
    QStringList items;
    bool acceptInvalid = false;
    // An option takes the argument after it as its value, whatever that is, so "--pedidos 5" is
    // consumed as a pair. The first word left over is the command and the later ones are items;
    // options may stand before, between or after them, and a repeated option keeps its last value.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--aceitar-invalidos"))
            acceptInvalid = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            return usage();
        else if (a.startsWith(QLatin1String("--")) && i + 1 < args.size())
            options[a.mid(2)] = args[++i];
        else if (command.isEmpty())
            command = a;
        else
            items << a;
    }
    iniPath = options.value(QStringLiteral("ini"));
    if (iniPath.isEmpty() || command.isEmpty()) return usage();
    IniFile ini(QFileInfo(iniPath).absoluteFilePath());
    if (!ini.load()) {
        std::fprintf(stderr, "Desculpe, o arquivo %s não foi encontrado.\n", qPrintable(iniPath));
        return 1;
    }
    TConnection connection(QStringLiteral("cnTerminal"));
    // The folder of System.ini becomes the connection's default folder, before it is opened,
    // instead of the directory the tool was started from.
    connection.setDefaultFolder(QFileInfo(ini.path()).absolutePath());
    try {
        connection.setConnectionString(
            ini.readString(QStringLiteral("ADOConnection"), QStringLiteral("ConnectionString")));
        connection.open();
        SetSessionConnection(&connection);
        // An option that is absent or empty gives the fallback; text that is not a whole number,
        // such as "--tipo x", throws and ends the run with 1.
        const auto number = [&](const char* name, qint64 fallback) {
            const QString v = options.value(QLatin1String(name));
            bool ok = v.isEmpty();
            const qint64 n = v.isEmpty() ? fallback : v.toLongLong(&ok);
            if (!ok)
                throw EError(
                    QStringLiteral("Desculpe, --%1 deve ser um número.").arg(QLatin1String(name)));
            return n;
        };
        if (command == QLatin1String("pedido") || command == QLatin1String("conferencia")) {
            Order o;
            o.atendimento = number("atendimento", 0);
            o.vendedor = number("vendedor", 0);
            if (command == QLatin1String("conferencia")) {
                o.tipo = 9;
                o.itens.push_back({});
            } else {
                o.tipo = int(number("tipo", 1));
                o.homens = int(number("homens", 0));
                o.mulheres = int(number("mulheres", 0));
                o.criancas = int(number("criancas", 0));
                // All items are parsed before write is called, so one bad item stops the order
                // before any row is stored.
                for (const QString& spec : items)
                    o.itens.push_back(parseItem(spec, acceptInvalid));
                if (o.itens.empty()) return usage();
            }
            write(connection, o);
            if (command == QLatin1String("conferencia"))
                std::printf("Conferência pedida para o atendimento %lld.\n", o.atendimento);
            else
                std::printf("Gravado em Remoto_Pedidos: %s do atendimento %lld.\n",
                            qPrintable(itens(qsizetype(o.itens.size()))), o.atendimento);
        } else if (command == QLatin1String("fluxo")) {
            // Without options: 20 orders, half a second apart, from a random seed. Give --semente
            // to repeat a run.
            stream(connection, int(number("pedidos", 20)), int(number("intervalo-ms", 500)),
                   quint32(number("semente", QRandomGenerator::global()->generate())));
        } else {
            return usage();
        }
    } catch (const EError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The query layer is finalized while the connection is still open, and the session lets go of
    // it before it is destroyed at the end of main.
    FinalizeQueryLayer();
    SetSessionConnection(nullptr);
    return 0;
}
