#include "service/RegrasDeItens.h"

#include "platform/Formatos.h"

#include <cmath>

namespace {
// A quantity as a whole number of millionths: terminals send doubles such as 0.1 or 1.5,
// which read as the decimals they were typed with.
constexpr __int128 kQuantityScale = 1000000;
__int128 quantityUnits(double qde) {
    return __int128(std::llround(qde * double(kQuantityScale)));
}

__int128 pow10(int n) {
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Divides, truncating towards zero or rounding half away from zero.
__int128 reduce(__int128 value, __int128 divisor, bool arredondar) {
    const __int128 quotient = value / divisor;
    if (!arredondar) return quotient;
    const __int128 rest = value % divisor;
    const __int128 twice = (rest < 0 ? -rest : rest) * 2;
    if (twice >= divisor) return quotient + (value < 0 ? -1 : 1);
    return quotient;
}
} // namespace

Currency GetPrecoDeVenda(qint64 produtoID, TFormaDeAtendimento modalidade, qint32 atendimento) {
    qint16 lista = 0;
    if (modalidade == atMesa || modalidade == atApartamento || modalidade == atCartao ||
        modalidade == atServico) {
        const TPAFInfoAtendimento a = GetPAFInfoAtendimento(atendimento);
        if (a.PrecoID > 0) lista = a.PrecoID;
    }
    // Without a list of the attendance, the modality's own list of this unit.
    if (lista == 0 && modalidade != atInvalido) lista = GetModalidadeInfo(modalidade).PrecoID;
    if (GetPAFInfoProduto(produtoID).ProdutoID == 0) return Currency();
    if (lista < 1) lista = 1;
    if (lista > 1) {
        // A product without a price in the requested list sells by list 1.
        const TPAFProdutoPrecoDeVenda preco = GetPAFProdutoPrecoDeVenda(produtoID, lista);
        if (preco.ProdutoID != 0) return preco.Preco;
    }
    return GetPAFProdutoPrecoDeVenda(produtoID, 1).Preco;
}

Currency TotalDoItem(double qde, Currency preco, bool arredondar, int decimals) {
    // quantity (1e-6) × price (1e-4) = 1e-10 units; the currency keeps 1e-4.
    const __int128 product = quantityUnits(qde) * __int128(preco.units());
    const __int128 kept = reduce(product, pow10(10 - decimals), arredondar);
    return Currency::fromUnits(qint64(kept * pow10(4 - decimals)));
}

Currency TotalDoItem(double qde, Currency preco) {
    return TotalDoItem(qde, preco, Arredondar(), DefaultFormatSettings().currencyDecimals);
}

double ReduzirDecimais(double value, int decimals, bool arredondar) {
    const double scale = std::pow(10.0, decimals);
    // A value a hair from a whole step, as most are, is that step: below a million steps its
    // text (next) would read the same.
    const double direct = value * scale;
    const double step = std::round(direct);
    if (std::fabs(direct) < 1e6 && std::fabs(direct - step) < 0.5e-7) return step / scale;
    // On the value's 15 significant digits, as the value reads.
    const QString text = QString::number(value, 'g', 15);
    const double scaled = text.toDouble() * scale;
    const double nearest = std::round(scaled);
    // Values a hair below a whole step (0.1 × 3 = 0.30000000000000004 or 2.9999999999) are that
    // step.
    const double whole = std::fabs(scaled - nearest) < 1e-7 ? nearest : scaled;
    const double reduced = arredondar ? std::round(whole) : std::trunc(whole);
    return reduced / scale;
}
