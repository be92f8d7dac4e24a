/*
 * Composes a document in memory as printer bytes and then delivers it to a spooler queue, a
 * network printer, a device file, a scratch file or nowhere. The configuration string picks the
 * device and the model, whose control codes are copied and trimmed by its options. Text and codes
 * alike pass through PrinterWrite, which opens a document on the first write and collects it in
 * FTextToPrint, while FRow and FCol track the position. FinishDocument turns the collected lines
 * into bytes and resets the state, and Deliver sends them once per copy; Eject2 does both and
 * turns a failure into an exception.
 */
#include "printing/TextPrinter.h"

#include "Lib/Db/Funcoes.h"
#include "platform/Spooler.h"
#include "platform/UserInterface.h"
#include "printing/PrinterDevice.h"
#include "printing/Transliteration.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <iterator>

namespace {

// Deliver applies this cap to the copies a caller asks for and to the configured ones alike.
constexpr int MaxCopies = 10;
const QByteArray LineBreak = "\r\n";

// One string for the whole process, set by a printer constructed as the default and read by
// configure when another printer's queue is not found.
QString& defaultPrinterParams() {
    static QString params;
    return params;
}

QString devicePart(const QString& params) {
    const int semi = params.indexOf(QLatin1Char(';'));
    return (semi < 0 ? params : params.left(semi)).trimmed();
}

// "\\server\name" names a queue of another computer; its queues are found here by name.
QString withoutServer(const QString& name) {
    // \\srv\laser becomes laser. A name with no further backslash after the first two is kept
    // whole.
    if (!name.startsWith(QLatin1String("\\\\"))) return name;
    const int slash = name.indexOf(QLatin1Char('\\'), 2);
    return slash < 0 ? name : name.mid(slash + 1);
}

// "%text%" contains text, "%text" ends with it, "text%" starts with it; anything else is
// the whole name.
bool matchesPattern(const QString& name, const QString& pattern) {
    const bool lead = pattern.startsWith(QLatin1Char('%'));
    // The size test keeps a lone "%" from counting as both lead and trail. It is then a lead with
    // empty text, and matches any name.
    const bool trail = pattern.size() > (lead ? 1 : 0) && pattern.endsWith(QLatin1Char('%'));
    const QString text =
        pattern.mid(lead ? 1 : 0, pattern.size() - (lead ? 1 : 0) - (trail ? 1 : 0));
    if (lead && trail) return name.contains(text, Qt::CaseInsensitive);
    if (lead) return name.endsWith(text, Qt::CaseInsensitive);
    if (trail) return name.startsWith(text, Qt::CaseInsensitive);
    return name.compare(text, Qt::CaseInsensitive) == 0;
}

// The installed queue a device part names, searched from the last to the first; empty when
// none does.
QString findInstalled(const QString& device, const QStringList& printers) {
    // A leading "$" marks a pattern. It is taken off before the server part, so "$%laser%" finds a
    // queue with laser anywhere in its name, and without "$" the percent signs are ordinary
    // characters.
    const bool pattern = device.startsWith(QLatin1Char('$'));
    const QString name = withoutServer(pattern ? device.mid(1) : device);
    for (qsizetype i = printers.size() - 1; i >= 0; --i) {
        const QString& printer = printers.at(i);
        if (pattern ? matchesPattern(printer, name)
                    : printer.compare(name, Qt::CaseInsensitive) == 0)
            return printer;
    }
    return QString();
}

// Text that is not a whole number counts as absent too, so a mistyped option falls back to its
// default.
int intOption(const QString& options, const QString& key, int absent) {
    bool ok = false;
    const int value = GetParam(options, key).trimmed().toInt(&ok);
    return ok ? value : absent;
}

// Just "0" switches a feature off; a missing option or any other value leaves it on.
bool switchedOff(const QString& options, const QString& key) {
    return GetParam(options, key).trimmed() == QLatin1String("0");
}

QList<QByteArray> splitLines(const QByteArray& text) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i; (i = text.indexOf(LineBreak, start)) >= 0; start = i + LineBreak.size())
        lines << text.mid(start, i - start);
    // The rest is added even when empty, so the list has at least one entry. PrinterWrite depends
    // on that when it appends to the last line.
    lines << text.mid(start);
    return lines;
}

