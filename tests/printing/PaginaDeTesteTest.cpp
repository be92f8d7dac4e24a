// The test page of the printer settings, on a network printer on loopback.
#include "printing/PaginaDeTeste.h"
#include "Lib/ConfigImpressora.h"
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(PaginaDeTeste, EveryModelTheSettingsOfferIsOneThePrinterKnows) {
    EXPECT_EQ(ModelosDeImpressora().size(), PrinterDriverCount);
    for (const QString& name : ModelosDeImpressora())
        EXPECT_EQ(PrinterCode(FindPrinterDriver(name)).Driver, name) << name.toStdString();
}

TEST(PaginaDeTeste, ArrivesWithTheTitleAndEveryStyleFilledToThePrintersWidth) {
    RawPrinterListener printer;
    ASSERT_TRUE(printer.listening());
    const QString options = QStringLiteral(";DRIVER=BEMATECH;COLUNAS=40;CODEPAGE=850");
    ImprimirPaginaDeTeste(QStringLiteral("socket://127.0.0.1:%1").arg(printer.port()) + options);
    ASSERT_TRUE(printer.waitFor(1));
    const QByteArray page = printer.documents().first();
    const TPrinterCode& code = PrinterCode(pmBEMATECH);

    // The title in double width and height, in the printer's code page.
    const qsizetype title = page.indexOf("TESTE DE IMPRESS\xC7O");
    ASSERT_GE(title, 0);
    EXPECT_LT(page.lastIndexOf(code.Expand2[esDouble], title), title);
    // Normal print takes the 40 columns; condensed print as many as the model fits.
    const int narrow = int(40 * code.ScaleCompres);
    ASSERT_GT(narrow, 40);
    const auto filled = [](const char* caption, int width) {
        QByteArray line(caption);
        for (int digit = 1; line.size() < width; ++digit)
            line += char('0' + digit % 10);
        return line;
    };
    qsizetype at = title;
    for (const auto& [line, style] : std::vector<std::pair<QByteArray, QByteArray>>{
             {filled("Normal ", 40), {}},
             {filled("Normal Negrito ", 40), code.Bold[1]},
             {filled("Normal It\xA0lico ", 40), code.Italic[1]},
             {filled("Normal Expandido ", 20), code.Expand2[esWidth]},
             {filled("Comprimido ", narrow), code.Compress[1]},
             {filled("Comprimido Negrito ", narrow), code.Bold[1]},
             {filled("Comprimido It\xA0lico ", narrow), code.Italic[1]},
             {filled("Comprimido Expandido ", narrow / 2), code.Expand2[esWidth]}}) {
        SCOPED_TRACE(line.toStdString());
        const qsizetype next = page.indexOf(line, at);
        ASSERT_GT(next, at) << "in order, each line once";
        if (!style.isEmpty()) {
            EXPECT_GT(page.lastIndexOf(style, next), at) << "in its style";
        }
        at = next;
    }
    // Then the double separator across the page, and the page fed out.
    const qsizetype separator = page.indexOf(code.SepDouble9.repeated(40), at);
    EXPECT_GT(separator, at);
    EXPECT_GE(page.mid(separator).count('\n'), code.EjectLines);
}

// A device file (a printer on a port of this computer) takes the same page.
TEST(PaginaDeTeste, ADeviceFileTakesThePageToo) {
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("lp0"));
    QFile(device).open(QIODevice::WriteOnly);
    ImprimirPaginaDeTeste(device + QStringLiteral(";DRIVER=EPSON;COLUNAS=40;CODEPAGE=850"));
    const QByteArray page = readAll(device);
    EXPECT_TRUE(page.startsWith(PrinterCode(pmEPSON).BeginCmd));
    EXPECT_TRUE(page.contains("TESTE DE IMPRESS\xC7O"));
}
