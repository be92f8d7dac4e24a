// The control codes of every model, byte by byte, as a document carries them.
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <gtest/gtest.h>

namespace {

// One row per printer driver, holding the bytes it should send as hex text that hex() turns into
// bytes; the blanks only group the codes. An empty string or a zero count means the driver sends
// nothing at that step, so models with fewer features need no special case in the tests.
struct ModelCase {
    const char* driver;
    TPrinterDriver model;
    const char* begin;
    // Width, (a carriage return back to column 0 after the first), height, double, none,
    // bold on and off, italic on and off, compressed on and off.
    const char* modes;
    // Sent as "\r\n" pairs, and only when FinishDocument is called with true; the page code and
    // then the cut follow them.
    int ejectLines;   // line feeds of the page end
    const char* page; // after them: the form feed or the page end code
    const char* cut;
    // The 13 digits are the number padded with zeros, 0000123456789, and the test appends them
    // after this string.
    const char* barcode; // before the 13 digits of 123456789
    const char* drawer;
    // Expected ColumnsScaled() in normal, compressed and double print. BEMATECH, for instance, has
    // 48, then 48 × 1.25 = 60, then 48 × 0.5 = 24; TEXT has no modes and stays at 48.
    int columns, compressed, wide;
    int codePage;
};

const ModelCase models[] = {
    {"TEXT", pmText, "", "", 0, "", "", "", "", 48, 48, 48, 0},
    {"EPSON", pmEPSON, "1B40 1B7830 1B4F12",
     "1B5731 0D 1B5730 1B5731 1B5730 1B47 1B48 1B34 1B35 12 12", 0, "0C", "", "", "", 80, 80, 40,
     0},
    {"EPSON_CP", pmEPSON_CP, "1B40 1B7830 1B4F0F",
     "1B5731 0D 1B5730 1B5731 1B5730 1B47 1B48 1B34 1B35 0F 0F", 10, "", "", "", "", 48, 48, 24, 0},
    {"EPSON_POS", pmEPSON_POS, "1B40", "1B2121 0D 1B2111 1B2131 1B2101 1B4731 1B4730 1B34 1B35", 10,
     "", "1D5631", "", "", 42, 42, 21, 0},
    {"BEMATECH", pmBEMATECH, "1B40", "1B5731 0D 1B5730 1B5731 1B5730 1B45 1B46 1B34 1B35 0F 12", 9,
     "", "", "", "1B7631", 48, 60, 24, 850},
    {"BEMATECH_TH", pmBEMATECH_TH, "1B40",
     "1B5731 0D 1B5730 1B5731 1B5730 1B45 1B46 1B34 1B35 0F 12", 7, "1B77", "",
     "1D4800 1D6840 1D7703 1D6B43 0D", "1B768C", 48, 64, 24, 850},
    {"PROCOMP", pm_PROCOMP, "1B40", "1B5731 0D 1B5730 1B6431 1B5731 1B6431 1B5730 1B6430 1B45 1B46",
     12, "15", "", "", "", 46, 46, 23, 0},
    {"DARUMA", pmDARUMA, "14 1B48", "0E 0D 14 0E 14 1B47 1B48", 12, "", "1B6D",
     "1B6201035030 303030313233343536373839 000A", "1B70", 48, 48, 24, 0},
    {"TECHPRIMA", pmTECHPRIMA, "1B40", "1B2121 0D 1B2111 1B2131 1B2101 1B4731 1B4730 1B34 1B35", 3,
     "", "", "1D4800 1D6850 1D7702 1D6B43 0D", "", 42, 42, 21, 0},
    {"TECHLINK", pmTECHLINK, "1B40", "1B5731 0D 1B5730 1B5731 1B5730 1B45 1B46 1B34 1B35", 7,
     "1B77", "", "1D4800 1D6840 1D7703 1D6B43 0D", "", 40, 40, 20, 0},
    {"CIS_PR100", pmCIS_PR100, "1B40", "1B67 0D 1B67 1B67 1B50 1B45 1B45", 5, "", "", "", "", 48,
     48, 32, 0},
};

// The model is picked by name through the configuration text, so each test that uses this also
// depends on the name being mapped to the right TPrinterDriver.
QString configOf(const ModelCase& m) {
    return undelivered(QStringLiteral("DRIVER=") + QLatin1String(m.driver));
}

QByteArray lineFeeds(int count) {
    // With a count of 0 repeated() gives an empty array, which suits the models that end a page by
    // code alone.
    return QByteArray("\r\n").repeated(count);
}

} // namespace

// Each mode is switched directly after the one before, because the expected bytes depend on the
// state being left: going from width to height has to end the wide print first. The order of these
// calls must match the order of the codes in the modes column.
TEST(TextPrinterModels, BeginModesPageEndAndCut) {
    for (const ModelCase& m : models) {
        TTextPrinter p(configOf(m));
        EXPECT_EQ(p.PrinterDriver(), m.model) << m.driver;
        // The first text also brings out the begin codes, which is why they precede the "A".
        p.NewLine(QStringLiteral("A"));
        p.Expand(esWidth);
        p.Expand(esHeigth);
        p.Expand(esDouble);
        p.Expand(esNone);
        p.Bold(true);
        p.Bold(false);
        p.Italic(true);
        p.Italic(false);
        p.Compress2(true);
        p.Compress2(false);
        const QByteArray expected = hex(m.begin) + "A" + hex(m.modes) + lineFeeds(m.ejectLines) +
                                    hex(m.page) + hex(m.cut) + "\r\n";
        // Both sides are compared as spaced hex, so that a failure shows readable codes instead of
        // control characters.
        EXPECT_EQ(p.FinishDocument(true).toHex(' '), expected.toHex(' ')) << m.driver;
        EXPECT_FALSE(p.Started());
    }
}

