// Composing a document: options, positions, separators, modes, pages, characters and the
// ways a document ends.
#include "platform/UserInterface.h"
#include "printing/TextPrinter.h"
#include "printing/Transliteration.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Documents are composed call by call and their exact bytes compared. NewLine, DevOut, DevPos and
// the style switches add to one open document; FinishDocument closes it and returns its bytes, and
// Eject2 delivers them as well. Printers configured through undelivered() are checked for
// composition alone, while others write to a temporary file or hand a file to the open handler.
// FinishDocument ends the last row with a line break, whether NewLine or DevOut wrote it, which is
// why the expected strings end in one.
TEST(TextPrinterOptions, ReadFromTheConfiguration) {
    // What an option leaves out comes from the model, such as 42 columns and 10 eject lines for
    // EPSON_POS. Values out of range are mended: COLUNAS=0 takes the model's width, EJETAR=-1
    // gives 0, CÓPIAS=0 gives 1, BUFFER=100 gives 8192, and an unknown driver becomes pmText.
    const struct {
        const char* options;
        TPrinterDriver driver;
        int columns, codePage, copies, ejectLines, lines, buffer;
    } cases[] = {
        {"DRIVER=BEMATECH;COLUNAS=40", pmBEMATECH, 40, 850, 1, 9, 0, 8192},
        {"driver=epson_pos;colunas=0", pmEPSON_POS, 42, 0, 1, 10, 0, 8192},
        {"DRIVER=BEMATECH;CODEPAGE=0;EJETAR=2", pmBEMATECH, 48, 0, 1, 2, 0, 8192},
        {"DRIVER=EPSON;CODEPAGE=850;EJETAR=-1;LINHAS=66", pmEPSON, 80, 850, 1, 0, 66, 8192},
        {"DRIVER=DESCONHECIDO;CÓPIAS=2", pmText, 48, 0, 2, 0, 0, 8192},
        {"cópias=15;BUFFER=100", pmText, 48, 0, 15, 0, 0, 8192},
        {"CÓPIAS=0;BUFFER=20000", pmText, 48, 0, 1, 0, 0, 20000},
        {"DRIVER=\"TECHLINK\"", pmTECHLINK, 40, 0, 1, 7, 0, 8192},
    };
    for (const auto& c : cases) {
        const TTextPrinter p(undelivered(QString::fromUtf8(c.options)));
        EXPECT_EQ(p.PrinterDriver(), c.driver) << c.options;
        EXPECT_EQ(p.Columns(), c.columns) << c.options;
        EXPECT_EQ(p.CodePage(), c.codePage) << c.options;
        // The configured count is reported as it stands, 15 included; the limit of ten applies
        // only at delivery.
        EXPECT_EQ(p.Copias(), c.copies) << c.options;
        EXPECT_EQ(p.EjectLines(), c.ejectLines) << c.options;
        EXPECT_EQ(p.Lines(), c.lines) << c.options;
        EXPECT_EQ(p.BufferSize(), c.buffer) << c.options;
        EXPECT_EQ(p.PrinterParams(), QString::fromUtf8(c.options));
    }
    // Without options: the plain model; the minimum width widens a narrower line.
    const TTextPrinter plain(QStringLiteral("/quirel-teste-inexistente/nunca.prn"));
    EXPECT_EQ(plain.PrinterDriver(), pmText);
    EXPECT_EQ(plain.Columns(), 48);
    EXPECT_EQ(TTextPrinter(undelivered(QStringLiteral("COLUNAS=30")), false, 40).Columns(), 40);
    EXPECT_EQ(TTextPrinter(undelivered(QStringLiteral("COLUNAS=50")), false, 40).Columns(), 50);
}

TEST(TextPrinterOptions, SwitchingFeaturesOff) {
    // No wide print: the codes are gone and the line keeps its 48 characters.
    TTextPrinter noWide(undelivered(QStringLiteral("DRIVER=BEMATECH;EXPANDIDO=0")));
    noWide.DevOut(QStringLiteral("A"));
    noWide.Expand(esDouble);
    EXPECT_EQ(noWide.ColumnsScaled(), 48);
    noWide.Bold(true);
    // Expand added nothing, while Bold, which was not switched off, still writes its code ahead of
    // the closing break.
    EXPECT_EQ(noWide.FinishDocument(false), hex("1B40") + "A" + hex("1B45 0D0A"));

    TTextPrinter noCompress(undelivered(QStringLiteral("DRIVER=BEMATECH;CONDENSADO=0")));
    noCompress.Compress2(true);
    EXPECT_EQ(noCompress.ColumnsScaled(), 48);
    noCompress.DevOut(QStringLiteral("A"));
    EXPECT_EQ(noCompress.FinishDocument(false), hex("1B40") + "A\r\n");

    TTextPrinter noCut(undelivered(QStringLiteral("DRIVER=EPSON_POS;GUILHOTINA=0")));
    noCut.DevOut(QStringLiteral("A"));
    EXPECT_EQ(noCut.FinishDocument(false), hex("1B40") + "A\r\n");

    TTextPrinter noBarcode(undelivered(QStringLiteral("DRIVER=BEMATECH_TH;CODIGODEBARRAS=0")));
    noBarcode.DevOut(QStringLiteral("A"));
    // With bar codes off the call adds no bytes, not even the digits as text.
    noBarcode.CodigoDeBarras(123);
    EXPECT_EQ(noBarcode.FinishDocument(false), hex("1B40") + "A\r\n");
}

