/*
 * Seals a station message into one authenticated datagram, opens it at the receiver and refuses
 * repeats. NewNonce and NowMs supply the nonce and the time that Seal lays out with the text
 * before it appends the MAC. Open checks the sizes, then the MAC, and only then fills the
 * contents. TReplayGuard::Check belongs after Open, which judges neither the age of a message nor
 * its nonce.
 */
#include "Lib/StationEnvelope.h"

#include "platform/Clock.h"

#include <QtEndian>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace StationEnvelope {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'S', 'M'};
constexpr quint8 kVersion = 1;

// The zero byte ends the box name, so that name and data cannot run together: "AB" with data "C"
// and "A" with data "BC" give different inputs. Upper case lets the two ends spell the box name in
// any case.
QByteArray mac(const QByteArray& key, const QString& boxName, const char* data, int size) {
    QByteArray input = boxName.toUpper().toUtf8();
    input.append('\0');
    input.append(data, size);
    QByteArray out(MacSize, '\0');
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.constData(), key.size(),
         reinterpret_cast<const unsigned char*>(input.constData()), size_t(input.size()),
         reinterpret_cast<unsigned char*>(out.data()), &length);
    return out;
}

} // namespace

// The text size counts UTF-16 units of two bytes: "OK" takes 35 + 4 + 32 = 71 bytes, and 666 units
// are the most that fit (1,399 of 1,400 bytes).
int DatagramSize(const QString& text) {
    return HeaderSize + int(text.size()) * 2 + MacSize;
}

QByteArray Seal(const QByteArray& key, const QString& boxName, const TContents& contents) {
    if (DatagramSize(contents.text) > MaxDatagramSize || contents.nonce.size() != NonceSize)
        return QByteArray();
    const int textBytes = int(contents.text.size()) * 2;
    QByteArray d(HeaderSize + textBytes, '\0');
    char* p = d.data();
    std::copy(kMagic, kMagic + 4, p);
    p[4] = char(kVersion);
    qToLittleEndian<qint32>(contents.senderID, p + 5);
    qToLittleEndian<qint64>(contents.sentAtMs, p + 9);
    std::copy(contents.nonce.begin(), contents.nonce.end(), p + 17);
    qToLittleEndian<quint16>(quint16(textBytes), p + 33);
    const char16_t* text = reinterpret_cast<const char16_t*>(contents.text.utf16());
    for (int i = 0; i < contents.text.size(); ++i)
        qToLittleEndian<quint16>(quint16(text[i]), p + HeaderSize + 2 * i);
    d.append(mac(key, boxName, d.constData(), int(d.size())));
    return d;
}

TFault Open(const QByteArray& key, const QString& boxName, const QByteArray& datagram,
            TContents& contents) {
    if (datagram.size() > MaxDatagramSize) return TFault::Oversized;
    if (datagram.size() < HeaderSize + MacSize) return TFault::Malformed;
    const char* p = datagram.constData();
    if (!std::equal(kMagic, kMagic + 4, p) || quint8(p[4]) != kVersion) return TFault::Malformed;
    const int textBytes = qFromLittleEndian<quint16>(p + 33);
    // The length field is not authenticated yet, so it must agree exactly with the datagram's size
    // before it bounds the MAC and the text.
    if (textBytes % 2 != 0 || HeaderSize + textBytes + MacSize != datagram.size())
        return TFault::Malformed;
    const QByteArray expected = mac(key, boxName, p, HeaderSize + textBytes);
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a MAC was right.
    if (CRYPTO_memcmp(expected.constData(), p + HeaderSize + textBytes, MacSize) != 0)
        return TFault::BadMac;
    contents.senderID = qFromLittleEndian<qint32>(p + 5);
    contents.sentAtMs = qFromLittleEndian<qint64>(p + 9);
    contents.nonce = QByteArray(p + 17, NonceSize);
    QString text(textBytes / 2, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (int i = 0; i < textBytes / 2; ++i)
        out[i] = char16_t(qFromLittleEndian<quint16>(p + HeaderSize + 2 * i));
    contents.text = text;
    return TFault::None;
}

QByteArray NewNonce() {
    QByteArray nonce(NonceSize, '\0');
    // The empty nonce returned on failure makes Seal return an empty datagram, since it takes only
    // NonceSize bytes.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1) return {};
    return nonce;
}

qint64 NowMs() {
    return Clock::Now().toQDateTime().toMSecsSinceEpoch();
}

} // namespace StationEnvelope

TReplayGuard::TVerdict TReplayGuard::Check(const StationEnvelope::TContents& contents,
                                           qint64 nowMs) {
    using StationEnvelope::ToleranceMs;
    if (contents.sentAtMs < nowMs - ToleranceMs || contents.sentAtMs > nowMs + ToleranceMs)
        return TVerdict::Stale;
    forget(nowMs);
    if (m_seen.contains(contents.nonce)) return TVerdict::Replayed;
    // Full of nonces still in force: a new message cannot be told from a replayed one.
    if (int(m_seen.size()) >= m_capacity) return TVerdict::Replayed;
    // The nonce lasts as long as its message would pass the time test: sent at 1,000,000, it is
    // held through 1,120,000 and may go from 1,120,001, when the message is stale.
    const qint64 until = contents.sentAtMs + ToleranceMs;
    m_seen.insert(contents.nonce, until);
    m_order.emplace_back(until, contents.nonce);
    return TVerdict::Fresh;
}

void TReplayGuard::forget(qint64 nowMs) {
    // Arrival order follows the senders' clocks closely enough: a nonce waits at most the
    // tolerance behind a younger one before it goes.
    while (!m_order.empty() && m_order.front().first < nowMs) {
        const auto it = m_seen.constFind(m_order.front().second);
        if (it != m_seen.cend() && it.value() < nowMs) m_seen.erase(it);
        m_order.pop_front();
    }
}
