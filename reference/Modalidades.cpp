// Service modalities, history types and the layout of history codes.

#include "reference/Referencias.h"

namespace {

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

// The characters of a QLineEdit input mask that stand for an input position.
bool isQtInputPosition(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb").contains(c);
}

// Characters with a meaning of their own in a QLineEdit input mask.
bool isQtMaskCharacter(QChar c) {
    return isQtInputPosition(c) || QStringLiteral("><![]{}\\;").contains(c);
}

// The QLineEdit mask character of a form library mask character; null for a literal.
QChar qtMaskCharacter(QChar c) {
    switch (c.unicode()) {
    case 'L':
        return QLatin1Char('A'); // letter, required
    case 'l':
        return QLatin1Char('a'); // letter, optional
    case 'A':
        return QLatin1Char('N'); // letter or digit, required
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X'); // any character, required
    case 'c':
        return QLatin1Char('x');
    case '0':
        return QLatin1Char('9'); // digit, required
    case '9':
        return QLatin1Char('0'); // digit, optional
    case '#':
        return QLatin1Char('#'); // digit or sign, optional
    default:
        return QChar();
    }
}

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
    const int codigo = numeroOuCodigo | 16;
    for (int m = 0; m < FormasDeAtendimento; ++m)
        if (kModalidades[m].codigo == codigo) return TFormaDeAtendimento(m);
    return atInvalido;
}

quint8 TipoDaVenda(TFormaDeAtendimento m) {
    return quint8(16 | modalidade(m).numero);
}

// ---- Histories -----------------------------------------------------------------------------

QString NomeDoTipoDeHistorico(int tipo) {
    for (const TTipoDeHistorico& t : kTiposDeHistorico)
        if (t.tipo == tipo) return QString::fromUtf8(t.nome);
    return QString::number(tipo);
}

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

QString HistoricoNoNivel(const QString& codigo, const QString& formato, int nivel) {
    const QList<int> niveis = NiveisDeHistorico(formato);
    if (nivel < 1) return QString();
    if (nivel > niveis.size()) return codigo;
    return codigo.left(niveis.at(nivel - 1));
}

// ---- Edit masks ------------------------------------------------------------------------------

TQtInputMask QtInputMask(const QString& formMask) {
    TQtInputMask result;
    QString mask;
    int i = 0;
    for (; i < formMask.size() && formMask.at(i) != QLatin1Char(';'); ++i) {
        const QChar c = formMask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < formMask.size()) {
            mask += QLatin1Char('\\') + formMask.at(++i);
        } else if (const QChar q = qtMaskCharacter(c); !q.isNull()) {
            mask += q;
        } else if (c == QLatin1Char('<') && formMask.mid(i, 2) == QLatin1String("<>")) {
            mask += QLatin1Char('!'); // case conversion off
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            mask += c;
        } else if (c == QLatin1Char('!')) {
            // Trimming of leading blanks: the line edit has no such option.
        } else if (c == QLatin1Char('_')) {
            mask += QLatin1Char(' ');
        } else {
            mask += isQtMaskCharacter(c) ? QLatin1Char('\\') + c : QString(c);
        }
    }
    const QStringList options = formMask.mid(i + 1).split(QLatin1Char(';'));
    QChar blank = QLatin1Char('_');
    if (i < formMask.size()) {
        result.saveLiterals = options.value(0) != QLatin1String("0");
        if (options.size() > 1 && !options.at(1).isEmpty()) blank = options.at(1).at(0);
    }
    result.inputMask = mask + QLatin1Char(';') + blank;
    return result;
}

QString RemoveMaskLiterals(const QString& text, const QString& inputMask) {
    const int separator = [&] {
        for (int i = 0; i < inputMask.size(); ++i) {
            if (inputMask.at(i) == QLatin1Char('\\'))
                ++i;
            else if (inputMask.at(i) == QLatin1Char(';'))
                return i;
        }
        return int(inputMask.size());
    }();
    const QChar blank =
        separator + 1 < inputMask.size() ? inputMask.at(separator + 1) : QLatin1Char(' ');
    QString result;
    int position = 0;
    for (int i = 0; i < separator && position < text.size(); ++i) {
        const QChar m = inputMask.at(i);
        if (m == QLatin1Char('<') || m == QLatin1Char('>') || m == QLatin1Char('!')) continue;
        if (m == QLatin1Char('\\')) {
            ++i; // an escaped literal
            ++position;
            continue;
        }
        const QChar c = text.at(position++);
        if (!isQtInputPosition(m)) continue; // a plain literal
        if (c != blank) result += c;
    }
    return result;
}
