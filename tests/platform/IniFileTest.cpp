// The INI codec with the semantics of the Windows profile functions, on files written as
// the suite's Windows programs write them.
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString path(const char* name = "teste.ini") const {
        return dir.filePath(QString::fromLatin1(name));
    }
    void writeBytes(const QByteArray& bytes, const char* name = "teste.ini") const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray readBytes(const char* name = "teste.ini") const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// A preferences file of a Windows station: code page 1252, CRLF, accented keys and
// sections, spaces, "\" and "/" in keys, comma texts, comments, a value with ";".
const QByteArray kWindowsFile = "; prefer\xeancias do usu\xe1rio\r\n"
                                "[_fmPRQuirel]\r\n"
                                "Window=0,10,20,300,200\r\n"
                                "lvPedidosPre\xe7o=80\r\n"
                                "lvPedidosPre\xe7o Total=90\r\n"
                                "\r\n"
                                "[ComboBoxItems]\r\n"
                                "Cliente=|Maria,\"Ana Paula\",Jos\xe9|\r\n"
                                "Observa\xe7\xf5"
                                "es = \"  sem sal; bem passado  \"\r\n"
                                "\r\n"
                                "[Relat\xf3rios\\Vendas]\r\n"
                                "Caminho/Arquivo=C:\\Relat\xf3rios\\vendas.qr2\r\n"
                                "Pre\x80o=\x93"
                                "aspas\x94\r\n"
                                "Valor=1,5\r\n";

} // namespace

TEST_F(IniFileTest, ReadsWhatTheWindowsProgramsWrite) {
    writeBytes(kWindowsFile);
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(QStringLiteral("_fmprquirel"), QStringLiteral("Window")),
              QStringLiteral("0,10,20,300,200"));
    // Keys with spaces and accents, found without regard to case.
    EXPECT_EQ(
        ini.readInteger(QStringLiteral("_fmPRQuirel"), QStringLiteral("LVPEDIDOSPREÇO TOTAL"), 0),
        90);
    EXPECT_EQ(ini.readInteger(QStringLiteral("_fmPRQuirel"), QStringLiteral("lvPedidosPreço"), 0),
              80);
    // A comma text is one value, not a list; quotes around a whole value go, ";" stays.
    EXPECT_EQ(ini.readString(QStringLiteral("ComboBoxItems"), QStringLiteral("Cliente")),
              QStringLiteral("|Maria,\"Ana Paula\",José|"));
    EXPECT_EQ(ini.readString(QStringLiteral("ComboBoxItems"), QStringLiteral("observações")),
              QStringLiteral("  sem sal; bem passado  "));
    // "\" and "/" are part of section and key names.
    EXPECT_EQ(
        ini.readString(QStringLiteral("RELATÓRIOS\\VENDAS"), QStringLiteral("Caminho/Arquivo")),
        QStringLiteral("C:\\Relatórios\\vendas.qr2"));
    EXPECT_EQ(ini.readString(QStringLiteral("Relatórios\\Vendas"), QStringLiteral("Pre€o")),
              QStringLiteral("“aspas”"));
    EXPECT_DOUBLE_EQ(
        ini.readFloat(QStringLiteral("Relatórios\\Vendas"), QStringLiteral("Valor"), 0), 1.5);
    EXPECT_EQ(ini.keys(QStringLiteral("_fmPRQuirel")),
              (QStringList{QStringLiteral("Window"), QStringLiteral("lvPedidosPreço"),
                           QStringLiteral("lvPedidosPreço Total")}));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("_fmPRQuirel"), QStringLiteral("; prefer")));
}

// Writing changes the lines it writes and nothing else: the other sections, the comments,
// the spelling of keys, the code page and the line endings stay byte for byte.
TEST_F(IniFileTest, SavingKeepsEveryOtherByte) {
    writeBytes(kWindowsFile);
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    ini.writeInteger(QStringLiteral("_FMPRQUIREL"), QStringLiteral("LVPEDIDOSPREÇO"), 75);
    ini.writeString(QStringLiteral("_fmPRQuirel"), QStringLiteral("lvPedidosUN"),
                    QStringLiteral("27"));
    ini.writeString(QStringLiteral("Novos ítens"), QStringLiteral("Chave"), QStringLiteral("ção"));
    ASSERT_TRUE(ini.save());

    QByteArray expected = kWindowsFile;
    expected.replace("lvPedidosPre\xe7o=80\r\n", "lvPedidosPre\xe7o=75\r\n");
    expected.replace("lvPedidosPre\xe7o Total=90\r\n",
                     "lvPedidosPre\xe7o Total=90\r\nlvPedidosUN=27\r\n");
    expected += "\r\n[Novos \xedtens]\r\nChave=\xe7\xe3o\r\n";
    EXPECT_EQ(readBytes(), expected);

    ini.deleteKey(QStringLiteral("_fmPRQuirel"), QStringLiteral("lvPedidosUN"));
    ini.eraseSection(QStringLiteral("Novos ítens"));
    ASSERT_TRUE(ini.save());
    QByteArray restored = kWindowsFile;
    restored.replace("lvPedidosPre\xe7o=80\r\n", "lvPedidosPre\xe7o=75\r\n");
    EXPECT_EQ(readBytes(), restored + "\r\n"); // the blank line that separated the new section
}

TEST_F(IniFileTest, KeepsLineEndingsByteOrderMarkAndUtf8) {
    const QByteArray unix =
        "\xEF\xBB\xBF[AppInfo]\nNetFileDir=/srv/quirel/dados/\n\n[ADOConnection]\n"
        "ConnectionString=Provider=SQLite;Data Source=quirel.db\n; fim";
    writeBytes(unix);
    IniFile ini(path());
    ASSERT_TRUE(ini.load());
    EXPECT_EQ(ini.readString(QStringLiteral("adoconnection"), QStringLiteral("connectionstring")),
              QStringLiteral("Provider=SQLite;Data Source=quirel.db"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(), unix);

    ini.writeString(QStringLiteral("AppInfo"), QStringLiteral("TempDir"), QStringLiteral("/tmp/é"));
    ini.writeString(QStringLiteral("Último"), QStringLiteral("Chave"), QStringLiteral("1"));
    ASSERT_TRUE(ini.save());
    EXPECT_EQ(readBytes(),
              QByteArray(
                  "\xEF\xBB\xBF[AppInfo]\nNetFileDir=/srv/quirel/dados/\nTempDir=/tmp/\xc3\xa9\n\n"
                  "[ADOConnection]\nConnectionString=Provider=SQLite;Data Source=quirel.db\n; fim\n"
                  "\n[\xc3\x9altimo]\nChave=1\n"));
}

TEST_F(IniFileTest, CodePage1252RoundTripsEveryByte) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = IniFile::decodeWindows1252(all);
    EXPECT_EQ(IniFile::encodeWindows1252(text), all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));
    EXPECT_EQ(text.at(0xE7), QChar(0xE7));
    // What the code page lacks becomes "?", as the Windows functions write it.
    EXPECT_EQ(IniFile::encodeWindows1252(QStringLiteral("€ ção 日本")),
              QByteArray("\x80 \xe7\xe3o ??"));
}