// An odd column of room goes to the right: 5 characters in a width of 10 get 2 before and 3 after.
// Text wider than the width comes back unchanged.
QString centred(const QString& text, int width, QChar fill) {
    const qsizetype room = qMax<qsizetype>(width - text.size(), 0);
    return QString(room / 2, fill) + text + QString(room - room / 2, fill);
}

// Lines of at most width characters, broken at a space when there is one.
QString wrapped(const QString& text, int width) {
    if (width <= 0) return text;
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        while (line.size() > width) {
            // The search starts at index width, not width - 1, so a word that exactly fills the
            // line stays whole: "hello world" at width 5 gives "hello" and "world". A space at
            // index 0 is not used, as it would produce an empty line.
            const qsizetype space = line.lastIndexOf(QLatin1Char(' '), width);
            const qsizetype cut = space > 0 ? space : width;
            lines << line.left(cut);
            line = line.mid(space > 0 ? cut + 1 : cut);
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QString documentName(const QString& title) {
    return (UserInterface::ApplicationTitle() + QLatin1Char(' ') + title).trimmed();
}

// A scratch file holding the document; empty when it cannot be written.
QString scratchFile(const QString& extension, const QByteArray& document, QString& error) {
    try {
        const QString path = CreateTempFile(extension);
        QFile file(path);
        // The file object closes when it leaves this scope, before the caller passes the path on.
        // A short write counts as a failure.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
            file.write(document) == document.size())
            return path;
        error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(path);
    } catch (const EError& e) {
        error = e.message();
    }
    return QString();
}

} // namespace

QString DefaultPrinterParams() {
    return defaultPrinterParams();
}

// Sends bytes to a queue as one job and reports failure by exception, with a separate type for a
// queue that is unavailable. The spooler's own detail goes to the log, and the exception carries a
// general message.
void RawPrint(const QString& APrinterName, const QString& ADocumentTitle, const QByteArray& AText) {
    const QString name = documentName(ADocumentTitle);
    const Spooler::Result result = Spooler::PrintRaw(APrinterName, name, AText);
    if (result.outcome == Spooler::Outcome::Printed) return;
    UserInterface::Log(QStringLiteral("Impressora \"%1\": %2").arg(APrinterName, result.detail));
    if (result.outcome == Spooler::Outcome::Unavailable)
        throw ERAWPrintErrorPrinterName(
            QStringLiteral("A impressora \"%1\" não está disponível.").arg(APrinterName));
    throw ERAWPrintError(QStringLiteral("Error printing the document \"%1\".").arg(name));
}

// ---- Configuration --------------------------------------------------------------------

TTextPrinter::TTextPrinter(const QString& APrinterParams, bool ADefaultPrinter, int AMinCols) {
    // This must come first, since it sets the FColumns that AMinCols may then raise. If it throws,
    // the stored default parameters stay as they were.
    configure(APrinterParams, 0, ADefaultPrinter);
    if (AMinCols > 0) FColumns = qMax(FColumns, AMinCols);
    FColumnsScaled = FColumns;
    if (ADefaultPrinter) defaultPrinterParams() = APrinterParams;
}

