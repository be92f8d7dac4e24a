/*
 * Keeps a journal of delivered tickets in a file of fixed 32-byte notes and later moves it into
 * the database. Anotar opens the file when needed and appends one note per ticket; Assentar reads
 * the notes back, updates the tickets and their orders, then closes and removes the file. The path
 * is worked out once, in the constructor, and stays empty when the user has no data folder, in
 * which case Anotar returns false and Assentar does nothing. The database comes before the
 * removal, so an error there leaves the notes to be recorded again.
 */
#include "printing/DiarioDeEntregas.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "ledger/PAFCodigos.h"
#include "platform/Clock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One delivery as the file holds it.
struct Nota {
    quint32 marca;
    quint32 soma; // of the fields after it
    qint64 pedidoID;
    qint64 ticketID;
    qint64 momento; // when the printer took it (TDateTime::totalMs)
};
// The struct goes to the file as raw bytes: 4 + 4 + 3 * 8 = 32 leaves no padding, and a changed
// layout would make the notes already on disk unreadable.
static_assert(sizeof(Nota) == 32);

constexpr quint32 Marca = 0x31455451; // "QTE1"
// The most orders one statement marks printed.
constexpr int PedidosPorVez = 50;

quint32 somaDe(const Nota& n) {
    // FNV-1a over the fields after the sum.
    quint32 h = 2166136261u;
    // Covers 24 bytes, from pedidoID at offset 8 to the end at 32.
    const auto* b = reinterpret_cast<const unsigned char*>(&n.pedidoID);
    for (size_t i = 0; i < sizeof(Nota) - offsetof(Nota, pedidoID); ++i)
        h = (h ^ b[i]) * 16777619u;
    return h;
}

QString pasta() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/quirel/entregas");
}

// The notes the file holds whole, in the order they were written. A piece the machine lost
// the end of is passed over: each note is found again by its mark and sum.
std::vector<Nota> lerNotas(const QString& caminho) {
    std::vector<Nota> notas;
    // A missing file reads as no notes, and so does a symbolic link, which O_NOFOLLOW refuses.
    const int fd =
        ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return notas;
    QByteArray dados;
    char bloco[8192];
    for (ssize_t lidos; (lidos = ::read(fd, bloco, sizeof bloco)) > 0;)
        dados.append(bloco, lidos);
    ::close(fd);
    // After 10 stray bytes the loop tries offsets 0 to 9, finds the note at 10 and goes on at 42.
    for (qsizetype i = 0; i + qsizetype(sizeof(Nota)) <= dados.size();) {
        Nota n;
        // Copied, since a note found at an odd offset is not aligned for its fields.
        std::memcpy(&n, dados.constData() + i, sizeof n);
        if (n.marca == Marca && n.soma == somaDe(n)) {
            notas.push_back(n);
            i += qsizetype(sizeof n);
        } else {
            ++i;
        }
    }
    return notas;
}

} // namespace

TDiarioDeEntregas::TDiarioDeEntregas(TConnection& connection)
    : m_connection(connection), m_pasta(pasta()) {
    if (m_pasta.isEmpty()) return;
    // The hash turns the database's identity and the computer's number into a file name of 16
    // hexadecimal digits, the same for the same pair.
    const QByteArray chave = (connection.spec().identity() + QLatin1Char('|') +
                              QString::number(SessionInfo().ComputerID))
                                 .toUtf8();
    m_caminho = m_pasta + QLatin1Char('/') +
                QString::fromLatin1(
                    QCryptographicHash::hash(chave, QCryptographicHash::Sha1).toHex().left(16)) +
                QStringLiteral(".entregas");
}

TDiarioDeEntregas::~TDiarioDeEntregas() {
    if (m_fd >= 0) ::close(m_fd);
}

bool TDiarioDeEntregas::Anotar(qint64 pedidoID, qint64 ticketID) {
    if (m_falhou || m_caminho.isEmpty()) return false;
    if (m_fd < 0) {
        QDir().mkpath(m_pasta);
        ::chmod(QFile::encodeName(m_pasta).constData(), 0700);
        m_fd = ::open(QFile::encodeName(m_caminho).constData(),
                      O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0) {
            m_falhou = true;
            return false;
        }
    }
    Nota n{Marca, 0, pedidoID, ticketID, Clock::Now().totalMs()};
    n.soma = somaDe(n);
    // A short write counts as a failure; lerNotas steps over the piece it leaves.
    if (::write(m_fd, &n, sizeof n) != ssize_t(sizeof n)) {
        m_falhou = true;
        return false;
    }
    return true;
}

void TDiarioDeEntregas::Assentar() {
    if (m_caminho.isEmpty()) return;
    const std::vector<Nota> notas = lerNotas(m_caminho);
    if (!notas.empty()) {
        // Lost with the machine (not with the program), these marks only print their tickets
        // once more, as reprints: they need not wait for the disk.
        const TDurability marcas(m_connection, TConnection::Durability::System);
        // Inside a caller's transaction the commit or rollback is left to the caller.
        const bool propria = !m_connection.inTransaction();
        if (propria) m_connection.beginTrans();
        try {
            // Tickets that have a date keep it, so recording the same notes twice changes nothing.
            TStatement entregue(m_connection, QStringLiteral("UPDATE vwTickets SET\n"
                                                             "  Edicao = GETDATE(),\n"
                                                             "  Entregue = :Entregue\n"
                                                             "WHERE\n"
                                                             "  (TicketID = :TicketID) AND\n"
                                                             "  (Entregue IS NULL)"));
            std::vector<qint64> pedidos;
            for (const Nota& n : notas) {
                entregue.execute(
                    {QVariant::fromValue(TDateTime::fromTotalMs(n.momento)), n.ticketID});
                // Drops repeats that follow each other: 5, 5, 7, 5 gives 5, 7, 5. One left over
                // does no harm, as the update skips orders already marked.
                if (pedidos.empty() || pedidos.back() != n.pedidoID) pedidos.push_back(n.pedidoID);
            }
            const QString impresso = QString::number(PAFStatus::Impresso);
            ExecuteForList(
                m_connection,
                QStringLiteral("UPDATE vwPedidos SET\n"
                               "  Edicao = GETDATE(),\n"
                               "  Status = Status | ") +
                    impresso +
                    QStringLiteral("\n"
                                   "WHERE\n"
                                   "  ((Status & ") +
                    impresso +
                    QStringLiteral(") = 0) AND\n"
                                   "  (NOT EXISTS (SELECT 1 FROM vwTickets T WHERE (T.PedidoID "
                                   "= vwPedidos.PedidoID) AND (T.Entregue IS NULL))) AND\n"
                                   "  (NOT EXISTS (SELECT 1 FROM vwImpressoesPendentes I WHERE "
                                   "I.PedidoID = vwPedidos.PedidoID)) AND\n"
                                   "  PedidoID IN "),
                QString(), {}, pedidos, PedidosPorVez);
            if (propria) m_connection.commitTrans();
        } catch (...) {
            if (propria && m_connection.inTransaction()) m_connection.rollbackTrans();
            throw;
        }
    }
    // The next Anotar must open a new file: the old descriptor would write to one that no longer
    // has a name.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    ::unlink(QFile::encodeName(m_caminho).constData());
}
