#pragma once

#include <QString>
#include <functional>

// What the core asks of the user interface. Without a display nothing is installed:
// a box becomes a line in the log and takes its default answer, so an unattended
// service never blocks on one.
namespace UserInterface {

enum class Icon { Information, Warning, Error, Question };
enum class Buttons { Ok, YesNo, YesNoCancel };
enum class Answer { Ok, Yes, No, Cancel };

struct Box {
    QString title;
    QString text;
    Icon icon = Icon::Information;
    Buttons buttons = Buttons::Ok;
    Answer defaultAnswer = Answer::Ok;
};

using BoxHandler = std::function<Answer(const Box&)>;
using OpenHandler = std::function<bool(const QString& path)>;
using ModifierHandler = std::function<bool(bool shift, bool ctrl)>;
using WaitCursorHandler = std::function<void(bool busy)>;

void SetBoxHandler(BoxHandler handler);
void SetOpenHandler(OpenHandler handler);
void SetModifierHandler(ModifierHandler handler);
void SetWaitCursorHandler(WaitCursorHandler handler);
// The title of every box: the application's title.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

Answer ShowBox(Box box);
// Opens a file for the user (the shell's "open"); without a display, logs its path.
bool OpenDocument(const QString& path);
// True while the named keyboard modifiers are all held down; never without a display.
bool ModifiersHeld(bool shift, bool ctrl);
// Shows or restores the hourglass cursor.
void SetWaitCursor(bool busy);
// The splash window: a message while the program starts (a log line without a display).
using SplashHandler = std::function<void(const QString& message, bool visible)>;
void SetSplashHandler(SplashHandler handler);
void SplashMessage(const QString& message);
void SplashVisible(bool visible);
// A line in the service log (standard error, and the log sink when one is installed), its
// control characters escaped (OneLine).
void Log(const QString& text);
// Also receives every log line, timestamp and line feed included (a log file).
using LogSink = std::function<void(const QString& line)>;
void SetLogSink(LogSink sink);
// The text as one line of the log or of a list: every control character (line breaks,
// tabs, NUL, the Unicode line and paragraph separators) written as an escape ("\n",
// "\x00", "\u2028"), so that nothing written by others can pass for a line of its own.
QString OneLine(const QString& text);

} // namespace UserInterface
