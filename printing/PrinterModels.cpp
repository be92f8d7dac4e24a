/*
 * Builds one TPrinterCode for each TPrinterDriver value and hands it out by enum value or by
 * configured name. The character models start from characterPrinter and then set what differs,
 * while the rich-text one starts from the plain struct defaults. The table is made once, on the
 * first lookup, and shared as const references, so code that wants to switch a feature off has to
 * work on its own copy, as TTextPrinter does.
 */
#include "printing/PrinterModels.h"

namespace {

QByteArray h(const char* hex) {
    return QByteArray::fromHex(hex);
}

// What every model but the rich-text one shares.
TPrinterCode characterPrinter(const char* driver) {
    TPrinterCode c;
    c.Driver = QLatin1String(driver);
    // This has to begin with CR LF, because PrinterWrite opens a new stored line when a piece
    // starts with those two bytes.
    c.LineFeed = h("0D 0A");
    c.SepSingle9 = "-";
    c.SepDouble9 = "=";
    c.BelChar = h("07");
    c.CanCR = true;
    c.ScaleExpanded = 0.5;
    return c;
}

const std::array<QByteArray, 4> epsonWidth() {
    // The order is that of TExpandSet. The height entry repeats the normal one and the double
    // entry repeats the width one, so esHeigth prints like esNone here.
    return {h("1B 57 30"), h("1B 57 31"), h("1B 57 30"), h("1B 57 31")};
}
const std::array<QByteArray, 4> posWidth() {
    return {h("1B 21 01"), h("1B 21 21"), h("1B 21 11"), h("1B 21 31")};
}
const std::array<QByteArray, 2> italic() {
    return {h("1B 35"), h("1B 34")};
}

TPrinterCode text() {
    TPrinterCode c = characterPrinter("TEXT");
    // Without a BelChar, configure sends nothing to the queue while it sets up a printer of this
    // model.
    c.BelChar.clear();
    c.CanCR = false;
    c.ScaleExpanded = 1;
    return c;
}

TPrinterCode epson() {
    TPrinterCode c = characterPrinter("EPSON");
    c.BeginCmd = h("1B 40 1B 78 30 1B 4F 12");
    // Off and on send the same bytes and ScaleCompres stays 1, so Compress2 leaves the column
    // count alone.
    c.Compress = {h("12"), h("12")};
    c.Expand2 = epsonWidth();
    c.Bold = {h("1B 48"), h("1B 47")};
    c.Italic = italic();
    // EjectLines stays 0 for this model, which is what lets EjectPage2 reach EjectChar when the
    // configuration gives neither LINHAS nor EJETAR.
    c.EjectChar = h("0C");
    c.DefaultCollumns = 80;
    return c;
}

TPrinterCode epsonCP() {
    TPrinterCode c = characterPrinter("EPSON_CP");
    c.BeginCmd = h("1B 40 1B 78 30 1B 4F 0F");
    c.Compress = {h("0F"), h("0F")};
    c.Expand2 = epsonWidth();
    c.Bold = {h("1B 48"), h("1B 47")};
    c.Italic = italic();
    c.EjectLines = 10;
    return c;
}

TPrinterCode epsonPOS() {
    TPrinterCode c = characterPrinter("EPSON_POS");
    c.BeginCmd = h("1B 40");
    c.CutCmd = h("1D 56 31");
    c.Expand2 = posWidth();
    c.Bold = {h("1B 47 30"), h("1B 47 31")};
    c.Italic = italic();
    c.EjectLines = 10;
    c.DefaultCollumns = 42;
    return c;
}

TPrinterCode bematech() {
    TPrinterCode c = characterPrinter("BEMATECH");
    c.BeginCmd = h("1B 40");
    c.Compress = {h("12"), h("0F")};
    c.Expand2 = epsonWidth();
    c.Bold = {h("1B 46"), h("1B 45")};
    c.Italic = italic();
    c.OpenBin = h("1B 76 31");
    c.EjectLines = 9;
    // A line of 48 columns holds 60 when compressed.
    c.ScaleCompres = 1.25;
    c.CodePage = 850;
    return c;
}

TPrinterCode bematechTH() {
    // Whatever is not set again below comes from bematech(), so a change there reaches this model
    // too.
    TPrinterCode c = bematech();
    c.Driver = QStringLiteral("BEMATECH_TH");
    c.EndPage = h("1B 77");
    c.SelectBarcodeEAN13 = h("1D 48 00 1D 68 40 1D 77 03 1D 6B 43 0D");
    c.OpenBin = h("1B 76 8C");
    c.EjectLines = 7;
    c.ScaleCompres = 1.34;
    return c;
}

TPrinterCode procomp() {
    TPrinterCode c = characterPrinter("PROCOMP");
    c.BeginCmd = h("1B 40");
    c.Expand2 = {h("1B 57 30 1B 64 30"), h("1B 57 31"), h("1B 57 30 1B 64 31"),
                 h("1B 57 31 1B 64 31")};
    c.Bold = {h("1B 46"), h("1B 45")};
    c.EndPage = h("15");
    c.EjectLines = 12;
    c.DefaultCollumns = 46;
    return c;
}

TPrinterCode daruma() {
    TPrinterCode c = characterPrinter("DARUMA");
    c.BeginCmd = h("14 1B 48");
    c.CutCmd = h("1B 6D");
    c.Expand2 = {h("14"), h("0E"), h("14"), h("0E")};
    c.Bold = {h("1B 48"), h("1B 47")};
    // CodigoDeBarras puts 12 digits in place of "%s", between the two byte runs. Models without
    // "%s" rely on the 13 digits that it writes right after the code.
    c.SelectBarcodeEAN13 = h("1B 62 01 03 50 30") + "%s" + h("00 0A");
    c.OpenBin = h("1B 70");
    c.EjectLines = 12;
    return c;
}

TPrinterCode techprima() {
    TPrinterCode c = characterPrinter("TECHPRIMA");
    c.BeginCmd = h("1B 40");
    c.Expand2 = posWidth();
    c.Bold = {h("1B 47 30"), h("1B 47 31")};
    c.Italic = italic();
    c.SelectBarcodeEAN13 = h("1D 48 00 1D 68 50 1D 77 02 1D 6B 43 0D");
    c.EjectLines = 3;
    c.DefaultCollumns = 42;
    return c;
}

TPrinterCode techlink() {
    TPrinterCode c = characterPrinter("TECHLINK");
    c.BeginCmd = h("1B 40");
    c.Expand2 = epsonWidth();
    c.Bold = {h("1B 46"), h("1B 45")};
    c.Italic = italic();
    c.EndPage = h("1B 77");
    c.SelectBarcodeEAN13 = h("1D 48 00 1D 68 40 1D 77 03 1D 6B 43 0D");
    c.EjectLines = 7;
    c.DefaultCollumns = 40;
    return c;
}

TPrinterCode richText() {
    TPrinterCode c;
    c.Driver = QStringLiteral("RICHTEXT");
    c.BeginCmd = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil Courier "
                 "New;}{\\f1\\fnil\\fcharset0 Courier New;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20";
    c.EndCmd = "}";
    c.LineFeed = "\r\n\\par ";
    c.Expand2 = {"\\fs20 ", "\\fs24 ", "\\fs20 ", "\\fs24 "};
    c.Bold = {"\\b0 ", "\\b "};
    // A run of these is wrapped by escapeReserved: a{b is stored as a\f1\{\f0b.
    c.ReservedChars = "\\{}";
    c.BeginRes = "\\f1";
    c.EndRes = "\\f0";
    c.MarkQuota = "\\";
    c.SepSingle9 = "\\u9472?";
    c.SepDouble9 = "\\u9552?";
    // 70 columns become int(58.569), that is 58, at expanded width.
    c.ScaleExpanded = 0.8367;
    c.DefaultCollumns = 70;
    c.PlainText = false;
    return c;
}

TPrinterCode cisPR100() {
    TPrinterCode c = characterPrinter("CIS_PR100");
    c.BeginCmd = h("1B 40");
    c.Expand2 = {h("1B 50"), h("1B 67"), h("1B 67"), h("1B 67")};
    c.Bold = {h("1B 45"), h("1B 45")};
    c.EjectLines = 5;
    c.ScaleExpanded = 0.667;
    return c;
}

const std::array<TPrinterCode, PrinterDriverCount>& models() {
    // The position is the enum value, so the order must follow TPrinterDriver exactly; a new model
    // goes at the same place in both.
    static const std::array<TPrinterCode, PrinterDriverCount> table = {
        text(),    epson(),  epsonCP(),   epsonPOS(), bematech(), bematechTH(),
        procomp(), daruma(), techprima(), techlink(), richText(), cisPR100()};
    return table;
}

} // namespace

const TPrinterCode& PrinterCode(TPrinterDriver driver) {
    // at() throws std::out_of_range for a value beyond the table instead of reading past it.
    return models().at(driver);
}

TPrinterDriver FindPrinterDriver(const QString& name) {
    const QString wanted = name.trimmed();
    for (int d = pmCIS_PR100; d >= pmText; --d)
        if (models()[d].Driver.compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<TPrinterDriver>(d);
    return pmText;
}
