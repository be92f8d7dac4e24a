#pragma once

#include <QByteArray>
#include <QString>

// Printers that are not spooler queues: a printer on the network that takes raw bytes on a
// TCP port, and a device file (a printer port, or any file). A printer that does not answer
// costs a short bounded wait, and a stop request ends any wait at once.
namespace PrinterDevice {

constexpr quint16 DefaultRawPort = 9100;
constexpr int ConnectTimeoutMs = 3000;
// For a network printer to take one document and close the connection, and for a device
// file to take its bytes, unless the printer's WAIT option says otherwise.
constexpr int DeliveryTimeoutMs = 5000;

struct Result {
    bool delivered = false;
    bool unavailable = false; // the printer could not be reached or opened at all
    bool interrupted = false; // a stop request ended the wait: nothing is known of the printer
    QString error;            // why not, in Portuguese
};

// The document on a TCP connection with host:port. It is delivered only when the printer
// has taken every byte: the connection's send queue is empty (the printer acknowledged
// each byte) and, once we close our side, the printer closes its side without a reset,
// all within timeoutMs (0: DeliveryTimeoutMs) after the connection.
Result SendToSocket(const QString& host, quint16 port, const QByteArray& data, int timeoutMs = 0);
// Every byte written to the file, after what it already holds. A missing file is created,
// except under /dev.
Result WriteToFile(const QString& path, const QByteArray& data, int timeoutMs = 0);

// A cheap check of whether a printer answers, asked again and again without waiting: for a
// network printer, a connection attempt (closed without sending anything); for a device
// file, opening it.
class Probe {
public:
    enum class State { Pending, Answered, Failed };
    static Probe ForSocket(const QString& host, quint16 port);
    static Probe ForFile(const QString& path);
    ~Probe();
    Probe(Probe&& other) noexcept;
    Probe& operator=(Probe&& other) noexcept;
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;

    // Waits at most waitMs for the answer; a connection that has not answered after
    // ConnectTimeoutMs has failed.
    State state(int waitMs = 0);

private:
    Probe() = default;
    int m_fd = -1;
    State m_state = State::Failed;
    qint64 m_startedMs = 0;
};

} // namespace PrinterDevice
