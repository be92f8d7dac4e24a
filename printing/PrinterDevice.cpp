#include "printing/PrinterDevice.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace PrinterDevice {
namespace {

Result failure(bool unavailable, const QString& error) {
    return {false, unavailable, error};
}

QString socketReason(const QTcpSocket& socket) {
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("endereço não encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("sem resposta");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("a impressora encerrou a conexão");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("falha na rede");
    default:
        return socket.errorString();
    }
}

QString fileReason(int error) {
    switch (error) {
    case ENOENT:
        return QStringLiteral("não existe");
    case EACCES:
    case EPERM:
        return QStringLiteral("acesso negado");
    case ENXIO:
    case ENODEV:
        return QStringLiteral("o dispositivo não está pronto");
    case EBUSY:
        return QStringLiteral("o dispositivo está ocupado");
    case EAGAIN:
        return QStringLiteral("o dispositivo não recebeu os dados a tempo");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Keeps a pipe whose reader went away from ending the program: the write fails with EPIPE
// instead, and the signal it raised is taken back before the mask is restored.
class PipeSignalBlock {
public:
    PipeSignalBlock() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~PipeSignalBlock() {
        const timespec none{0, 0};
        while (sigtimedwait(&m_pipe, nullptr, &none) > 0) {
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
};

} // namespace

Result SendToSocket(const QString& host, quint16 port, const QByteArray& data) {
    const QString address = QStringLiteral("%1:%2").arg(host).arg(port);
    const QDeadlineTimer deadline(DeliveryTimeoutMs);
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return failure(true, QStringLiteral("A impressora em %1 não está disponível: %2.")
                                 .arg(address, socketReason(socket)));
    qint64 written = socket.write(data);
    while (written == data.size() && socket.bytesToWrite() > 0 && !deadline.hasExpired())
        if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) break;
    if (written != data.size() || socket.bytesToWrite() > 0) {
        const qint64 sent = written - socket.bytesToWrite();
        const bool late = socket.error() == QAbstractSocket::UnknownSocketError ||
                          socket.error() == QAbstractSocket::SocketTimeoutError;
        const QString what =
            late ? QStringLiteral("não recebeu o documento a tempo")
                 : QStringLiteral("não recebeu o documento: ") + socketReason(socket);
        socket.abort();
        return failure(false, QStringLiteral("A impressora em %1 %2 (%3 de %4 bytes enviados).")
                                  .arg(address, what)
                                  .arg(qMax<qint64>(sent, 0))
                                  .arg(data.size()));
    }
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(int(qMax<qint64>(deadline.remainingTime(), 0)));
    return {true, false, QString()};
}

Result WriteToFile(const QString& path, const QByteArray& data) {
    int flags = O_WRONLY | O_APPEND | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (!path.startsWith(QLatin1String("/dev/"))) flags |= O_CREAT;
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0644);
    if (fd < 0)
        return failure(true,
                       QStringLiteral("O dispositivo de impressão %1 não está disponível: %2.")
                           .arg(path, fileReason(errno)));
    const QDeadlineTimer deadline(DeliveryTimeoutMs);
    const PipeSignalBlock pipeSignal;
    qint64 written = 0;
    int error = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            error = errno;
            break;
        }
        pollfd p{fd, POLLOUT, 0};
        const int wait = int(deadline.remainingTime());
        if (wait <= 0 || ::poll(&p, 1, wait) <= 0) {
            error = EAGAIN;
            break;
        }
    }
    ::close(fd);
    if (written < data.size())
        return failure(false,
                       QStringLiteral("O dispositivo de impressão %1 falhou: %2 (%3 de %4 bytes).")
                           .arg(path, fileReason(error))
                           .arg(written)
                           .arg(data.size()));
    return {true, false, QString()};
}

} // namespace PrinterDevice