TEST(TextPrinterDocument, TwoSeparatorsInARowDrawOne) {
    TTextPrinter p(undelivered(QString()));
    p.NewLine(QStringLiteral("A"));
    // A separator right after another is dropped whatever its kind, and the first wins: single,
    // single, double draws one row of dashes, and double, single one row of equals signs.
    p.SingleSep();
    p.SingleSep();
    p.DoubleSep();
    p.NewLine(QStringLiteral("B"));
    p.DoubleSep();
    p.SingleSep();
    EXPECT_EQ(p.FinishDocument(false),
              "A\r\n" + QByteArray(48, '-') + "\r\nB\r\n" + QByteArray(48, '=') + "\r\n");
    // A separator opens a document of its own on its first row.
    p.SingleSep();
    // The first document ended in a separator, yet this one is drawn: the rule does not reach
    // across documents.
    EXPECT_EQ(p.FinishDocument(false), QByteArray(48, '-') + "\r\n");
}

TEST(TextPrinterDocument, DoubleWidthHalvesTheLine) {
    TTextPrinter p(undelivered(QStringLiteral("DRIVER=EPSON_CP")));
    ASSERT_EQ(p.Columns(), 48);
    p.Expand(esDouble);
    EXPECT_EQ(p.ColumnsScaled(), 24);
    // With true the text is cut to the width in force: 24 of the 30 characters here, and 48 of the
    // 50 once wide type has ended.
    p.NewLine(QString(30, QLatin1Char('x')), true);
    p.SingleSep();
    p.Expand(esNone);
    p.NewLine(QString(50, QLatin1Char('y')), true);
    // The code that ends wide type, 1B5730, precedes the break of the separator's row, because
    // that break is written only when more follows.
    EXPECT_EQ(p.FinishDocument(false), hex("1B40 1B7830 1B4F0F 1B5731") + QByteArray(24, 'x') +
                                           "\r\n" + QByteArray(24, '-') + hex("1B5730 0D0A") +
                                           QByteArray(48, 'y') + "\r\n");
}

TEST(TextPrinterDocument, RowsAndColumns) {
    // Forward: line feeds and spaces; back along the row: a carriage return where the model
    // has one.
    TTextPrinter pos(undelivered(QStringLiteral("DRIVER=EPSON_POS;GUILHOTINA=0")));
    // Rows and columns count from 0, so this takes two line breaks and five spaces, and the X
    // leaves the column at 6.
    pos.DevPosOut(2, 5, QStringLiteral("X"));
    EXPECT_EQ(pos.Row(), 2);
    EXPECT_EQ(pos.Col(), 6);
    // Column 1 lies behind column 6, so a carriage return goes back to the margin and one space
    // leads to the Y. The Z then follows at column 2 without a move.
    pos.DevPosOut(2, 1, QStringLiteral("Y"));
    pos.DevPosOut(2, 2, QStringLiteral("Z"));
    EXPECT_EQ(pos.FinishDocument(false), hex("1B40 0D0A 0D0A") + "     X\r YZ\r\n");

    TTextPrinter text(undelivered(QString()));
    text.DevPosOut(0, 3, QStringLiteral("abc"));
    // The plain model has no carriage return to go back with, so the position stays and the "d"
    // lands after "abc".
    text.DevPos(0, 1);
    text.DevOut(QStringLiteral("d"));
    EXPECT_EQ(text.FinishDocument(false), "   abcd\r\n");

    // Line breaks of the text move down a row; wrapping keeps to the width.
    TTextPrinter wrap(undelivered(QStringLiteral("COLUNAS=10")));
    wrap.DevOut(QStringLiteral("um\r\ndois"));
    wrap.DevOut(QStringLiteral("\n"));
    // "arroz feijao" would need 12 columns, so the break falls after "arroz"; the word of 13
    // letters fits no row and is split after ten. The text starts on row 2, after the two breaks
    // above, and its five rows end on row 6.
    wrap.DevOut(QStringLiteral("arroz feijao e farofa abcdefghijklm"), true);
    EXPECT_EQ(wrap.Row(), 6);
    EXPECT_EQ(wrap.FinishDocument(false),
              "um\r\ndois\r\narroz\r\nfeijao e\r\nfarofa\r\nabcdefghij\r\nklm\r\n");
}

