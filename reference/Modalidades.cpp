// Service modalities, history types and the layout of history codes.

#include "reference/Referencias.h"

namespace {

// Where codigo is not 0 it equals numero with bit 16 set, as in 5 and 21; an entry with codigo 0
// cannot be found by its code.
struct TModalidade {
    quint8 numero;
    quint8 codigo;
    const char* sigla;
    const char* descricao;
};

// Indexed by TFormaDeAtendimento.
constexpr TModalidade kModalidades[FormasDeAtendimento] = {
    {0, 0, "LC", "lançamento"},   {0, 16, "BA", "balcão"},    {1, 17, "MS", "mesa"},
    {2, 18, "AP", "apartamento"}, {5, 21, "CR", "cartão"},    {4, 20, "SR", "serviço"},
    {6, 22, "DE", "delivery"},    {7, 23, "EN", "encomenda"}, {0, 0, "PE", "pedido"},
};

const TModalidade& modalidade(TFormaDeAtendimento m) {
    // A value past the table takes the atInvalido entry, so the index stays inside the array.
    return kModalidades[m < FormasDeAtendimento ? m : atInvalido];
}

struct TTipoDeHistorico {
    int tipo;
    const char* nome;
};

constexpr TTipoDeHistorico kTiposDeHistorico[] = {
    {0, "(Nenhum)"},
    {70, "Contrato"},
    {110, "Saque"},
    {111, "Depósito"},
    {115, "Negociação"},
    {141, "Comissão"},
    {150, "Adiantamento"},
    {151, "Permuta"},
    {160, "Adiantamento de reserva"},
    {180, "Taxa de serviço"},
    {186, "Taxa de serviço (pagamento)"},
    {188, "Pagamento de corretor"},
    {201, "Compra"},
    {16, "Venda"},
    {205, "Entrada"},
    {204, "Devolução"},
    {209, "Bônus/Doação"},
    {206, "Saída"},
    {210, "Transferência"},
    {230, "Empréstimo"},
    {221, "Fabricação"},
    {223, "Beneficiamento"},
    {215, "Inventário"},
    {200, "Cotação"},
};

} // namespace

// ---- Modalities ---------------------------------------------------------------------------

quint8 NumeroDaModalidade(TFormaDeAtendimento m) {
    return modalidade(m).numero;
}
quint8 CodigoDaModalidade(TFormaDeAtendimento m) {
    return modalidade(m).codigo;
}
QString SiglaDaModalidade(TFormaDeAtendimento m) {
    return QString::fromUtf8(modalidade(m).sigla);
}
QString DescricaoDaModalidade(TFormaDeAtendimento m) {
    return QString::fromUtf8(modalidade(m).descricao);
}

TFormaDeAtendimento ModalidadeDoCodigo(int numeroOuCodigo) {
    // Setting bit 16 makes number and code alike: 1 and 17 both find "mesa". The entries with code
    // 0 cannot match, and 3 becomes 19, which no entry has, so it gives atInvalido.
    const int codigo = numeroOuCodigo | 16;
    for (int m = 0; m < FormasDeAtendimento; ++m)
        if (kModalidades[m].codigo == codigo) return TFormaDeAtendimento(m);
    return atInvalido;
}

// Unlike CodigoDaModalidade this never gives 0: "pedido" has number 0 and so gets 16, the same as
// "balcão".
quint8 TipoDaVenda(TFormaDeAtendimento m) {
    return quint8(16 | modalidade(m).numero);
}

// ---- Histories -----------------------------------------------------------------------------

QString NomeDoTipoDeHistorico(int tipo) {
    for (const TTipoDeHistorico& t : kTiposDeHistorico)
        if (t.tipo == tipo) return QString::fromUtf8(t.nome);
    // An unlisted type shows as its number.
    return QString::number(tipo);
}

// "0.00.000" becomes "c\.99\.999;0;_". The limit of 30 characters counts the suffix too, so a long
// format loses that first.
QString MascaraDeHistorico(const QString& formato) {
    QString mask;
    for (const QChar c : formato) {
        if (c == QLatin1Char('0'))
            mask += QLatin1Char('9');
        else if (c == QLatin1Char('.'))
            mask += QStringLiteral("\\.");
        else
            mask += c;
    }
    if (mask.startsWith(QLatin1Char('9'))) mask[0] = QLatin1Char('c');
    return (mask + QStringLiteral(";0;_")).left(30);
}

// The count runs on across the points, so the result holds code lengths: "0.00.000" gives 1, 3 and
// 6. An empty format has no levels.
QList<int> NiveisDeHistorico(const QString& formato) {
    QList<int> niveis;
    int digitos = 0;
    for (const QChar c : formato) {
        if (c == QLatin1Char('.'))
            niveis << digitos;
        else
            ++digitos;
    }
    if (!formato.isEmpty()) niveis << digitos;
    return niveis;
}

// Codes are cut as digits without points: with "0.00.000", level 2 of "123456" is "123". A level
// below 1 gives an empty text, and one past the last gives the whole code.
QString HistoricoNoNivel(const QString& codigo, const QString& formato, int nivel) {
    const QList<int> niveis = NiveisDeHistorico(formato);
    if (nivel < 1) return QString();
    if (nivel > niveis.size()) return codigo;
    return codigo.left(niveis.at(nivel - 1));
}