TTextPrinter::~TTextPrinter() {
    // A document still open is delivered here instead of being lost. The EError of a failed
    // delivery is logged, because an exception must not leave a destructor.
    if (!FStarted) return;
    try {
        Eject2(QStringLiteral("Impressão em cache"));
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
}

// Works out the device, then the model, then the options. When a queue is not found it calls
// itself with a substitute: level 0 is the given string, level 1 the default printer or "FILE:",
// and level 2 is forced to "FILE:", which needs no queue and so ends the recursion.
void TTextPrinter::configure(const QString& params, int level, bool isDefault) {
    // A printer stands in for another at most twice; then the screen takes over.
    const QString config = level >= 2 ? QStringLiteral("FILE:") : params;
    const QString device = devicePart(config);
    const int semi = config.indexOf(QLatin1Char(';'));
    const QString options = semi < 0 ? QString() : config.mid(semi + 1);
    const QString upper = device.toUpper();
    TPrinterDriver driver = FindPrinterDriver(GetParam(options, QStringLiteral("DRIVER")));

    static const struct {
        const char* prefix;
        DeviceKind kind;
        TPrinterDriver model;
    } screenDevices[] = {{"FILE:", DeviceKind::File, pmText},
                         {"MEM:", DeviceKind::Memory, pmText},
                         {"TEXT:", DeviceKind::TextFile, pmText},
                         {"RICHTEXT:", DeviceKind::RichTextFile, pmRICHTEXT}};
    const auto screen =
        std::find_if(std::begin(screenDevices), std::end(screenDevices),
                     [&](const auto& d) { return upper.startsWith(QLatin1String(d.prefix)); });
    if (screen != std::end(screenDevices)) {
        FKind = screen->kind;
        FDevice = QLatin1String(screen->prefix);
        // The screen and file devices fix their own model, whatever the DRIVER option says.
        driver = screen->model;
    } else if (upper.startsWith(QLatin1String("SOCKET://"))) {
        const QUrl url(device);
        // port(1) returns 1 when the address has no port, so a missing port passes and takes the
        // default below, while an explicit port 0 is refused.
        if (!url.isValid() || url.host().isEmpty() || url.port(1) == 0)
            RaiseSorry(QStringLiteral("o endereço de impressora \"%1\" não é válido.").arg(device));
        FKind = DeviceKind::Socket;
        FDevice = device;
        FSocketHost = url.host();
        FSocketPort = quint16(url.port(PrinterDevice::DefaultRawPort));
    } else if (device.startsWith(QLatin1Char('/'))) {
        FKind = DeviceKind::DeviceFile;
        FDevice = device;
    } else {
        const QStringList printers = Spooler::InstalledPrinters();
        if (printers.isEmpty()) RaiseSorry(QStringLiteral("não há impressoras instaladas."));
        const QString installed = findInstalled(device, printers);
        if (installed.isEmpty()) {
            const QString fallback = defaultPrinterParams();
            const bool toDefault = !isDefault && !fallback.isEmpty();
            QString warning = QStringLiteral("A impressora \"%1\" não é válida.\n\n"
                                             "Portas de impressão válidas:\n%2")
                                  .arg(device, printers.join(QLatin1Char('\n')));
            if (toDefault)
                warning += QStringLiteral("\n\nAs requisições de impressão serão direcionadas "
                                          "para \"%1\".")
                               .arg(devicePart(fallback));
            ShowWarning(warning);
            // The first failing string is kept through a second substitution, so the banner names
            // the printer that was asked for.
            if (FOriginalPrinter.isEmpty()) FOriginalPrinter = params;
            configure(toDefault ? fallback : QStringLiteral("FILE:"), level + 1,
                      toDefault || isDefault);
            // The nested call has already set up everything; going on would overwrite the
            // substitute's settings with the options of the printer that was not found.
            return;
        }
        FKind = DeviceKind::Spooler;
        FDevice = installed;
    }

    FPrinterParams = options;
    FPrinterDriver = driver;
    // This is a copy of the shared table entry, because readOptions clears codes in it for this
    // printer alone. It has to be in place before readOptions, which takes its defaults from it.
    FPrinterCode = ::PrinterCode(driver);
    readOptions(options);
    // This goes to the queue at once as a job of its own, outside any document, so a queue that
    // cannot print makes the configuration fail here.
    if (FKind == DeviceKind::Spooler && !FPrinterCode.BelChar.isEmpty())
        RawPrint(FDevice, QString(), FPrinterCode.BelChar);
}

// Missing values fall back to the model's. For CODEPAGE and EJETAR an explicit 0 is kept and a
// negative number means the model's value, whereas COLUNAS=0 takes the model's columns.
void TTextPrinter::readOptions(const QString& options) {
    FLines = intOption(options, QStringLiteral("LINHAS"), 0);
    FColumns = intOption(options, QStringLiteral("COLUNAS"), 0);
    if (FColumns <= 0) FColumns = FPrinterCode.DefaultCollumns;
    FCopias = qMax(intOption(options, QStringLiteral("CÓPIAS"), 1), 1);
    FCodePage = intOption(options, QStringLiteral("CODEPAGE"), -1);
    if (FCodePage < 0) FCodePage = FPrinterCode.CodePage;
    const int eject = intOption(options, QStringLiteral("EJETAR"), -1);
    // FEjectLines is 16 bits wide, so a larger number is capped before the cast instead of
    // wrapping.
    FEjectLines = eject < 0 ? FPrinterCode.EjectLines : qint16(qMin(eject, 32767));
    FBufferSize = intOption(options, QStringLiteral("BUFFER"), 0);
    if (FBufferSize < 1024) FBufferSize = 8192;
    FWait = intOption(options, QStringLiteral("WAIT"), 0);
    if (switchedOff(options, QStringLiteral("CONDENSADO"))) {
        FPrinterCode.Compress = {};
        // With the code gone the scale must go back to 1, or Compress2 would change the column
        // count of text whose width stays the same.
        FPrinterCode.ScaleCompres = 1;
    }
    if (switchedOff(options, QStringLiteral("EXPANDIDO"))) {
        FPrinterCode.Expand2 = {};
        FPrinterCode.ScaleExpanded = 1;
    }
    if (switchedOff(options, QStringLiteral("CODIGODEBARRAS")))
        FPrinterCode.SelectBarcodeEAN13.clear();
    if (switchedOff(options, QStringLiteral("GUILHOTINA"))) FPrinterCode.CutCmd.clear();
    FColumnsScaled = FColumns;
}

// ---- Composing ------------------------------------------------------------------------

void TTextPrinter::startDocument() {
    // Set before anything is written, because the banner below goes through PrinterWrite, which
    // would otherwise start the document again.
    FStarted = true;
    FTextToPrint = splitLines(FPrinterCode.BeginCmd);
    FRow = 0;
    FCol = 0;
    FLineFeed = false;
    FLastSep = -1;
    FCompressed = 0;
    FExpanded = esNone;
    FColumnsScaled = FColumns;
    if (IsSubstitute()) {
        const QString banner =
            QStringLiteral(" redirecionado de: ") + devicePart(FOriginalPrinter) + QLatin1Char(' ');
        // The banner's line feeds do not touch FRow, so the caller's rows still count from 0 below
        // it.
        PrinterWrite(FPrinterCode.LineFeed, true);
        PrinterWrite(printable(centred(banner, FColumns, QLatin1Char('*'))));
        PrinterWrite(FPrinterCode.LineFeed, true);
    }
}

// Back to the state a document starts in.
void TTextPrinter::closeDocument() {
    FTextToPrint.clear();
    FStarted = false;
    FRow = 0;
    FCol = 0;
    FLineFeed = false;
    FLastSep = -1;
    FCompressed = 0;
    FExpanded = esNone;
    FColumnsScaled = FColumns;
}

bool TTextPrinter::isEmptyDocument() const {
    // A model's BeginCmd counts as content, so a started document with one is not empty even if no
    // text followed.
    return FTextToPrint.isEmpty() || (FTextToPrint.size() == 1 && FTextToPrint.first().isEmpty());
}

// Each stored line gets a line break, the last one included, so the bytes end with CR LF.
QByteArray TTextPrinter::Text() const {
    QByteArray text;
    if (!FStarted) return text;
    for (const QByteArray& line : FTextToPrint)
        text += line + LineBreak;
    return text;
}

QByteArray TTextPrinter::printable(const QString& text) const {
    return FPrinterCode.PlainText ? TransliterateText(text, FCodePage) : LatinBytes(text);
}

QByteArray TTextPrinter::escapeReserved(const QByteArray& text) const {
    const TPrinterCode& c = FPrinterCode;
    if (c.ReservedChars.isEmpty()) return text;
    QByteArray out;
    bool inRun = false;
    // BeginRes and EndRes are written where a run starts and ends, and MarkQuota before each
    // character in it, so two reserved characters in a row share one pair.
    for (const char ch : text) {
        const bool reserved = c.ReservedChars.contains(ch);
        if (reserved != inRun) out += reserved ? c.BeginRes : c.EndRes;
        inRun = reserved;
        if (reserved) out += c.MarkQuota;
        out += ch;
    }
    if (inRun) out += c.EndRes;
    return out;
}

// The single way into the stored document. Control codes go in as they are, and text is first
// escaped and has its drawn lines replaced. A piece that begins with CR LF opens a new stored
// line; any other is joined to the last one.
void TTextPrinter::PrinterWrite(const QByteArray& S, bool ControlChar) {
    if (!FStarted) startDocument();
    QByteArray text = S;
    if (!ControlChar) {
        text = escapeReserved(text);
        // A double hyphen marks the piece as containing a drawn line, and then each hyphen in it
        // is replaced, single ones too. This follows the escaping, so the backslash in the
        // rich-text separator is not escaped itself.
        if (text.contains("--") && FPrinterCode.SepSingle9 != "-")
            text.replace('-', FPrinterCode.SepSingle9);
        if (text.contains("==") && FPrinterCode.SepDouble9 != "=")
            text.replace('=', FPrinterCode.SepDouble9);
    }
    if (text.startsWith(LineBreak))
        FTextToPrint.append(text.mid(LineBreak.size()));
    else
        FTextToPrint.last().append(text);
}

void TTextPrinter::DevPos(qint64 Row, qint64 Col, bool AbsolutePos) {
    // Paper cannot go back, so a smaller row ends the document and delivers it without a page
    // eject. The new one starts at row 0 and moves down to Row from there.
    if (Row < FRow) Eject2(QString(), 0, false);
    if (Row > FRow) {
        qint64 target = Row;
        // Keeps text out of the last FEjectLines rows of a page. With 66 lines and 10 to eject,
        // row 57 falls in that margin (57 >= 56) and becomes row 66, the first of the next page.
        if (!AbsolutePos && FLines > 0 && FLines > FEjectLines &&
            target % FLines >= FLines - FEjectLines)
            target = (target / FLines + 1) * FLines;
        while (FRow < target) {
            PrinterWrite(FPrinterCode.LineFeed, true);
            ++FRow;
        }
        FCol = 0;
        // Set after the line feeds, since the first write of a document clears it. It makes the
        // next NewLine or separator take a new row.
        FLineFeed = true;
    }
    // Without CanCR the column cannot go back, and the text simply continues where it is.
    if (Col < FCol && FPrinterCode.CanCR) {
        PrinterWrite("\r", true);
        FCol = 0;
    }
    if (Col > FCol) {
        PrinterWrite(QByteArray(Col - FCol, ' '));
        FCol = Col;
    }
}

void TTextPrinter::DevOut(const QString& S, bool AWrapText) {
    // Most lines are one piece already.
    if (!AWrapText && !S.contains(QLatin1Char('\n')) && !S.contains(QLatin1Char('\r'))) {
        PrinterWrite(printable(S));
        // Counts the characters of the text, not the bytes written, which escaping can make
        // longer. It follows the write because the first write of a document sets FCol to 0.
        FCol += S.size();
        return;
    }
    QString text = S;
    text.remove(QLatin1Char('\r'));
    if (AWrapText) text = wrapped(text, FColumnsScaled);
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Each further piece starts at column 0 of the next row, and may land on the next page
        // when that row is in the bottom margin.
        if (i > 0) DevPos(FRow + 1, 0);
        PrinterWrite(printable(pieces.at(i)));
        FCol += pieces.at(i).size();
    }
}

