/*
 * Renders a sale, one of its orders or a single order line as fixed-width text and appends it to
 * the caller's string. One query returns a row per order line, sorted so that rows of the same
 * sale and order are adjacent; the loop prints a heading whenever either id changes. Totals build
 * up along the way from lines that are not cancelled, and the fee and delivery charge join them
 * only when the whole sale is described. Text is gathered as a list of lines and joined at the
 * end.
 */
#include "ledger/PAFDescricao.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "ledger/PAFCodigos.h"
#include "ledger/PAFComum.h"
#include "platform/Formatos.h"
#include "reference/Referencias.h"

#include <QStringList>
#include <cmath>

namespace {

// Cuts first and pads after, so the result has exactly the given width: at width 3, "ABCDE" gives
// "ABC" and "A" gives "A" plus two blanks.
QString ajusta(const QString& texto, qsizetype largura) {
    return texto.left(largura).leftJustified(largura, QLatin1Char(' '));
}

// Pads but does not cut: a number too long for its column stays complete and makes the line wider.
QString aDireita(const QString& texto, qsizetype largura) {
    return texto.rightJustified(largura, QLatin1Char(' '));
}

bool porPeso(const QString& un) {
    const QString u = un.trimmed().toUpper();
    return u == QLatin1String("KG") || u == QLatin1String("LT") || u == QLatin1String("ML");
}

// Units recognised by porPeso, in any letter case, show three decimals; others show a whole
// number.
QString quantidade(double qde, const QString& un) {
    return FormatFloat(porPeso(un) ? QStringLiteral("0.000") : QStringLiteral("0"), qde);
}

QString total(Currency valor) {
    return FormatFloat(QStringLiteral(",0.00;-,0.00"), valor.toDouble());
}

// Exactly three characters, whatever the length of the stored abbreviation, so the columns after
// it stay aligned.
QString sigla(qint64 setorID) {
    return ajusta(GetPAFInfoSetor(qint16(setorID)).SetorSigla, 3);
}

bool feminino(TFormaDeAtendimento modalidade) {
    return modalidade == atMesa || modalidade == atEncomenda;
}

QString capitalizado(const QString& texto) {
    return texto.isEmpty() ? texto : texto.left(1).toUpper() + texto.mid(1);
}

} // namespace

// Resolves markers of the form ^f~m to one letter, the first for feminine and the second for
// masculine: "d^a~o" becomes "da" or "do".
QString ComGenero(const QString& modelo, bool feminino) {
    QString s;
    for (qsizetype i = 0; i < modelo.size(); ++i) {
        // The length test keeps the reads at i + 2 and i + 3 inside the string; an incomplete
        // marker at the end is copied as plain text.
        if (modelo[i] == QLatin1Char('^') && i + 3 < modelo.size() &&
            modelo[i + 2] == QLatin1Char('~')) {
            s += feminino ? modelo[i + 1] : modelo[i + 3];
            // Together with the loop's own increment this skips the four characters of the marker.
            i += 3;
        } else {
            s += modelo[i];
        }
    }
    return s;
}

