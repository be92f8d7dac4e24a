#pragma once

// The machinery shared by the reference lookups (Referencias.cpp, ReferenciasLegadas.cpp).

#include "Lib/Db/Funcoes.h"
#include "platform/Errors.h"

#include <QStringList>
#include <optional>
#include <vector>

namespace referencias {

// A process-wide array of records whose entry 0 is the blank answer. It is emptied whole
// when a lookup flushes it or when it holds emptyAt entries besides the blank one.
template <class Record> class TReferenceCache {
public:
    explicit TReferenceCache(int emptyAt) : m_emptyAt(emptyAt) {}

    // The answer for a key: the first entry that matches, else the blank record when the key
    // is not real, else what read() gives (kept when it gives a record), else the blank one.
    template <class Match, class Read>
    Record lookup(bool flush, bool realKey, Match match, Read read) {
        if (flush || int(m_entries.size()) - 1 >= m_emptyAt) m_entries.clear();
        if (m_entries.empty()) m_entries.push_back(Record{});
        for (const Record& entry : m_entries)
            if (match(entry)) return entry;
        if (!realKey) return m_entries.front();
        std::optional<Record> row = read();
        if (!row) return m_entries.front();
        m_entries.push_back(std::move(*row));
        return m_entries.back();
    }

private:
    std::vector<Record> m_entries;
    int m_emptyAt;
};

// A prepared statement kept in the query pool for the life of the process.
class TKeptStatement {
public:
    // The first row of a run with the given parameter values, or null.
    const TDataSet* open(const QVariantList& values, const QString& statement) {
        TDataSet* data = OpenCachedQuery(m_slot, QVariant(values), statement);
        if (!data || data->isEmpty()) return nullptr;
        data->first();
        return data;
    }
    // Every row of a run (the dataset may be empty).
    TDataSet* openAll(const QVariantList& values, const QString& statement) {
        return OpenCachedQuery(m_slot, QVariant(values), statement);
    }
    bool prepared() const { return m_slot > 0; }
    void release() {
        try {
            ReleaseCachedQuery(m_slot);
        } catch (const EError&) {
        }
        m_slot = -1;
    }

private:
    int m_slot = -1;
};

inline QString JoinLines(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

// A field of the current record by its (UTF-8) name.
inline TField Field(const TDataSet& row, const char* name) {
    return row.fieldByName(QString::fromUtf8(name));
}

// A text column as a number, or the fallback when it does not hold one.
inline qint64 NumberOrDefault(const TDataSet& row, const char* name, qint64 fallback) {
    bool ok = false;
    const qint64 n = Field(row, name).asString().trimmed().toLongLong(&ok);
    return ok ? n : fallback;
}

// Empties the caches of the older-table lookups.
void ForgetLegacyReferenceCaches();

} // namespace referencias
