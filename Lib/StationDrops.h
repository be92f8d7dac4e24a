#pragma once

#include <QHash>
#include <QString>
#include <array>
#include <functional>

// Why a datagram at a messenger's port was dropped.
enum class TDropReason {
    Malformed,      // not an envelope of ours
    Oversized,      // the datagram or one of its fields is larger than allowed
    BadMac,         // not sealed with this site's key, or altered on the way
    Stale,          // sent outside the time tolerance
    Replayed,       // its nonce was already seen
    UnknownSender,  // the computer is not registered under the name it gives
    UnknownMessage, // a message number or window class the suite does not send
};
constexpr int DropReasonCount = 7;

QString DropReasonText(TDropReason reason);

// Counts the dropped datagrams by reason and says so in the log once per sender and
// minute: the first drop of a sender is written at once, the ones within the minute after
// it only counted, and the next line of that sender says how many went unmentioned. The
// senders remembered are bounded; past the bound the rest share one entry.
class TStationDrops {
public:
    using Writer = std::function<void(const QString& line)>;
    explicit TStationDrops(Writer writer, int senderLimit = 256)
        : m_writer(std::move(writer)), m_senderLimit(senderLimit) {}

    void Drop(TDropReason reason, const QString& sender, const QString& detail, qint64 nowMs);
    int Count(TDropReason reason) const { return m_counts[int(reason)]; }
    int Total() const;
    // "12 (autenticação inválida: 2; ...)": the total and the count of each reason seen.
    QString Summary() const;
    // The lines written so far.
    int LinesWritten() const { return m_lines; }

private:
    struct Sender {
        qint64 quietUntil = 0;
        int unmentioned = 0;
    };

    Writer m_writer;
    int m_senderLimit;
    std::array<int, DropReasonCount> m_counts{};
    QHash<QString, Sender> m_senders;
    int m_lines = 0;
};