void DescricaoDoLancamento(TConnection& connection, QString& descricao, int colunas,
                           qint64 lancamento, qint64 pedidoID, qint64 pedidoProdutoID) {
    // The floor of 40 keeps the widths computed below positive: the narrowest name column, w - 24,
    // still has 16 characters.
    const int w = std::max(colunas, 40);
    const qint64 lancamentoID = LancamentoAberto(connection, lancamento);
    // The inner joins require an order, a line and a product, so a sale without lines yields no
    // rows. The left joins keep lines whose waiter, customer or origin sale is absent.
    QStringList s{
        QStringLiteral("SELECT"),
        QStringLiteral("P.LancamentoID, L.Tipo, L.Status, L.Atendimento, L.Inclusao, L.Emissao,"),
        QStringLiteral("L.ClienteID, Cl.ClienteNome, Cl.Telefones, L.Encargos, P.Natureza,"),
        QStringLiteral("Lo.LancamentoID LancamentoOrigemID, Lo.Tipo LancamentoOrigemTipo,"),
        QStringLiteral("Lo.Atendimento LancamentoOrigemAtendimentoID, L.Frete,"),
        QStringLiteral("P.PedidoID, P.Inclusao PedidoInclusao, P.VendedorComissaoValor,"),
        QStringLiteral("R.SetorID, P.VendedorID, R.PedidoProdutoID, R.Item, R.ProdutoID,"),
        QStringLiteral("D.ProdutoNome, V.PessoaNome VendedorNome, R.Preco, R.QDE, R.Fator,"),
        QStringLiteral("D.UN, R.PrecoTotal, R.Observacoes"), QStringLiteral("FROM"),
        QStringLiteral("vwLancamentos L JOIN"),
        QStringLiteral("vwPedidos P ON L.LancamentoID = P.LancamentoID JOIN"),
        QStringLiteral("vwPedidosProdutos R ON P.PedidoID = R.PedidoID JOIN"),
        QStringLiteral("vwProdutos D ON R.ProdutoID = D.ProdutoID LEFT JOIN"),
        QStringLiteral("vwPessoas V ON P.VendedorID = V.PessoaID LEFT JOIN"),
        QStringLiteral("vwClientes Cl ON L.ClienteID = Cl.ClienteID LEFT JOIN"),
        // The sale an order was transferred from: one row per line, whatever depends on it.
        QStringLiteral("vwLancamentos Lo ON P.LancamentoOrigemID = Lo.LancamentoID"),
        QStringLiteral("WHERE"), QStringLiteral("(L.LancamentoID = %1) AND").arg(lancamentoID)};
    if (pedidoID > 0) s << QStringLiteral("(P.PedidoID = %1) AND").arg(pedidoID);
    if (pedidoProdutoID > 0)
        s << QStringLiteral("(R.PedidoProdutoID = %1) AND").arg(pedidoProdutoID);
    s << QStringLiteral("(R.SubItem = 0)")
      << QStringLiteral("ORDER BY L.Atendimento, P.LancamentoID, P.PedidoID, R.PedidoProdutoID;");
    TOneOffQuery d(connection, Linhas(s));
    // With nothing to describe, the caller's text stays as it was.
    if (d.empty()) return;

    QStringList linhas;
    // True only when neither an order nor a line was singled out. The fee and the delivery charge
    // belong to the whole sale and would distort the total of a part.
    const bool venda = pedidoID <= 0 && pedidoProdutoID <= 0;
    // Zero as the previous id makes the first row open both headings. The comparison with the
    // previous row works only because of the query's ORDER BY.
    qint64 atual = 0;
    qint64 pedidoAtual = 0;
    Currency taxaDeServico;
    Currency frete;
    Currency totalGeral;
    double itens = 0;
    for (d->first(); !d->eof(); d->next()) {
        const TDataSet& r = *d;
        if (r[QStringLiteral("LancamentoID")].asInt64() != atual) {
            atual = r[QStringLiteral("LancamentoID")].asInt64();
            pedidoAtual = 0;
            const int tipo = r[QStringLiteral("Tipo")].asInteger();
            // The sale's Tipo chooses the title: with bit 16 set, the service mode and attendance
            // number; otherwise the sale id.
            QString cabecalho =
                (tipo & 16) != 0 ? capitalizado(DescricaoDaModalidade(ModalidadeDoCodigo(tipo))) +
                                       QLatin1Char(' ') +
                                       FormatFloat(QStringLiteral("#00"),
                                                   r[QStringLiteral("Atendimento")].asInteger())
                                 : QStringLiteral("Lançamento: ") +
                                       FormatFloat(QStringLiteral("00,000"), double(atual));
            const TDateTime emissao = r[QStringLiteral("Emissao")].asDateTime();
            // A zero date means the sale has not been issued, so no date is added.
            if (emissao.value > 0)
                cabecalho +=
                    QLatin1Char(' ') + FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), emissao);
            linhas << ajusta(cabecalho, w);
            const QString cliente = r[QStringLiteral("ClienteID")].asString();
            if (!cliente.isEmpty() && cliente != QLatin1String("0"))
                linhas << ajusta(QStringLiteral("Cliente...: ") + cliente + QLatin1Char(' ') +
                                     r[QStringLiteral("ClienteNome")].asString() +
                                     QLatin1Char(' ') + r[QStringLiteral("Telefones")].asString(),
                                 w);
            // The captions take 22 characters, which makes this line w - 1 wide and leaves the
            // last column to the signs of the rows below.
            linhas << ajusta(QStringLiteral("Produto"), w - 23) +
                          QStringLiteral(" Str Qde     Pr. Total");
            // Added on the change of sale, not per row; the query repeats Frete on each line and
            // would otherwise multiply it.
            frete += r[QStringLiteral("Frete")].asCurrency();
        }
        const bool conta = r[QStringLiteral("Natureza")].asInteger() == -1;
        if (r[QStringLiteral("PedidoID")].asInt64() != pedidoAtual) {
            pedidoAtual = r[QStringLiteral("PedidoID")].asInt64();
            linhas << (FormatFloat(QStringLiteral("00,000"), double(pedidoAtual)) +
                       QLatin1Char(' ') +
                       FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"),
                                      r[QStringLiteral("PedidoInclusao")].asDateTime()) +
                       QLatin1Char(' ') + r[QStringLiteral("VendedorNome")].asString())
                          .left(w);
            // The fee is what the sale is charged: its counting orders' commissions, each
            // truncated to cents, as the commission query counts them.
            if (venda && conta &&
                PAFStatus::Tem(r[QStringLiteral("Status")].asInteger(), PAFStatus::TaxaDeServico)) {
                // Units are ten-thousandths, so integer division by 100 drops what lies below a
                // cent: 123456 (12.3456) becomes 123400. Cutting before adding matters: two
                // commissions of 1.0099 give 2.00, not 2.02. This sits in the change of order, so
                // each commission counts once.
                const std::int64_t u =
                    r[QStringLiteral("VendedorComissaoValor")].asCurrency().units();
                taxaDeServico += Currency::fromUnits(u / 100 * 100);
            }
        }
        const double qde = r[QStringLiteral("QDE")].asFloat();
        const QString un = r[QStringLiteral("UN")].asString();
        const Currency precoTotal = r[QStringLiteral("PrecoTotal")].asCurrency();
        const QString setor = sigla(r[QStringLiteral("SetorID")].asInt64());
        // Shared by the item line and its cancellation so that their columns match. It yields 23
        // characters when the values fit: with the name at w - 24 and a sign at the end, the line
        // is exactly w wide.
        const auto colunasDoValor = [&] {
            return QLatin1Char(' ') + setor + QLatin1Char(' ') + aDireita(quantidade(qde, un), 7) +
                   QLatin1Char(' ') + aDireita(total(precoTotal), 10);
        };
        // Printed with a plus even for a cancelled line; the matching minus line further down
        // offsets it.
        linhas << ajusta(FormatFloat(QStringLiteral("#0000"),
                                     r[QStringLiteral("ProdutoID")].asInt64()) +
                             QLatin1Char(' ') + r[QStringLiteral("ProdutoNome")].asString(),
                         w - 24) +
                      colunasDoValor() + QLatin1Char('+');
        const QString observacoes = r[QStringLiteral("Observacoes")].asString();
        QString resto = observacoes.trimmed();
        // Wraps the remarks in pieces of w - 2 characters, leaving room for the two-character
        // prefix of the first line. At a width of 40, 85 characters without blanks give pieces of
        // 38, 38 and 9. Empty remarks print nothing.
        for (bool primeira = true; !resto.isEmpty(); primeira = false) {
            linhas << (primeira ? QStringLiteral("*>") : QStringLiteral(" ")) + resto.left(w - 2);
            resto = resto.mid(w - 2).trimmed();
        }
        // The origin columns come from a left join, so NULL means the order was not transferred
        // from another sale.
        if (!r[QStringLiteral("LancamentoOrigemID")].isNull()) {
            const int tipoOrigem = r[QStringLiteral("LancamentoOrigemTipo")].asInteger();
            const TFormaDeAtendimento modalidade = ModalidadeDoCodigo(tipoOrigem);
            const int atendimentoOrigem =
                r[QStringLiteral("LancamentoOrigemAtendimentoID")].asInteger();
            linhas << ComGenero(QStringLiteral("Transf. d^a~o "), feminino(modalidade)) +
                          DescricaoDaModalidade(modalidade) + QLatin1Char(' ') +
                          (atendimentoOrigem > 0
                               ? FormatFloat(QStringLiteral("#00"), atendimentoOrigem)
                               : FormatFloat(QStringLiteral("00,000"),
                                             r[QStringLiteral("LancamentoOrigemID")].asInt64()));
        }
        // A line counts only if its order has Natureza -1 and its own Fator is not zero; failing
        // either, it is shown as cancelled and the continue keeps it out of the totals.
        const bool viva = conta && r[QStringLiteral("Fator")].asFloat() != 0;
        if (!viva) {
            linhas << ajusta(QStringLiteral("*** Cancelado"), w - 24) + colunasDoValor() +
                          QLatin1Char('-');
            continue;
        }
        totalGeral += precoTotal;
        // Kilogram quantities are divided by 1000 and rounded up, so 1500 adds 2 and 300 adds 1;
        // quantities in other units, LT and ML included, are added as they are.
        itens += un.trimmed().toUpper() == QLatin1String("KG") ? std::ceil(qde / 1000) : qde;
    }
    // At the currency decimals, half away from zero.
    std::int64_t passo = 1;
    // Builds the rounding step in units: 100 for two currency decimals, 10000 for none.
    for (int i = DefaultFormatSettings().currencyDecimals; i < 4; ++i)
        passo *= 10;
    const std::int64_t u = taxaDeServico.units();
    // Adding half a step away from zero before the truncating division gives the rounding. With no
    // decimals, 12.50 is 125000 units: plus 5000 is 130000, which stays 13.00, while 12.40 falls
    // to 12.00. With two decimals the sum of whole cents is unchanged.
    taxaDeServico = Currency::fromUnits((u >= 0 ? u + passo / 2 : u - passo / 2) / passo * passo);
    if (taxaDeServico > Currency()) {
        linhas << ajusta(Nomenclature(QStringLiteral("Taxa de Serviço")) + QLatin1Char(':'),
                         w - 11) +
                      aDireita(total(taxaDeServico), 10) + QLatin1Char('+');
        totalGeral += taxaDeServico;
    }
    // Frete is gathered in any case, so this test is what keeps it out of the text and total of a
    // single order or line.
    if (venda && frete > Currency()) {
        linhas << ajusta(QStringLiteral("Taxa de Entrega:"), w - 11) + aDireita(total(frete), 10) +
                      QLatin1Char('+');
        totalGeral += frete;
    }
    // The widths again add up to w: w - 20 for the label, 7 for the item count, 10 for the total,
    // two blanks and the equals sign.
    linhas << ajusta(QStringLiteral("Total Geral:"), w - 20) + QLatin1Char(' ') +
                  aDireita(FormatFloat(QStringLiteral("#0"), itens), 7) + QLatin1Char(' ') +
                  aDireita(total(totalGeral), 10) + QLatin1Char('=');
    for (const QString& linha : linhas) {
        // Breaks go between lines only: none at the start of an empty text, no second one after
        // text that already ends in a break, and none after the last line.
        if (!descricao.isEmpty() && !descricao.endsWith(QLatin1Char('\n')))
            descricao += QLatin1Char('\n');
        descricao += linha;
    }
}