void TTextPrinter::DevPosOut(qint64 Row, qint64 Col, const QString& S) {
    DevPos(Row, Col);
    DevOut(S);
}

// Moves to the next row when something was written on this one.
void TTextPrinter::lineStart() {
    if (FLineFeed) DevPos(FRow + 1, 0);
}

void TTextPrinter::NewLine(const QString& S, bool CutRight) {
    lineStart();
    DevOut(CutRight ? S.left(FColumnsScaled) : S);
    FLineFeed = true;
}

void TTextPrinter::separator(const QByteArray& character) {
    // A separator asked for again on the same row is dropped, so two calls in a row draw one line.
    if (FStarted && FLastSep == FRow) return;
    lineStart();
    // Written as a control code because the character may already be an escape sequence, as in
    // rich text, and must not be escaped again.
    PrinterWrite(character.repeated(qMax(FColumnsScaled, 0)), true);
    FLineFeed = true;
    FLastSep = FRow;
}

void TTextPrinter::SingleSep() {
    separator(FPrinterCode.SepSingle9);
}

void TTextPrinter::DoubleSep() {
    separator(FPrinterCode.SepDouble9);
}

void TTextPrinter::scaleColumns() {
    const int previous = FColumnsScaled;
    // Starts from FColumns each time, so repeated switching does not pile up rounding. For 48
    // columns at scales 1.25 and 0.5, compressed gives 60 and compressed with expanded gives 30.
    int columns = FColumns;
    if (FCompressed == 1) columns = int(columns * FPrinterCode.ScaleCompres);
    if (FExpanded == esWidth || FExpanded == esDouble)
        columns = int(columns * FPrinterCode.ScaleExpanded);
    FColumnsScaled = columns;
    FCol *= columns > 0 ? previous / columns : 0;
}

