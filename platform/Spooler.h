#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The local print spooler (the CUPS scheduler): its queues and the jobs sent to them. Every
// call waits a few seconds at most for the scheduler and never asks for a password.
namespace Spooler {

enum class Outcome {
    Printed,     // the scheduler accepted the whole job
    Unavailable, // no such queue, or the scheduler cannot be reached
    Failed       // the queue refused the job, or it broke off
};

struct Result {
    Outcome outcome = Outcome::Failed;
    QString detail; // the scheduler's own words, for the log
};

// The names of the scheduler's queues, in its order; empty when there is none or the
// scheduler does not answer.
QStringList InstalledPrinters();
// The scheduler's default queue; empty when there is none.
QString DefaultPrinter();
// One job of bytes the printer receives as they are.
Result PrintRaw(const QString& printer, const QString& documentName, const QByteArray& data);
// One job of a file the scheduler converts for the printer by its type.
Result PrintFile(const QString& printer, const QString& documentName, const QString& path);

} // namespace Spooler
