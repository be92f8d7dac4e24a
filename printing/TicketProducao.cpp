/*
 * Turns a production ticket into printer bytes: ComporTicket has TComposicao write a header, a
 * block for each entry and a closing into the printer's document, then collects the bytes for
 * later delivery. The line width is asked of the printer as lines are laid out, so Expand has to
 * come before the lines it applies to. The order's data in the header and the title comes from the
 * ticket's first entry, so both need a ticket with entries.
 */
#include "printing/TicketProducao.h"

#include "platform/Clock.h"
#include "platform/Formatos.h"
#include "printing/TextPrinter.h"
#include "reference/Referencias.h"

namespace {

const QString ParaViagem = QStringLiteral("Pedido para viagem");
const QString Rodape = QStringLiteral("=== Quirel ");
constexpr qint16 Sem = 8; // item status: leave the product out of the dish

// left at the left margin and right ending at the right margin.
QString aligned(const QString& left, const QString& right, int width) {
    // With 6 characters on the right of a 48-column line, the left part is filled to 42. A longer
    // left part stays whole and the line runs past the width.
    return FilledText(left, int(width - right.size()), QLatin1Char(' ')) + right;
}

QString quantidade(double qde, const QString& un) {
    const QString unit = un.trimmed().toUpper();
    // Measured units get three decimals, with a negative amount in parentheses and zero as a dash;
    // other units get at most two, so 1.5 keeps one.
    const bool measured =
        unit == QLatin1String("KG") || unit == QLatin1String("LT") || unit == QLatin1String("ML");
    return FormatFloat(
        measured ? QStringLiteral(",0.000;(,0.000);-") : QStringLiteral(",0.##;-,0.##"), qde);
}

// Composes one ticket; the printer's document is open while it runs.
class TComposicao {
public:
    // Keeps references to the printer, the ticket and its first entry, so the ticket must have
    // entries and stay unchanged while this object lives.
    TComposicao(TTextPrinter& printer, const TTicketProducao& ticket)
        : p(printer), t(ticket), primeira(ticket.Entradas.front()) {}

    void cabecalho(bool reimpressao) {
        p.Expand(esDouble);
        if (primeira.Natureza != 0)
            p.NewLine(QString(p.ColumnsScaled(), QLatin1Char('-')));
        else
            p.NewLine(CentredText(QStringLiteral("> PEDIDO CANCELADO <"), p.ColumnsScaled(),
                              QLatin1Char('*')));
        if (reimpressao)
            p.NewLine(
                CentredText(QStringLiteral(" REIMPRESSÃO "), p.ColumnsScaled(), QLatin1Char('*')));
        p.NewLine(aligned(
            DescricaoDoAtendimento(primeira.Tipo, primeira.Atendimento, primeira.LancamentoID)
                .toUpper(),
            FormatFloat(QStringLiteral("00,000"), double(primeira.PedidoID)), p.ColumnsScaled()));
        p.Expand(esNone);
        p.NewLine(aligned(GetPAFInfoPessoa(primeira.VendedorID).PessoaNome,
                          QLatin1Char(' ') +
                              FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), Clock::Now()),
                          p.ColumnsScaled()));
        const QString cliente = primeira.ClienteID.trimmed();
        if (!cliente.isEmpty() && cliente != QLatin1String("0")) {
            const TPAFInfoPessoa c = GetPAFInfoCliente(cliente);
            p.NewLine(aligned(QStringLiteral("CL: ") + c.PessoaNome,
                              c.Telefones.isEmpty() ? QString() : QLatin1Char(' ') + c.Telefones,
                              p.ColumnsScaled()));
        }
        if (!primeira.Protocolo.isEmpty()) p.NewLine(QStringLiteral("PR: ") + primeira.Protocolo);
        if (primeira.PacoteID > 0)
            p.NewLine(GetPAFInfoPacote(qint16(primeira.PacoteID)).PacoteNome);
    }

    void entrada(const TProProduto& e) {
        p.SingleSep();
        const TPAFInfoProduto produto = GetPAFInfoProduto(e.ProdutoID);
        const bool sem = (e.Status2 & Sem) != 0;
        const int indent = sem ? 4 : 0;
        QString primeiraLinha = sem ? QStringLiteral("*> SEM ") : QString();
        // Replaces the "*> SEM " prefix but leaves the indent, so a cancelled left-out product
        // still prints four columns in.
        if (e.Natureza * e.Fator == 0) primeiraLinha = QStringLiteral("*CANCELADO >> ");
        primeiraLinha +=
            FormatFloat(QStringLiteral("#000"), double(e.ProdutoID)) + QStringLiteral(" - ") +
            (produto.ProdutoApelido.isEmpty() ? produto.ProdutoNome : produto.ProdutoApelido);
        const QString segundaLinha = QStringLiteral("  ") + quantidade(e.QDE, produto.UN) +
                                     QLatin1Char(' ') + produto.UN.toUpper();
        p.Expand(esDouble);
        emPedacos(primeiraLinha, indent);
        emPedacos(segundaLinha, indent);
        if (!e.Observacoes.isEmpty() && indent < p.ColumnsScaled())
            emPedacos(QStringLiteral("Obs: ") + e.Observacoes, indent);
        // Order 12345, item 7 gives 12345007: the item takes the last three digits, up to 999. An
        // item with an origin item gets no barcode.
        if (e.ItemOrigem == 0) p.CodigoDeBarras(e.PedidoID * 1000 + e.Item);
        p.Expand(esNone);
        p.SingleSep();
        // A voided order puts the banner under every entry; a cancelled item gets it only when it
        // is not a left-out product, which has just the prefix.
        if (e.Natureza == 0 || (e.Fator == 0 && indent == 0)) {
            p.Expand(esDouble);
            p.Bold(true);
            p.NewLine(CentredText(QStringLiteral(" CANCELADO "), p.ColumnsScaled(), QLatin1Char('*')));
        }
        // Resets both modes whether or not the banner was printed, so that the next entry and the
        // closing start plain.
        p.Expand(esNone);
        p.Bold(false);
    }

    void fim() {
        const QString memo = t.Memorando.trimmed();
        const qsizetype viagem = memo.indexOf(ParaViagem);
        if (viagem >= 0) {
            // The phrase has 18 characters; 19 also takes the character after it, if the memo has
            // one.
            p.NewLine(FilledText(QStringLiteral("**************** ") + memo.mid(viagem, 19) +
                                 QLatin1Char(' '),
                             p.ColumnsScaled(), QLatin1Char('*')));
            p.NewLine(QString(p.ColumnsScaled(), QLatin1Char('-')));
        }
        for (const QString& recusado : t.Recusados)
            emPedacos(recusado, 0);
        if (t.Ultimo) {
            const qint32 pacote = t.Entradas.back().PacoteID;
            p.NewLine(pacote > 0 ? GetPAFInfoPacote(qint16(pacote)).PacoteNome : QString());
        }
        p.NewLine(FilledText(Rodape, p.ColumnsScaled(), QLatin1Char('=')));
    }

