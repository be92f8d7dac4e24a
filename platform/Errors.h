#pragma once

#include <QString>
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
    using EError::EError;
};
