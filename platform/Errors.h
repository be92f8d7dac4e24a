#pragma once

#include <QString>
#include <QVariantList>
#include <exception>

// The program's errors: every one carries a Portuguese text for the user.
class EError : public std::exception {
public:
    explicit EError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Ends the current operation without a message: a box has already said why.
class EAbort : public EError {
public:
    EAbort() : EError(QStringLiteral("Operação abortada.")) {}
};

// A state that must not occur.
class EAssertionFailed : public EError {
public:
    using EError::EError;
};

// An error reported by the database engine or its driver.
class EDatabaseError : public EError {
public:
    // What the engine said the failure was about, where it says so.
    enum class Fault {
        Other,
        Busy,     // another program holds the database longer than the wait allows
        Damaged,  // the file is not a sound database
        ReadOnly, // the database cannot be written
    };
    explicit EDatabaseError(QString message, Fault fault = Fault::Other)
        : EError(std::move(message)), m_fault(fault) {}
    Fault fault() const noexcept { return m_fault; }

private:
    Fault m_fault;
};

// A statement the database refused because it would break a unique index, a key or a
// required value (the text is the engine's).
class EIntegrityViolation : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Ends the program at once (a fatal start-up error with halt).
class EHalt : public EAbort {};

// ---- Raisers ----------------------------------------------------------------------------

[[noreturn]] void RaiseError(const QString& text);
// A refusal: "Desculpe, " + text.
[[noreturn]] void RaiseSorry(const QString& text);
[[noreturn]] void RaiseSorryFmt(const char* format, const QVariantList& arguments);
[[noreturn]] void RaiseAssertion(const QString& text);
// Shows the refusal as a warning, then ends the operation silently.
[[noreturn]] void WarnAndAbort(const QString& text);

// ---- Fatal errors ---------------------------------------------------------------------

// A program whose fatal errors end it (the session module turns this on while it lives;
// turning it on again starts afresh). Until then a fatal error is raised as a plain error,
// so that a library used on its own reports it to its caller.
void SetFatalErrorsEndProgram(bool on);
// The program cannot go on: shows the message (when there is one) followed by "O aplicativo
// será finalizado.", asks the application to end with code 1 and raises EHalt (halt) or a
// silent abort.
[[noreturn]] void RaiseFatal(const QString& message, bool halt);
// True once a fatal error has ended the program.
bool ProgramEnding();