// Compressed print is switched off before double is tried, so each width is measured alone. Double
// height leaves the columns as they are, and choosing it right after esDouble also shows that a
// new Expand replaces the last one instead of adding to it.
TEST(TextPrinterModels, ColumnsInEachPrintMode) {
    for (const ModelCase& m : models) {
        TTextPrinter p(configOf(m));
        EXPECT_EQ(p.ColumnsScaled(), m.columns) << m.driver;
        p.Compress2(true);
        EXPECT_EQ(p.ColumnsScaled(), m.compressed) << m.driver;
        p.Compress2(false);
        p.Expand(esDouble);
        EXPECT_EQ(p.ColumnsScaled(), m.wide) << m.driver;
        p.Expand(esHeigth);
        EXPECT_EQ(p.ColumnsScaled(), m.columns) << m.driver << " (altura dupla)";
        EXPECT_EQ(p.CodePage(), m.codePage) << m.driver;
        p.CancelPrinted();
    }
    // Compressed and wide at once: 48 × 1.25, then × 0.5.
    TTextPrinter bematech(undelivered(QStringLiteral("DRIVER=BEMATECH")));
    bematech.Compress2(true);
    bematech.Expand(esWidth);
    EXPECT_EQ(bematech.ColumnsScaled(), 30);
    bematech.CancelPrinted();
}

TEST(TextPrinterModels, BarCodeOnALineOfItsOwn) {
    for (const ModelCase& m : models) {
        TTextPrinter p(configOf(m));
        p.NewLine(QStringLiteral("A"));
        p.CodigoDeBarras(123456789);
        p.NewLine(QStringLiteral("B"));
        // The barcode first ends the open line of "A", and NewLine ends the barcode's own. A model
        // without barcodes must not leave an empty line behind, so there a single "\r\n" separates
        // "A" from "B".
        const QByteArray barcode =
            *m.barcode ? "\r\n" + hex(m.barcode) + "0000123456789" + "\r\n" : QByteArray("\r\n");
        const QByteArray expected = hex(m.begin) + "A" + barcode + "B" + hex(m.cut) + "\r\n";
        EXPECT_EQ(p.FinishDocument(false).toHex(' '), expected.toHex(' ')) << m.driver;
    }
    // A number of more than 12 digits keeps its last ones; 0 draws nothing.
    TTextPrinter daruma(undelivered(QStringLiteral("DRIVER=DARUMA")));
    // The 14 digits 98765432109876 are cut twice: to the last 12, 765432109876, inside the
    // command, and to the last 13, 8765432109876, in the text after it. No "\r\n" comes first, as
    // no line is open yet.
    daruma.CodigoDeBarras(98765432109876LL);
    daruma.CodigoDeBarras(0);
    EXPECT_EQ(daruma.FinishDocument(false), hex("14 1B48 1B6201035030") + "765432109876" +
                                                hex("000A") + "8765432109876" + hex("1B6D 0D0A"));
}

TEST(TextPrinterModels, CashDrawer) {
    for (const ModelCase& m : models) {
        TTextPrinter p(configOf(m));
        // Opening the drawer before any text still has to send the begin codes first; a model
        // without a drawer code goes straight on to the "A".
        p.OpenBin();
        p.DevOut(QStringLiteral("A"));
        EXPECT_EQ(p.FinishDocument(false).toHex(' '),
                  (hex(m.begin) + hex(m.drawer) + "A" + hex(m.cut) + "\r\n").toHex(' '))
            << m.driver;
    }
}

// Names match without regard to case, as bematech_th shows. An unknown or empty name gives plain
// text instead of an error, so a hyphen typed for the underscore in EPSON_POS silently loses the
// control codes.
TEST(TextPrinterModels, DriverNames) {
    EXPECT_EQ(FindPrinterDriver(QStringLiteral("bematech_th")), pmBEMATECH_TH);
    EXPECT_EQ(FindPrinterDriver(QStringLiteral("PROCOMP")), pm_PROCOMP);
    EXPECT_EQ(FindPrinterDriver(QStringLiteral("RICHTEXT")), pmRICHTEXT);
    EXPECT_EQ(FindPrinterDriver(QStringLiteral("EPSON-POS")), pmText);
    EXPECT_EQ(FindPrinterDriver(QString()), pmText);
}

TEST(TextPrinterModels, RichTextEscapesAndDrawsBoxLines) {
    TTextPrinter p(QStringLiteral("RICHTEXT:"));
    EXPECT_EQ(p.PrinterDriver(), pmRICHTEXT);
    EXPECT_EQ(p.Columns(), 70);
    p.NewLine(QStringLiteral("a{b}\\c ação"));
    p.Expand(esDouble);
    // The width follows the font size in the expected text, \fs20 for normal and \fs24 for double:
    // 70 × 20 / 24 = 58.3, cut to 58.
    EXPECT_EQ(p.ColumnsScaled(), 58);
    p.Bold(true);
    p.NewLine(QStringLiteral("--"));
    p.Bold(false);
    p.Expand(esNone);
    // Comes after esNone, so the rule is drawn at the full 70 columns.
    p.DoubleSep();
    // Adds nothing to the expected bytes.
    p.Italic(true);
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1046{\\fonttbl{\\f0\\fnil Courier New;}"
        "{\\f1\\fnil\\fcharset0 Courier New;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20"
        "a\\f1\\{\\f0b\\f1\\}\\\\\\f0c a\xE7\xE3o"
        "\\fs24 \\b \r\n\\par \\u9472?\\u9472?\\b0 \\fs20 \r\n\\par " +
        QByteArray("\\u9552?").repeated(70) + "}\r\n";
    EXPECT_EQ(p.FinishDocument(true), expected);
}
