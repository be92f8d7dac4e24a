#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// A device part that is never written to: documents are finished without delivery.
inline QString undelivered(const QString& options) {
    return QStringLiteral("/quirel-teste-inexistente/nunca.prn;") + options;
}

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the event loop for a moment.
inline void pumpEvents(int ms = 20) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A raw printer on loopback: what each connection sent, once it is closed.
class RawPrinterListener {
public:
    explicit RawPrinterListener(quint16 port = 0) {
        m_server.listen(QHostAddress::LocalHost, port);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                auto data = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [socket, data] { *data += socket->readAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, data] {
                    *data += socket->readAll();
                    documents << *data;
                    socket->deleteLater();
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool listening() const { return m_server.isListening(); }
    // Until count connections have been closed, or ms have passed.
    bool waitFor(qsizetype count, int ms = 5000) {
        const QDeadlineTimer deadline(ms);
        while (documents.size() < count && !deadline.hasExpired())
            pumpEvents();
        return documents.size() >= count;
    }

    QList<QByteArray> documents;

private:
    QTcpServer m_server;
};