// A change of character width starts the row again where the model can return to its start.
void TTextPrinter::modeCode(const QByteArray& code) {
    PrinterWrite(code, true);
    if (!code.isEmpty() && FPrinterDriver != pmText && FPrinterCode.CanCR) DevPos(FRow, 0);
}

void TTextPrinter::Compress2(bool OnOff) {
    const int mode = OnOff ? 1 : 0;
    if (FCompressed == mode) return;
    // The code goes out before the mode is recorded, because the first write opens a document and
    // startDocument resets both modes.
    modeCode(FPrinterCode.Compress[mode]);
    FCompressed = mode;
    scaleColumns();
}

void TTextPrinter::Expand(TExpandSet ExpandSet) {
    if (FExpanded == ExpandSet) return;
    modeCode(FPrinterCode.Expand2[ExpandSet]);
    FExpanded = ExpandSet;
    scaleColumns();
}

// No state is kept for bold, so the code is written on each call, repeated or not.
void TTextPrinter::Bold(bool OnOff) {
    PrinterWrite(FPrinterCode.Bold[OnOff ? 1 : 0], true);
}

void TTextPrinter::Italic(bool OnOff) {
    PrinterWrite(FPrinterCode.Italic[OnOff ? 1 : 0], true);
}

void TTextPrinter::CodigoDeBarras(qint64 CB) {
    if (CB == 0 || FPrinterCode.SelectBarcodeEAN13.isEmpty()) return;
    const QString number = QString::number(qAbs(CB));
    // Keeps the rightmost digits of a long number and pads a short one with zeros: 789 gives
    // 0000000000789 for 13.
    const auto digits = [&](int count) {
        return number.size() >= count ? number.right(count)
                                      : number.rightJustified(count, QLatin1Char('0'));
    };
    lineStart();
    QByteArray select = FPrinterCode.SelectBarcodeEAN13;
    select.replace("%s", digits(12).toLatin1());
    PrinterWrite(select, true);
    DevOut(digits(13));
    FLineFeed = true;
}

