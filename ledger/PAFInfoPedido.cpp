/*
 * Turns dataset rows into the order records: each reader copies the row its dataset stands on,
 * column by column and by name, and returns the record by value. The caller moves the cursor and
 * makes sure there is a row, as neither reader checks it. The two conversions at the end carry
 * commission percents between double and currency; LePedido uses one of them for both of its
 * commissions.
 */
#include "ledger/PAFInfoPedido.h"

#include "Lib/Db/DataSet.h"

#include <cmath>

// Tipo and LancamentoID of the line keep their defaults here, because no column feeds them.
// Integer columns are narrowed to the width of the field, so a new small field has to be wide
// enough for what its column holds.
TPAFInfoPedidoProduto LePedidoProduto(const TDataSet& row) {
    TPAFInfoPedidoProduto p;
    p.PedidoProdutoID = row[QStringLiteral("PedidoProdutoID")].asInt64();
    p.Inclusao = row[QStringLiteral("Inclusao")].asDateTime();
    p.Edicao = row[QStringLiteral("Edicao")].asDateTime();
    p.Status = qint16(row[QStringLiteral("Status")].asInteger());
    p.PedidoID = row[QStringLiteral("PedidoID")].asInt64();
    p.Item = qint16(row[QStringLiteral("Item")].asInteger());
    p.SubItem = quint8(row[QStringLiteral("SubItem")].asInteger());
    p.ProdutoID = row[QStringLiteral("ProdutoID")].asInt64();
    p.QDE = row[QStringLiteral("QDE")].asFloat();
    p.Fator = row[QStringLiteral("Fator")].asFloat();
    p.SetorID = qint16(row[QStringLiteral("SetorID")].asInteger());
    p.Preco = row[QStringLiteral("Preco")].asCurrency();
    p.Desconto = row[QStringLiteral("Desconto")].asCurrency();
    p.PrecoTotal = row[QStringLiteral("PrecoTotal")].asCurrency();
    p.Taxa = qint16(row[QStringLiteral("Taxa")].asInteger());
    p.ECFItem = qint16(row[QStringLiteral("ECFItem")].asInteger());
    p.Tributacao2 = row[QStringLiteral("Tributacao2")].asString();
    p.ICMS = row[QStringLiteral("ICMS")].asFloat();
    p.ISS = row[QStringLiteral("ISS")].asFloat();
    p.CSTA = row[QStringLiteral("CSTA")].asInteger();
    p.CSTB = row[QStringLiteral("CSTB")].asInteger();
    // The text is trimmed and has to be a whole number: " 5102 " gives 5102, while an empty text
    // or "51A" fails the conversion and gives 0.
    bool numero = false;
    const int cfop = row[QStringLiteral("CFOP")].asString().trimmed().toInt(&numero);
    p.CFOP = numero ? cfop : 0;
    p.CSOSN = row[QStringLiteral("CSOSN")].asInteger();
    p.CSTPIS = row[QStringLiteral("CSTPIS")].asInteger();
    p.CSTCOFINS = row[QStringLiteral("CSTCOFINS")].asInteger();
    p.Bonificacao = row[QStringLiteral("Bonificacao")].asCurrency();
    p.BonificacaoConclusao = row[QStringLiteral("BonificacaoConclusao")].asDateTime();
    p.Observacoes = row[QStringLiteral("Observacoes")].asString();
    p.ProdutoOrigemID = row[QStringLiteral("ProdutoOrigemID")].asInt64();
    return p;
}

// The order's own lines are not read; APAFInfoPedidoProduto comes back empty and the caller fills
// it, as GetPAFInfoLancamento does with one query per order.
TPAFInfoPedido LePedido(const TDataSet& row, bool comOrigem) {
    TPAFInfoPedido p;
    p.PedidoID = row[QStringLiteral("PedidoID")].asInt64();
    p.Inclusao = row[QStringLiteral("Inclusao")].asDateTime();
    p.Edicao = row[QStringLiteral("Edicao")].asDateTime();
    p.Status = qint16(row[QStringLiteral("Status")].asInteger());
    p.ConexaoID = row[QStringLiteral("ConexaoID")].asInt64();
    p.LancamentoID = row[QStringLiteral("LancamentoID")].asInt64();
    // The column is looked up by name only on request, so a dataset without it can still be read
    // with comOrigem false; the field then stays 0.
    if (comOrigem) p.LancamentoOrigemID = row[QStringLiteral("LancamentoOrigemID")].asInt64();
    p.Natureza = qint16(row[QStringLiteral("Natureza")].asInteger());
    p.UnidadeID = qint16(row[QStringLiteral("UnidadeID")].asInteger());
    p.AmbienteID = quint8(row[QStringLiteral("AmbienteID")].asInteger());
    p.SetorID = qint16(row[QStringLiteral("SetorID")].asInteger());
    p.Requisicao = row[QStringLiteral("Requisicao")].asDateTime();
    p.Entrega = row[QStringLiteral("Entrega")].asDateTime();
    p.VendedorID = row[QStringLiteral("VendedorID")].asInt64();
    p.VendedorComissao = PercentualDeMoeda(row[QStringLiteral("VendedorComissao")].asCurrency());
    p.VendedorComissaoValor = row[QStringLiteral("VendedorComissaoValor")].asCurrency();
    p.CorretorID = row[QStringLiteral("CorretorID")].asInt64();
    p.CorretorComissao = PercentualDeMoeda(row[QStringLiteral("CorretorComissao")].asCurrency());
    return p;
}

Currency PercentualEmMoeda(double percentual) {
    return Currency::fromUnits(std::llround(percentual * Currency::Scale));
}

// The units become a double before the division, so the fraction survives: 2.5 times Scale units
// come back as 2.5.
double PercentualDeMoeda(Currency percentual) {
    return double(percentual.units()) / Currency::Scale;
}
