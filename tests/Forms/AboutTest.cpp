// The About box speaks Brazilian numbers whatever the machine's locale.
#include "Lib/Forms/fmSobre.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(AboutBox, NumbersFollowTheBrazilianConventionsAndTheDiskBarIsLabelled) {
    const QLocale before;
    // The default locale is changed before the form is built and put back right after, so the
    // texts are made under American rules, where 1024 would be grouped with a comma.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    T_fmSobre about;
    QLocale::setDefault(before);
    const auto text = [&](const char* name) {
        const auto* label = about.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(ausente)");
    };
    // Groups of three need a dot: "1.024 MB" matches, "1,024 MB" and "1024 MB" do not.
    const QRegularExpression megabytes(QStringLiteral("^\\d{1,3}(\\.\\d{3})* MB$"));
    const QString memory = text("lbNMemoriaFisica");
    ASSERT_TRUE(memory.startsWith(QStringLiteral("Memória física: "))) << memory.toStdString();
    // The label "Memória física: " takes 16 characters, so the number starts at index 16.
    EXPECT_TRUE(megabytes.match(memory.mid(16)).hasMatch()) << memory.toStdString();
    const QRegularExpression disk(QStringLiteral(
        "^Espaço em disco: \\d{1,3}(\\.\\d{3})* MB livres de \\d{1,3}(\\.\\d{3})* MB$"));
    EXPECT_TRUE(disk.match(text("lbEspacoEmDisco")).hasMatch())
        << text("lbEspacoEmDisco").toStdString();
}
