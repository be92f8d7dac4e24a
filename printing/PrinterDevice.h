#pragma once

#include <QByteArray>
#include <QString>

// Printers that are not spooler queues: a printer on the network that takes raw bytes on a
// TCP port, and a device file (a printer port, or any file). A printer that does not answer
// costs a short bounded wait.
namespace PrinterDevice {

constexpr quint16 DefaultRawPort = 9100;
constexpr int ConnectTimeoutMs = 3000;
// For the whole delivery of one document, connection included.
constexpr int DeliveryTimeoutMs = 5000;

struct Result {
    bool delivered = false;
    bool unavailable = false; // the printer could not be reached or opened at all
    QString error;            // why not, in Portuguese
};

// Every byte written to a TCP connection with host:port.
Result SendToSocket(const QString& host, quint16 port, const QByteArray& data);
// Every byte written to the file, after what it already holds. A missing file is created,
// except under /dev.
Result WriteToFile(const QString& path, const QByteArray& data);

} // namespace PrinterDevice