TEST(TextPrinterDocument, NewLineCutsOnlyWhenAsked) {
    // NewLine does not wrap: with true the rest of the text is lost, and without it "segunda" runs
    // past the five columns.
    TTextPrinter p(undelivered(QStringLiteral("COLUNAS=5")));
    p.NewLine(QStringLiteral("primeira"), true);
    p.NewLine(QStringLiteral("segunda"));
    p.NewLine();
    p.NewLine(QStringLiteral("x"));
    EXPECT_EQ(p.FinishDocument(false), "prime\r\nsegunda\r\n\r\nx\r\n");
}

TEST(TextPrinterDocument, PagesOfFixedLength) {
    // Six lines a page, the last two kept for ejecting: row 4 falls on the next page.
    TTextPrinter p(undelivered(QStringLiteral("LINHAS=6;EJETAR=2")));
    p.NewLine(QStringLiteral("a"));
    // Rows 4 and 5 are the kept ones, so the position moves on to row 6, the first of the second
    // page.
    p.DevPos(4, 0);
    EXPECT_EQ(p.Row(), 6);
    // With true the kept rows may be used: row 10 is the fifth of the second page and stays as
    // asked.
    p.DevPos(10, 0, true);
    EXPECT_EQ(p.Row(), 10);
    p.EjectPage2();
    EXPECT_EQ(p.Row(), 0);
    // Twelve breaks in all make two whole pages of six lines, so the next document begins at the
    // top of a page.
    EXPECT_EQ(p.FinishDocument(false), "a" + QByteArray("\r\n").repeated(11) + "\r\n");

    // Continuous paper: the page end feeds the eject lines.
    TTextPrinter roll(undelivered(QStringLiteral("EJETAR=3")));
    roll.NewLine(QStringLiteral("a"));
    // One break ends the line and three feed the paper.
    EXPECT_EQ(roll.FinishDocument(true), "a\r\n\r\n\r\n\r\n");
}

TEST(TextPrinterDocument, Transliteration) {
    // This model defaults to code page 850 and EPSON_POS to 0, which replaces accented letters by
    // plain ones; CODEPAGE overrides the model.
    TTextPrinter cp850(undelivered(QStringLiteral("DRIVER=BEMATECH")));
    cp850.DevOut(QStringLiteral("ação"));
    EXPECT_EQ(cp850.FinishDocument(false), hex("1B40 61 87 C6 6F 0D0A"));
    TTextPrinter cp0(undelivered(QStringLiteral("DRIVER=EPSON_POS;GUILHOTINA=0")));
    cp0.DevOut(QStringLiteral("ação"));
    EXPECT_EQ(cp0.FinishDocument(false), hex("1B40") + "acao\r\n");
    TTextPrinter forced(undelivered(QStringLiteral("DRIVER=BEMATECH;CODEPAGE=0")));
    forced.DevOut(QStringLiteral("ação"));
    EXPECT_EQ(forced.FinishDocument(false), hex("1B40") + "acao\r\n");
}

TEST(Transliteration, CodePage850AndLookAlikes) {
    const QString listed = QStringLiteral("ÁáÂâÃãÉéÊêÍíÕõÔôÚúÇçÜü»«");
    EXPECT_EQ(TransliterateText(listed, 850),
              hex("B5 A0 B5 83 C7 C6 90 82 D2 88 D6 A1 E5 E4 E2 93 E9 A3 80 87 9A 81 AF AE"));
    EXPECT_EQ(TransliterateText(listed, 0), "AaAaAaEeEeIiOoOoUuCcUu><");
    // Each character gives one byte, so columns still line up: the tab, the delete character and
    // the no-break space, two bytes in UTF-8, come out as three spaces. Under 1252 the ç becomes a
    // plain c, as it does under 0.
    const struct {
        const char* text;
        int codePage;
        const char* bytes;
    } cases[] = {
        {" AZaz09~!", 850, " AZaz09~!"},         {"ÀÄÆÈËÌÏÑÒØÙÝ", 850, "AAAEEIINOOUY"},
        {"àäæèëìïñòöùûý", 850, "aaaeeiinoouuy"}, {"ª°ºç×÷øÿ€", 1252, "ao cO    "},
        {"\t\x7F\xC2\xA0", 850, "   "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransliterateText(QString::fromUtf8(c.text), c.codePage), QByteArray(c.bytes))
            << c.text;
}

TEST(TextPrinterDocument, NothingToDeliver) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.prn"));
    TTextPrinter p(path + QStringLiteral(";DRIVER=EPSON_POS"));
    p.Eject2(QStringLiteral("vazio"));
    p.NewLine(QStringLiteral("descartado"));
    p.CancelPrinted();
    EXPECT_FALSE(p.Started());
    p.Eject2(QStringLiteral("vazio"));
    // A delivery would have created the file, so its absence shows that neither Eject2 sent
    // anything.
    EXPECT_FALSE(QFile::exists(path));
    // A plain document that holds nothing is not even finished.
    TTextPrinter plain(path);
    // The plain model writes no start code, so this document is started yet holds no bytes.
    plain.DevOut(QString());
    EXPECT_TRUE(plain.Started());
    EXPECT_TRUE(plain.FinishDocument(true).isEmpty());
}