private:
    // The text in pieces of the line width, each after the indent.
    void emPedacos(const QString& text, int indent) {
        const QString margem(indent, QLatin1Char(' '));
        const int room = p.ColumnsScaled() - indent;
        // A step of zero or less would never bring the loop below to the end of the text.
        if (room <= 0) {
            p.NewLine(margem + text);
            return;
        }
        // The i == 0 test gives an empty text its one line. In 24 columns with an indent of 4, 45
        // characters print as 20, 20 and 5.
        for (qsizetype i = 0; i == 0 || i < text.size(); i += room)
            p.NewLine(margem + text.mid(i, room));
    }

    TTextPrinter& p;
    const TTicketProducao& t;
    const TProProduto& primeira;
};

} // namespace

QString DescricaoDoAtendimento(qint16 tipo, qint32 atendimento, qint64 lancamentoID) {
    const QString venda = FormatFloat(QStringLiteral("00,000"), double(lancamentoID));
    return SiglaDaModalidade(ModalidadeDoCodigo(tipo)).toUpper() + QStringLiteral(": ") +
           (atendimento > 0 ? FormatFloat(QStringLiteral("#00"), atendimento) +
                                  QStringLiteral(" (") + venda + QLatin1Char(')')
                            : venda);
}

QString LinhaDeItemRecusado(const QString& produto, const QString& motivo) {
    return QStringLiteral("Item recusado: %1 (%2)").arg(produto, motivo);
}

QString TituloDoTicket(const TTicketProducao& ticket) {
    const TProProduto& e = ticket.Entradas.front();
    return QStringLiteral("Produção: ") +
           DescricaoDoAtendimento(e.Tipo, e.Atendimento, e.LancamentoID) +
           QStringLiteral(" Pedido: ") + FormatFloat(QStringLiteral("00,000"), double(e.PedidoID)) +
           QStringLiteral(" Setor: ") + GetPAFInfoSetor(e.SetorID).SetorNome +
           QStringLiteral(" Impressora: ") + ticket.ImpressoraNome;
}

// No other document may be open on the printer, because the ticket would be appended to it.
QByteArray ComporTicket(TTextPrinter& printer, const TTicketProducao& ticket, bool reimpressao) {
    if (ticket.Entradas.empty()) return QByteArray();
    try {
        TComposicao composicao(printer, ticket);
        composicao.cabecalho(reimpressao);
        for (const TProProduto& e : ticket.Entradas)
            composicao.entrada(e);
        composicao.fim();
    } catch (...) {
        // Drops the half-written document; otherwise the next write would continue it or the
        // printer's destructor would deliver it.
        printer.CancelPrinted();
        throw;
    }
    return printer.FinishDocument(true);
}