// The code becomes part of the document and reaches the printer when that is delivered, not at
// this call.
void TTextPrinter::OpenBin() {
    if (!FPrinterCode.OpenBin.isEmpty()) PrinterWrite(FPrinterCode.OpenBin, true);
}

// Changes the counters alone; what is already stored stays.
void TTextPrinter::ResetPos() {
    FRow = 0;
    FCol = 0;
}

// Without a page length the paper is fed FEjectLines rows or, when that is 0 and FLines is exactly
// 0, gets the EjectChar. A negative LINHAS therefore suppresses the EjectChar.
void TTextPrinter::EjectPage2() {
    if (FLines <= 0) {
        if (FEjectLines > 0)
            DevPos(FRow + FEjectLines, 0, true);
        else if (FLines == 0 && !FPrinterCode.EjectChar.isEmpty())
            PrinterWrite(FPrinterCode.EjectChar, true);
    } else {
        // Moves to the last row of the page: with 66 lines and FRow 70, that is (1 + 1) * 66 - 1 =
        // 131. The position is absolute because this row lies in the bottom margin, which DevPos
        // would otherwise skip.
        DevPos((FRow / FLines + 1) * FLines - 1, 0, true);
    }
    if (!FPrinterCode.EndPage.isEmpty()) PrinterWrite(FPrinterCode.EndPage, true);
    ResetPos();
}