TEST(TextPrinterDocument, AnEarlierRowDeliversWhatCameBefore) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("impressora.prn"));
    TTextPrinter p(path);
    p.NewLine(QStringLiteral("A"));
    p.NewLine(QStringLiteral("B"));
    // Two lines have brought the position to row 2, and paper cannot feed back to row 0. The call
    // itself delivers the open document, without Eject2, and the C begins a new one.
    p.DevPosOut(0, 2, QStringLiteral("C"));
    EXPECT_EQ(readAll(path), "A\r\nB\r\n");
    EXPECT_EQ(p.Text(), "  C\r\n");
    p.Eject2(QStringLiteral("segundo"));
    EXPECT_EQ(readAll(path), "A\r\nB\r\n  C\r\n");
}

TEST(TextPrinterDocument, MemoryKeepsTheTextUntilFinished) {
    // The device name is matched in either case, and the DRIVER option gives way to the plain
    // model.
    TTextPrinter p(QStringLiteral("mem:qualquer;DRIVER=EPSON_POS;CÓPIAS=3"));
    EXPECT_EQ(p.Device(), QStringLiteral("MEM:"));
    EXPECT_EQ(p.PrinterDriver(), pmText);
    p.NewLine(QStringLiteral("linha"));
    EXPECT_EQ(p.Text(), "linha\r\n");
    const QByteArray document = p.Text();
    // Nothing leaves a memory printer, so no copy counts as delivered.
    EXPECT_EQ(p.Deliver(document, QStringLiteral("t")).Delivered, 0);
    p.Eject2(QStringLiteral("t"));
    EXPECT_TRUE(p.Text().isEmpty());
}

TEST(TextPrinterDocument, ScreenDevicesShowEachDocumentOnce) {
    QStringList opened;
    // Records the path instead of opening a viewer. It refers to the local list and is therefore
    // removed before the checks.
    UserInterface::SetOpenHandler([&](const QString& path) {
        opened << path;
        return true;
    });
    TTextPrinter file(QStringLiteral("FILE:;CÓPIAS=3"));
    file.NewLine(QStringLiteral("na tela"));
    file.Eject2(QStringLiteral("tela"), 0, false);
    TTextPrinter rich(QStringLiteral("RICHTEXT:"));
    rich.NewLine(QStringLiteral("x"));
    // Neither the two copies asked for here nor CÓPIAS=3 above opens a document a second time.
    rich.Eject2(QStringLiteral("rtf"), 2, false);
    UserInterface::SetOpenHandler(nullptr);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].endsWith(QLatin1String(".txt")));
    EXPECT_EQ(readAll(opened[0]), "na tela\r\n");
    EXPECT_TRUE(opened[1].endsWith(QLatin1String(".rtf")));
    EXPECT_TRUE(readAll(opened[1]).startsWith("{\\rtf1"));
    // The printer leaves these files in place for the viewer, so the test removes them.
    for (const QString& path : opened)
        QFile::remove(path);
}

TEST(TextPrinterDocument, CopiesAreSeparateDeliveriesTenAtMost) {
    // Zero asked takes the configured count and another number overrides it, so 1 wins over
    // CÓPIAS=2; the limit of ten holds for both.
    const struct {
        const char* options;
        int asked, delivered;
    } cases[] = {{"CÓPIAS=2", 0, 2}, {"CÓPIAS=15", 0, 10}, {"", 15, 10}, {"CÓPIAS=2", 1, 1}};
    for (const auto& c : cases) {
        // A fresh directory for each case, because a device file is appended to and earlier copies
        // would add to the count.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copias.prn"));
        TTextPrinter p(path + QLatin1Char(';') + QString::fromUtf8(c.options));
        p.NewLine(QStringLiteral("via"));
        p.Eject2(QStringLiteral("cópias"), c.asked, false);
        EXPECT_EQ(readAll(path), QByteArray("via\r\n").repeated(c.delivered)) << c.options;
    }
}
