// The configuration text of a character printer: read option by option and written back in
// its order, with only the options that are set.
#include "Lib/ConfigImpressora.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString& text) {
    return text.toStdString();
}

} // namespace

TEST(ConfigImpressora, IsWrittenBackAsItWasRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"$EPSON TM;DRIVER=EPSON_POS;COLUNAS=48", "$EPSON TM;DRIVER=EPSON_POS;COLUNAS=48"},
        // Names without regard to case; the options in their own order.
        {"FILE:;colunas=40;driver=bematech;cópias=-1",
         "FILE:;DRIVER=BEMATECH;COLUNAS=40;CÓPIAS=-1"},
        // What is not set is not written: zeros, a code page that is not a number, a buffer or
        // a wait below 1.
        {"MEM:;LINHAS=0;CODEPAGE=x;BUFFER=0;WAIT=-3;CÓPIAS=0", "MEM:"},
        {"MEM:;CODEPAGE=0", "MEM:;CODEPAGE=0"},
        // The switches: 0 and 1 are kept, a missing one stays undecided.
        {"socket://10.0.0.9:9100;GUILHOTINA=0;CONDENSADO=1",
         "socket://10.0.0.9:9100;CONDENSADO=1;GUILHOTINA=0"},
        // Options of other programs are kept after the edited ones, a quoted ";" with them.
        {"/dev/usb/lp0;FOO=\"a;b\";WAIT=5;BAR=1", "/dev/usb/lp0;WAIT=5;FOO=\"a;b\";BAR=1"},
    };
    for (const auto& [texto, reescrito] : cases) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(s(TConfigImpressora::Ler(QString::fromUtf8(texto)).Texto()), reescrito);
    }
}

TEST(ConfigImpressora, ReadsEachOptionAndLeavesTheSwitchesUndecidedWhenMissing) {
    const TConfigImpressora c = TConfigImpressora::Ler(QStringLiteral(
        " $EPSON TM ;DRIVER=EPSON_POS;COLUNAS=48;LINHAS=66;EJETAR=4;CODEPAGE=850;EXPANDIDO=0;"
        "CODIGODEBARRAS=1;BUFFER=4096;WAIT=12"));
    EXPECT_EQ(s(c.Dispositivo), "$EPSON TM");
    EXPECT_EQ(s(c.Driver), "EPSON_POS");
    EXPECT_EQ(c.Colunas, 48);
    EXPECT_EQ(c.Linhas, 66);
    EXPECT_EQ(c.Ejetar, 4);
    EXPECT_EQ(c.CodePage, 850);
    EXPECT_EQ(c.Expandido, std::optional<bool>(false));
    EXPECT_EQ(c.CodigoDeBarras, std::optional<bool>(true));
    EXPECT_FALSE(c.Condensado.has_value());
    EXPECT_FALSE(c.Guilhotina.has_value());
    EXPECT_EQ(c.Buffer, 4096);
    EXPECT_EQ(c.Wait, 12);
    EXPECT_TRUE(c.Outras.isEmpty());
}

TEST(ConfigImpressora, AnInstalledQueueUnderTheComputersNetworkName) {
    EXPECT_EQ(s(DispositivoInstalado(QStringLiteral("Cozinha"), false, QStringLiteral("CAIXA"))),
              "$Cozinha");
    EXPECT_EQ(s(DispositivoInstalado(QStringLiteral("Cozinha"), true, QStringLiteral("CAIXA"))),
              "$\\\\CAIXA\\Cozinha");
    EXPECT_EQ(
        s(DispositivoInstalado(QStringLiteral("\\\\BAR\\Termica"), true, QStringLiteral("CAIXA"))),
        "$\\\\BAR\\Termica");
}
