/*
 * Talks to the CUPS scheduler over a connection opened for each call and closed when the call
 * returns. PrintRaw creates a job, streams its bytes and finishes it, cancelling the job if a step
 * after its creation fails; PrintFile leaves these steps to CUPS. Failures become a Result through
 * lastError or refused, which read the error CUPS keeps from its last call, so they must run
 * before another CUPS request.
 */
#include "platform/Spooler.h"

#include <cups/cups.h>

#include <memory>

namespace Spooler {
namespace {

constexpr int ConnectTimeoutMs = 3000;
constexpr double ReplyTimeoutSeconds = 5.0;

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpCloser>;

// A null password ends the authentication, so CUPS does not prompt on the terminal.
const char* noPassword(const char*, http_t*, const char*, const char*, void*) {
    return nullptr;
}

// A connection of its own to the scheduler, bounded in time: an unattended program must not
// wait long for it, nor for a password.
Connection connect() {
    cupsSetPasswordCB2(noPassword, nullptr);
    Connection http(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                 ConnectTimeoutMs, nullptr));
    if (http) httpSetTimeout(http.get(), ReplyTimeoutSeconds, nullptr, nullptr);
    return http;
}

Result unreachable() {
    return {Outcome::Unavailable, QStringLiteral("o serviço de impressão (CUPS) não responde")};
}

Result lastError(Outcome outcome) {
    return {outcome, QString::fromUtf8(cupsLastErrorString())};
}

QStringList queues(http_t* http) {
    QStringList names;
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const attributes[] = {"printer-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr,
                  attributes);
    // cupsDoRequest frees the request itself; the response is the caller's to delete.
    ipp_t* response = cupsDoRequest(http, request, "/");
    if (!response) return names;
    // The reply repeats the attribute, once per queue, so one value is read from each.
    for (ipp_attribute_t* a = ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
         a = ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
        names << QString::fromUtf8(ippGetString(a, 0, nullptr));
    ippDelete(response);
    return names;
}

// A job the scheduler did not take: the queue is gone, or it refused.
Result refused(http_t* http, const QString& printer) {
    // Read before queues() sends a request of its own, which replaces the last error.
    Result r = lastError(Outcome::Failed);
    // The names are compared without case. An unanswered list comes back empty and so also gives
    // Unavailable.
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ||
        !queues(http).contains(printer, Qt::CaseInsensitive))
        r.outcome = Outcome::Unavailable;
    return r;
}

} // namespace

QStringList InstalledPrinters() {
    Connection http = connect();
    return http ? queues(http.get()) : QStringList();
}

QString DefaultPrinter() {
    Connection http = connect();
    if (!http) return QString();
    // CUPS returns null when there is no default, which fromUtf8 turns into an empty string.
    return QString::fromUtf8(cupsGetDefault2(http.get()));
}

Result PrintRaw(const QString& printer, const QString& documentName, const QByteArray& data) {
    Connection http = connect();
    if (!http) return unreachable();
    const QByteArray name = printer.toUtf8();
    const QByteArray title = documentName.toUtf8();
    const int job = cupsCreateJob(http.get(), name.constData(), title.constData(), 0, nullptr);
    // A job ID of 0 means that no job was created, so there is nothing to cancel.
    if (job == 0) return refused(http.get(), printer);
    const auto fail = [&] {
        // The error is taken before the cancel, which would replace it.
        Result r = lastError(Outcome::Failed);
        cupsCancelJob2(http.get(), name.constData(), job, 0);
        return r;
    };
    if (cupsStartDocument(http.get(), name.constData(), job, title.constData(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE)
        return fail();
    if (cupsWriteRequestData(http.get(), data.constData(), size_t(data.size())) !=
        HTTP_STATUS_CONTINUE)
        return fail();
    // The IPP successes run up to this status, so attributes ignored or in conflict still count as
    // accepted.
    if (cupsFinishDocument(http.get(), name.constData()) > IPP_STATUS_OK_CONFLICTING) return fail();
    return {Outcome::Printed, QString()};
}

Result PrintFile(const QString& printer, const QString& documentName, const QString& path) {
    Connection http = connect();
    if (!http) return unreachable();
    const QByteArray name = printer.toUtf8();
    if (cupsPrintFile2(http.get(), name.constData(), path.toLocal8Bit().constData(),
                       documentName.toUtf8().constData(), 0, nullptr) == 0)
        return refused(http.get(), printer);
    return {Outcome::Printed, QString()};
}

} // namespace Spooler
