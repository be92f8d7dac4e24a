#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <deque>

// The envelope of a station message on the wire: one UDP datagram of at most 1,400 bytes
//
//   offset  size  field
//        0     4  magic "QVSM"
//        4     1  version (1)
//        5     4  the sender's computer id (vwComputadores), signed, little-endian
//        9     8  the time of sending, milliseconds since 1970-01-01 UTC, little-endian
//       17    16  nonce (random)
//       33     2  length of the text in bytes, little-endian
//       35     n  the text: the message's lines, each ended by CR LF, in UTF-16 little-endian
//     35+n    32  HMAC-SHA256 under the site key of the box name (UTF-8, upper case), a zero
//                 byte and every byte above
//
// The box name is authenticated without travelling, so a message sealed for one box is
// not taken by another.
namespace StationEnvelope {

constexpr int MaxDatagramSize = 1400;
constexpr int NonceSize = 16;
constexpr int MacSize = 32;
constexpr int HeaderSize = 35;
constexpr int MaxTextBytes = MaxDatagramSize - HeaderSize - MacSize;
// How far the time of sending may be from the receiver's clock, either way.
constexpr qint64 ToleranceMs = 120000;

struct TContents {
    qint32 senderID = 0;
    qint64 sentAtMs = 0;
    QByteArray nonce;
    QString text;
};

enum class TFault { None, Malformed, Oversized, BadMac };

// The datagram of the contents; empty when the text does not fit in one datagram.
QByteArray Seal(const QByteArray& key, const QString& boxName, const TContents& contents);
// Reads a datagram and checks its authentication; the contents are filled only when it
// passes (TFault::None).
TFault Open(const QByteArray& key, const QString& boxName, const QByteArray& datagram,
            TContents& contents);
// The size of the datagram of a text.
int DatagramSize(const QString& text);
QByteArray NewNonce();
// The time of the local clock, as the envelope counts it.
qint64 NowMs();

} // namespace StationEnvelope

// Refuses a message whose time of sending is outside the tolerance and one whose nonce was
// already seen within it. A nonce is remembered until its message would be refused as
// stale anyway, so the memory stays bounded by the traffic of four minutes (and by a hard
// limit, past which new messages are refused rather than old nonces forgotten).
class TReplayGuard {
public:
    enum class TVerdict { Fresh, Stale, Replayed };
    explicit TReplayGuard(int capacity = 65536) : m_capacity(capacity) {}
    TVerdict Check(const StationEnvelope::TContents& contents, qint64 nowMs);
    int size() const { return int(m_seen.size()); }

private:
    void forget(qint64 nowMs);

    int m_capacity;
    QHash<QByteArray, qint64> m_seen; // nonce -> when it may be forgotten
    std::deque<std::pair<qint64, QByteArray>> m_order;
};
