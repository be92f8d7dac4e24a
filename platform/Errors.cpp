/*
 * Raises the program's errors as EError exceptions, putting the Portuguese wording in on the way.
 * RaiseFatal follows one process-wide state: SetFatalErrorsEndProgram arms it, and ProgramEnding
 * reports whether a fatal error has since struck.
 */
#include "platform/Errors.h"

#include "platform/Formatos.h"
#include "platform/Messages.h"

#include <QCoreApplication>

namespace {
QString sorryPrefix(const QString& text) {
    return QStringLiteral("Desculpe, ") + text;
}

struct FatalState {
    bool endsProgram = false;
    bool ending = false;
};
FatalState& fatal() {
    static FatalState s;
    return s;
}
} // namespace

void WarnAndAbort(const QString& text) {
    ShowWarning(sorryPrefix(text));
    throw EAbort();
}

void RaiseError(const QString& text) {
    throw EError(text);
}
void RaiseSorry(const QString& text) {
    throw EError(sorryPrefix(text));
}
void RaiseSorryFmt(const char* format, const QVariantList& arguments) {
    RaiseSorry(Format(format, arguments));
}
void RaiseAssertion(const QString& text) {
    throw EAssertionFailed(text + QStringLiteral(" (D:\\Projetos\\Lib\\Funcoes, line 3105)"));
}

void SetFatalErrorsEndProgram(bool on) {
    fatal() = FatalState{on, false};
}

void RaiseFatal(const QString& message, bool halt) {
    if (!fatal().endsProgram) RaiseError(message);
    // Set before the box is shown, so code that runs while it is open already sees ProgramEnding()
    // true.
    fatal().ending = true;
    if (!message.isEmpty())
        ShowError(message + QStringLiteral("\n\n") +
                  QStringLiteral("O aplicativo será finalizado."));
    // exit() only asks the event loop to stop and then returns; the throw below is what leaves the
    // current operation.
    if (QCoreApplication::instance()) QCoreApplication::exit(1);
    if (halt) throw EHalt();
    throw EAbort();
}

bool ProgramEnding() {
    return fatal().ending;
}
