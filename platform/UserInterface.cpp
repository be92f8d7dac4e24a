/*
 * Routes what the core asks of the user to handlers set at run time, and falls back to a log line,
 * a default answer or nothing when one is not set. The handlers, the title and the splash text
 * live in function statics, reached through small accessors and shared by the whole process. Log
 * is where the fallbacks meet: it escapes the text through OneLine, stamps it, writes it to
 * standard error and then passes it to the sink.
 */
#include "platform/UserInterface.h"

#include <QDateTime>
#include <cstdio>

namespace UserInterface {
namespace {
// Built on first use, so a handler may be set while other files' static objects are still being
// constructed.
BoxHandler& boxHandler() {
    static BoxHandler h;
    return h;
}
OpenHandler& openHandler() {
    static OpenHandler h;
    return h;
}
ModifierHandler& modifierHandler() {
    static ModifierHandler h;
    return h;
}
WaitCursorHandler& waitCursorHandler() {
    static WaitCursorHandler h;
    return h;
}
SplashHandler& splashHandler() {
    static SplashHandler h;
    return h;
}
LogSink& logSink() {
    static LogSink s;
    return s;
}
QString& splashText() {
    static QString t;
    return t;
}
QString& title() {
    static QString t = QStringLiteral("Quirel");
    return t;
}
const char* iconName(Icon icon) {
    switch (icon) {
    case Icon::Warning:
        return "aviso";
    case Icon::Error:
        return "erro";
    case Icon::Question:
        return "pergunta";
    default:
        return "informação";
    }
}
} // namespace

void SetBoxHandler(BoxHandler handler) {
    boxHandler() = std::move(handler);
}
void SetOpenHandler(OpenHandler handler) {
    openHandler() = std::move(handler);
}
void SetModifierHandler(ModifierHandler handler) {
    modifierHandler() = std::move(handler);
}
void SetWaitCursorHandler(WaitCursorHandler handler) {
    waitCursorHandler() = std::move(handler);
}
bool ModifiersHeld(bool shift, bool ctrl) {
    const auto& h = modifierHandler();
    // An empty std::function throws when called, so it is tested first.
    return h && h(shift, ctrl);
}
void SetWaitCursor(bool busy) {
    if (const auto& h = waitCursorHandler()) h(busy);
}
void SetSplashHandler(SplashHandler handler) {
    splashHandler() = std::move(handler);
}
void SplashMessage(const QString& message) {
    // Kept with or without a handler, as SplashVisible shows this text again.
    splashText() = message;
    if (const auto& h = splashHandler())
        h(message, true);
    else
        Log(message);
}
void SplashVisible(bool visible) {
    if (const auto& h = splashHandler()) h(splashText(), visible);
}
void SetApplicationTitle(const QString& t) {
    title() = t;
}
QString ApplicationTitle() {
    return title();
}

Answer ShowBox(Box box) {
    if (box.title.isEmpty()) box.title = title();
    if (const auto& h = boxHandler()) return h(box);
    QString text = box.text;
    // Pairs go first: with the line feed replaced alone, OneLine would write the carriage return
    // left over as \r.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Log(QStringLiteral("[%1] %2").arg(QLatin1String(iconName(box.icon)), text));
    return box.defaultAnswer;
}

bool OpenDocument(const QString& path) {
    if (const auto& h = openHandler()) return h(path);
    Log(QStringLiteral("Arquivo gerado: %1").arg(path));
    return false;
}

QString OneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The short escapes come before the range that holds them too: a tab gives \t, while 0x1b
        // gives \x1b.
        if (u == u'\n')
            line += QLatin1String("\\n");
        else if (u == u'\r')
            line += QLatin1String("\\r");
        else if (u == u'\t')
            line += QLatin1String("\\t");
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            line += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else if (u == 0x2028 || u == 0x2029)
            line += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            line += c;
    }
    return line;
}

void Log(const QString& text) {
    // The line feed is added after OneLine, which would escape it.
    const QString line =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
        OneLine(text) + QLatin1Char('\n');
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    // The sink must not call Log, which would call it again without end.
    if (const auto& sink = logSink()) sink(line);
}

void SetLogSink(LogSink sink) {
    logSink() = std::move(sink);
}

} // namespace UserInterface
