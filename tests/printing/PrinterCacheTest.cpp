// The printers of the run: one per configuration string, and what happens when one cannot
// be had.
#include "platform/UserInterface.h"
#include "printing/TextPrinter.h"
#include "tests/printing/PrintingTestSupport.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

// GetPrinter hands out one printer per configuration string and returns the same pointer when the
// string comes again. The comparison is by exact text, so COLUNAS=30 and colunas=30 give two
// printers of equal width, and an empty string gives null. The cache outlives a single test, so
// each test uses MEM: names of its own.
TEST(PrinterCache, OnePrinterPerConfiguration) {
    TTextPrinter* a = GetPrinter(QStringLiteral("MEM:cache;COLUNAS=30"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetPrinter(QStringLiteral("MEM:cache;COLUNAS=30")), a);
    TTextPrinter* b = GetPrinter(QStringLiteral("MEM:cache;colunas=30"));
    EXPECT_NE(b, a);
    EXPECT_EQ(b->Columns(), 30);
    EXPECT_EQ(GetPrinter(QString()), nullptr);
}

TEST(PrinterCache, LocalIsTheCallersPrinterOrTheDefaultOne) {
    TTextPrinter own(QStringLiteral("MEM:proprio"));
    EXPECT_EQ(GetPrinter(QStringLiteral("local:"), &own), &own);
    const QString defaultConfig = QStringLiteral("MEM:padrao;COLUNAS=33");
    // The second argument makes this configuration the default, and LOCAL: then finds the same
    // cached printer as the full string would.
    const TTextPrinter defaultPrinter(defaultConfig, true);
    EXPECT_EQ(DefaultPrinterParams(), defaultConfig);
    TTextPrinter* local = GetPrinter(QStringLiteral("LOCAL:"));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local, GetPrinter(defaultConfig));
    EXPECT_EQ(local->Columns(), 33);
}

TEST(PrinterCache, WarnsWhenItHoldsManyPrinters) {
    QList<UserInterface::Box> boxes;
    UserInterface::SetBoxHandler([&](const UserInterface::Box& box) {
        boxes << box;
        return box.defaultAnswer;
    });
    // Stops at the first warning, so the exact limit is not fixed here; 40 only bounds the loop.
    for (int i = 0; i < 40 && boxes.isEmpty(); ++i)
        ASSERT_NE(GetPrinter(QStringLiteral("MEM:muitas-%1").arg(i)), nullptr);
    // The handler refers to the local list, so it must go before the test returns.
    UserInterface::SetBoxHandler(nullptr);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("O número de impressoras em cache está muito alto."));
    EXPECT_EQ(boxes[0].icon, UserInterface::Icon::Warning);
    EXPECT_NE(GetPrinter(QStringLiteral("MEM:muitas-0")), nullptr);
}

TEST(PrinterCache, AQueueNameWithoutASpoolerIsAReportedFailure) {
    // A socket that does not exist makes the result independent of the queues installed on the
    // machine. The setting outlasts the test, hence the reset below.
    cupsSetServer("/quirel-teste-inexistente/cups.sock");
    QString error;
    TTextPrinter* p = GetPrinter(QStringLiteral("Cozinha;DRIVER=BEMATECH"), nullptr, &error);
    EXPECT_THROW(TTextPrinter(QStringLiteral("$%cozinha%")), EError);
    cupsSetServer(nullptr);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(error, QStringLiteral("Desculpe, não há impressoras instaladas."));
}
