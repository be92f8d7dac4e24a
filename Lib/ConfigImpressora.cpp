/*
 * Converts a printer's configuration between its text, a device followed by NAME=value options
 * separated by semicolons, and a structure with one field per known option. Ler reads the text and
 * Texto writes it back, leaving out unset values and carrying unknown options along unchanged. The
 * rest supplies lists of models, buffer sizes and special devices, builds the name of an installed
 * printer, and passes a test print to a function the program registers beforehand.
 */
#include "Lib/ConfigImpressora.h"

#include "Lib/Db/Text.h"
#include "platform/Errors.h"

namespace {

const QString kDriver = QStringLiteral("DRIVER");
const QString kLinhas = QStringLiteral("LINHAS");
const QString kColunas = QStringLiteral("COLUNAS");
const QString kCopias = QStringLiteral("CÓPIAS");
const QString kEjetar = QStringLiteral("EJETAR");
const QString kCodePage = QStringLiteral("CODEPAGE");
const QString kCondensado = QStringLiteral("CONDENSADO");
const QString kExpandido = QStringLiteral("EXPANDIDO");
const QString kCodigoDeBarras = QStringLiteral("CODIGODEBARRAS");
const QString kGuilhotina = QStringLiteral("GUILHOTINA");
const QString kBuffer = QStringLiteral("BUFFER");
const QString kWait = QStringLiteral("WAIT");

// The options that have a field of their own. A new field's name must be added here too, or Ler
// would also keep the option in Outras and Texto would write it twice.
const QStringList& editadas() {
    static const QStringList names = {kDriver,         kLinhas,     kColunas,    kCopias,
                                      kEjetar,         kCodePage,   kCondensado, kExpandido,
                                      kCodigoDeBarras, kGuilhotina, kBuffer,     kWait};
    return names;
}

// Empty, missing or non-numeric text gives no value, and the caller chooses the default.
std::optional<int> inteiro(const QString& options, const QString& name) {
    bool ok = false;
    const int value = GetParam(options, name).trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Three states: missing or empty is unset, "0" is off, and any other text, even "N", is on.
std::optional<bool> chave(const QString& options, const QString& name) {
    const QString value = GetParam(options, name).trimmed();
    if (value.isEmpty()) return std::nullopt;
    return value != QLatin1String("0");
}

void opcao(QString& texto, const QString& name, const QString& value) {
    texto += QLatin1Char(';') + name + QLatin1Char('=') + value;
}

// An unset switch writes nothing, which keeps it distinct from one that is off and written as 0.
void opcao(QString& texto, const QString& name, const std::optional<bool>& value) {
    if (value) opcao(texto, name, *value ? QStringLiteral("1") : QStringLiteral("0"));
}

TImpressaoDeTeste& impressaoDeTeste() {
    // Created at the first call, so registration does not depend on the order in which other
    // files' statics are built.
    static TImpressaoDeTeste impressao;
    return impressao;
}

} // namespace

TConfigImpressora TConfigImpressora::Ler(const QString& texto) {
    TConfigImpressora c;
    const int semi = texto.indexOf(QLatin1Char(';'));
    // Text without a semicolon is all device, with no options.
    c.Dispositivo = (semi < 0 ? texto : texto.left(semi)).trimmed();
    const QString options = semi < 0 ? QString() : texto.mid(semi + 1);
    c.Driver = GetParam(options, kDriver).trimmed().toUpper();
    c.Linhas = inteiro(options, kLinhas).value_or(0);
    c.Colunas = inteiro(options, kColunas).value_or(0);
    c.Copias = inteiro(options, kCopias).value_or(0);
    c.Ejetar = inteiro(options, kEjetar).value_or(0);
    // Unset is -1 here, since 0 is a code page that Texto writes back; for the other numbers 0
    // means unset.
    c.CodePage = inteiro(options, kCodePage).value_or(-1);
    c.Condensado = chave(options, kCondensado);
    c.Expandido = chave(options, kExpandido);
    c.CodigoDeBarras = chave(options, kCodigoDeBarras);
    c.Guilhotina = chave(options, kGuilhotina);
    // Negative sizes and waits are read as 0, that is, as unset.
    c.Buffer = qMax(inteiro(options, kBuffer).value_or(0), 0);
    c.Wait = qMax(inteiro(options, kWait).value_or(0), 0);
    int position = 0;
    QString item;
    while (NextToken(options, position, QLatin1Char(';'), item)) {
        // The name ends at the first equals sign, so a value may contain others. An item without
        // one is compared whole.
        const QString name = item.section(QLatin1Char('='), 0, 0).trimmed();
        if (item.trimmed().isEmpty() || editadas().contains(name, Qt::CaseInsensitive)) continue;
        c.Outras << item.trimmed();
    }
    return c;
}

// Writes the known options in a fixed order, whatever order they were read in. Device LPT1 with 40
// columns and Condensado off gives "LPT1;COLUNAS=40;CONDENSADO=0".
QString TConfigImpressora::Texto() const {
    QString texto = Dispositivo.trimmed();
    if (!Driver.isEmpty()) opcao(texto, kDriver, Driver);
    if (Linhas > 0) opcao(texto, kLinhas, QString::number(Linhas));
    if (Colunas > 0) opcao(texto, kColunas, QString::number(Colunas));
    // A negative number of copies is written too, while negative lines, columns or ejects are
    // dropped.
    if (Copias != 0) opcao(texto, kCopias, QString::number(Copias));
    if (Ejetar > 0) opcao(texto, kEjetar, QString::number(Ejetar));
    if (CodePage >= 0) opcao(texto, kCodePage, QString::number(CodePage));
    opcao(texto, kCondensado, Condensado);
    opcao(texto, kExpandido, Expandido);
    opcao(texto, kCodigoDeBarras, CodigoDeBarras);
    opcao(texto, kGuilhotina, Guilhotina);
    if (Buffer > 0) opcao(texto, kBuffer, QString::number(Buffer));
    if (Wait > 0) opcao(texto, kWait, QString::number(Wait));
    for (const QString& item : Outras)
        texto += QLatin1Char(';') + item;
    return texto;
}

const QStringList& ModelosDeImpressora() {
    static const QStringList models = {
        QStringLiteral("TEXT"),      QStringLiteral("EPSON"),    QStringLiteral("EPSON_CP"),
        QStringLiteral("EPSON_POS"), QStringLiteral("BEMATECH"), QStringLiteral("BEMATECH_TH"),
        QStringLiteral("PROCOMP"),   QStringLiteral("DARUMA"),   QStringLiteral("TECHPRIMA"),
        QStringLiteral("TECHLINK"),  QStringLiteral("RICHTEXT"), QStringLiteral("CIS_PR100")};
    return models;
}

const QList<int>& TamanhosDeBuffer() {
    static const QList<int> sizes = {1024, 2048, 4096, 8192, 16384, 32768, 65536};
    return sizes;
}

const QStringList& DispositivosEspeciais() {
    static const QStringList devices = {QStringLiteral("FILE:"), QStringLiteral("MEM:"),
                                        QStringLiteral("TEXT:"), QStringLiteral("RICHTEXT:"),
                                        QStringLiteral("LOCAL:")};
    return devices;
}

QString DispositivoInstalado(const QString& nome, bool nomesDeRede, const QString& computador) {
    // The dollar sign marks an installed printer. With network names on, "Caixa" on PC1 becomes
    // "$\\PC1\Caixa"; with them off, "$Caixa". A name that already starts with two backslashes
    // gets just the dollar sign.
    if (!nomesDeRede || nome.startsWith(QLatin1String("\\\\"))) return QLatin1Char('$') + nome;
    return QStringLiteral("$\\\\") + computador + QLatin1Char('\\') + nome;
}

void SetImpressaoDeTeste(TImpressaoDeTeste impressao) {
    // Replaces the function registered before; registering an empty one makes the test print
    // unavailable again.
    impressaoDeTeste() = std::move(impressao);
}

void ImprimirTeste(const QString& configuracao) {
    // RaiseSorry must not return, because the next statement calls the registered function.
    if (!impressaoDeTeste())
        RaiseSorry(QStringLiteral("a impressão de teste não está disponível neste programa."));
    impressaoDeTeste()(configuracao);
}
