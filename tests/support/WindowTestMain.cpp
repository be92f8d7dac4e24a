// The service's tests drive windows: they need a QApplication, on the offscreen platform
// unless another one is asked for, and never the user's own settings folders.
#include "Lib/Forms/WidgetUserInterface.h"
#include "tests/support/PrivateTemp.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    const auto temporary = UsePrivateTemporaryFolder();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Quirel"));
    InstallQtTranslations(); // as the program does: Qt's own texts in Portuguese
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
