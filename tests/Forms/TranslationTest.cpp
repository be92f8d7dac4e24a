// Qt's own texts appear in Brazilian Portuguese, as the program installs them at start.
#include "Lib/Forms/WidgetUserInterface.h"

#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

// Installs the Qt translations and compares the captions a message box gives its standard buttons,
// without showing the box.
TEST(QtTranslations, StandardButtonsSpeakPortuguese) {
    ASSERT_TRUE(InstallQtTranslations()) << "traduções do Qt não instaladas";
    QMessageBox box(QMessageBox::Question, QString(), QStringLiteral("Sair?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // The ampersand marks the access key and may stand anywhere in the caption, so it is removed
    // before comparing.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Sim"));
    EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Não"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')),
              QStringLiteral("Cancelar"));
}