// ---- Finishing and delivering ------------------------------------------------------------

QByteArray TTextPrinter::FinishDocument(bool AEjectPage) {
    if (!FStarted) return QByteArray();
    if (isEmptyDocument()) {
        closeDocument();
        return QByteArray();
    }
    if (AEjectPage) EjectPage2();
    PrinterWrite(FPrinterCode.EndCmd, true);
    if (!FPrinterCode.CutCmd.isEmpty()) PrinterWrite(FPrinterCode.CutCmd, true);
    // Taken before closeDocument, which clears the stored lines.
    const QByteArray document = Text();
    closeDocument();
    return document;
}

void TTextPrinter::Eject2(const QString& ADocumentTitle, int ACopias, bool AEjectPage) {
    // The document is closed before it is sent, so after a failed delivery its text is no longer
    // held here and the next write starts afresh.
    const QByteArray document = FinishDocument(AEjectPage);
    if (document.isEmpty()) return;
    const TPrintDelivery delivery = Deliver(document, ADocumentTitle, ACopias);
    if (delivery.Ok()) return;
    if (delivery.PrinterUnavailable) throw ERAWPrintErrorPrinterName(delivery.Error);
    throw ERAWPrintError(delivery.Error);
}

void TTextPrinter::Eject2(int ACopias, bool AEjectPage, bool, const QString& ADocumentTitle) {
    Eject2(ADocumentTitle, ACopias, AEjectPage);
}

// Drops the open document without sending anything.
void TTextPrinter::CancelPrinted() {
    if (FStarted) closeDocument();
}

// Sends finished bytes without touching the document being composed. Copies are sent one by one
// and stop at the first failure: if the second of 3 fails, Delivered is 1 and Error says why.
TPrintDelivery TTextPrinter::Deliver(const QByteArray& ADocument, const QString& ADocumentTitle,
                                     int ACopias) {
    TPrintDelivery delivery;
    if (ADocument.isEmpty() || FKind == DeviceKind::Memory) return delivery;
    // What is shown on screen is shown once.
    const bool screen = FKind == DeviceKind::File || FKind == DeviceKind::RichTextFile;
    delivery.Copies = screen ? 1 : qMin(ACopias > 0 ? ACopias : FCopias, MaxCopies);
    while (delivery.Delivered < delivery.Copies && deliverOnce(ADocument, ADocumentTitle, delivery))
        ++delivery.Delivered;
    return delivery;
}

