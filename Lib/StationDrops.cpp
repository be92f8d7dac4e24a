/*
 * Drops are counted by reason, and each entry in m_senders gets at most one log line per quiet
 * period. Drop raises the count before it decides whether to write, so Total and Summary include
 * the drops that no line mentions. The time comes in as nowMs; no clock is read here.
 */
#include "Lib/StationDrops.h"

#include "Lib/FormRules.h"

#include <QStringList>

namespace {
constexpr qint64 kQuietMs = 60000;
const QString kOthers = QStringLiteral("outras origens");
} // namespace

QString DropReasonText(TDropReason reason) {
    switch (reason) {
    case TDropReason::Malformed:
        return QStringLiteral("não é uma mensagem de estação");
    case TDropReason::Oversized:
        return QStringLiteral("tamanho acima do permitido");
    case TDropReason::BadMac:
        return QStringLiteral("autenticação inválida (outra chave de site ou mensagem alterada)");
    case TDropReason::Stale:
        // The 120 repeats StationEnvelope::ToleranceMs by hand, so the two change together.
        return QStringLiteral("horário de envio fora da tolerância de 120 segundos");
    case TDropReason::Replayed:
        return QStringLiteral("mensagem repetida");
    case TDropReason::UnknownSender:
        return QStringLiteral("remetente desconhecido");
    case TDropReason::UnknownMessage:
        return QStringLiteral("mensagem não enviada pelo sistema");
    }
    return QString();
}

int TStationDrops::Total() const {
    int total = 0;
    for (int c : m_counts)
        total += c;
    return total;
}

QString TStationDrops::Summary() const {
    QStringList reasons;
    // The cast below needs the enumerators to run from 0 to DropReasonCount - 1 without gaps.
    for (int i = 0; i < DropReasonCount; ++i)
        if (m_counts[i] > 0)
            reasons << DropReasonText(TDropReason(i)) + QStringLiteral(": ") +
                           PluralText(QStringLiteral("%c"), m_counts[i]);
    return PluralText(QStringLiteral("%c"), Total()) + QStringLiteral(" (") +
           reasons.join(QStringLiteral("; ")) + QLatin1Char(')');
}

void TStationDrops::Drop(TDropReason reason, const QString& sender, const QString& detail,
                         qint64 nowMs) {
    ++m_counts[int(reason)];
    QString key = sender;
    if (!m_senders.contains(key) && m_senders.size() >= m_senderLimit) {
        // Senders whose minute has passed are forgotten (their drops stay counted).
        for (auto it = m_senders.begin(); it != m_senders.end();) {
            if (it.value().quietUntil <= nowMs)
                it = m_senders.erase(it);
            else
                ++it;
        }
        // A sender already remembered keeps its own entry when the table is full. Only a new one
        // falls back to the shared entry, which may stand one past the limit (257 entries for a
        // limit of 256).
        if (m_senders.size() >= m_senderLimit) key = kOthers;
    }
    Sender& s = m_senders[key];
    // After a line written at 100,000 ms, drops up to 159,999 are only counted and one at 160,000
    // writes again. A new entry starts with quietUntil at 0, so its first drop is written.
    if (nowMs < s.quietUntil) {
        ++s.unmentioned;
        return;
    }
    QString line = QStringLiteral("Mensagem entre estações descartada, vinda de ") + key +
                   QStringLiteral(": ") + DropReasonText(reason);
    if (!detail.isEmpty()) line += QStringLiteral(" (") + detail + QStringLiteral(")");
    line += QLatin1Char('.');
    if (s.unmentioned > 0)
        line +=
            QLatin1Char(' ') +
            PluralText(QStringLiteral("Mais %c descartada*s desta origem desde o último aviso."),
                       s.unmentioned);
    s.unmentioned = 0;
    s.quietUntil = nowMs + kQuietMs;
    ++m_lines;
    if (m_writer) m_writer(line);
}
