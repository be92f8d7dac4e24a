#include "platform/UserInterface.h"

#include <gtest/gtest.h>

// What others wrote never passes for a line of its own in the log or the list.
TEST(OneLine, ControlCharactersAreWrittenAsEscapes) {
    const struct {
        // A QString, because one case holds a zero character, where a C string would end.
        QString text;
        const char* line;
    } cases[] = {
        {QStringLiteral("sem gelo, limão"), "sem gelo, limão"},
        {QStringLiteral("x\n2026-12-21 12:00:00 Serviço parado."),
         "x\\n2026-12-21 12:00:00 Serviço parado."},
        {QStringLiteral("a\r\nb\tc"), "a\\r\\nb\\tc"},
        {QStringLiteral("sem") + QChar(0) + QStringLiteral("sal"), "sem\\x00sal"},
        {QStringLiteral("\x1b[2Jlimpa"), "\\x1b[2Jlimpa"},
        {QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), "a\\x85b"},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029),
         "a\\u2028b\\u2029"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UserInterface::OneLine(c.text).toStdString(), c.line);
}