int TTextPrinter::DeliveryTimeoutMs() const {
    // WAIT is in seconds and limited to 60, so WAIT=90 gives 60000 ms. Zero or less takes the 5000
    // ms default.
    return FWait > 0 ? qBound(1, FWait, 60) * 1000 : PrinterDevice::DeliveryTimeoutMs;
}

std::optional<PrinterDevice::Probe> TTextPrinter::StartProbe() const {
    if (FKind == DeviceKind::Socket)
        return PrinterDevice::Probe::ForSocket(FSocketHost, FSocketPort);
    if (FKind == DeviceKind::DeviceFile) return PrinterDevice::Probe::ForFile(FDevice);
    // The other kinds have no device of their own to connect to or open.
    return std::nullopt;
}

// Delivers one copy and returns whether it went. Failures of the spooler, the device and the
// scratch file are put into result, so that Deliver can report them together with its count of
// copies.
bool TTextPrinter::deliverOnce(const QByteArray& document, const QString& title,
                               TPrintDelivery& result) const {
    const auto device = [&](const PrinterDevice::Result& r) {
        result.Error = r.error;
        result.PrinterUnavailable = r.unavailable;
        result.Interrupted = r.interrupted;
        return r.delivered;
    };
    switch (FKind) {
    case DeviceKind::Spooler:
        try {
            RawPrint(FDevice, title, document);
            // RawPrint signals failure by exception, which is turned into result fields here.
            return true;
        } catch (const ERAWPrintErrorPrinterName& e) {
            result.PrinterUnavailable = true;
            result.Error = e.message();
        } catch (const ERAWPrintError& e) {
            result.Error = e.message();
        }
        return false;
    case DeviceKind::Socket:
        return device(
            PrinterDevice::SendToSocket(FSocketHost, FSocketPort, document, DeliveryTimeoutMs()));
    case DeviceKind::DeviceFile:
        return device(PrinterDevice::WriteToFile(FDevice, document, DeliveryTimeoutMs()));
    case DeviceKind::TextFile: {
        const QString path = scratchFile(QStringLiteral("txt"), document, result.Error);
        if (path.isEmpty()) return false;
        // This kind prints its scratch file on the system's default queue, and having no such
        // queue is treated as an unavailable printer.
        const QString queue = Spooler::DefaultPrinter();
        const Spooler::Result r = queue.isEmpty()
                                      ? Spooler::Result{Spooler::Outcome::Unavailable, QString()}
                                      : Spooler::PrintFile(queue, documentName(title), path);
        if (r.outcome == Spooler::Outcome::Printed) return true;
        result.PrinterUnavailable = r.outcome == Spooler::Outcome::Unavailable;
        result.Error =
            result.PrinterUnavailable
                ? QStringLiteral("A impressora \"%1\" não está disponível.")
                      .arg(queue.isEmpty() ? FDevice : queue)
                : QStringLiteral("Error printing the document \"%1\".").arg(documentName(title));
        return false;
    }
    case DeviceKind::File:
    case DeviceKind::RichTextFile: {
        const QString path =
            scratchFile(FKind == DeviceKind::File ? QStringLiteral("txt") : QStringLiteral("rtf"),
                        document, result.Error);
        if (path.isEmpty()) return false;
        // The copy counts as delivered once the file has been handed over to be opened.
        UserInterface::OpenDocument(path);
        return true;
    }
    case DeviceKind::Memory:
        return true;
    }
    return false;
}

QString CentredText(const QString& text, int width, QChar fill) {
    const qsizetype room = qMax<qsizetype>(width - text.size(), 0);
    return QString(room / 2, fill) + text + QString(room - room / 2, fill);
}

// Pads on the right up to width; longer text is returned whole, not cut.
QString FilledText(const QString& text, int width, QChar fill) {
    return text + QString(qMax<qsizetype>(width - text.size(), 0), fill);
}
