#pragma once

#include <QString>
#include <unordered_map>

// Names to positions without regard to case, the first position of a name kept. Names
// are compared code point by code point after case folding, without building folded
// copies: field and parameter names are looked up on every row and every statement.
class TNameIndex {
public:
    void clear() { m_index.clear(); }
    void reserve(size_t n) { m_index.reserve(n); }
    // Keeps the position already stored for the name, if any.
    void insert(const QString& name, int position) { m_index.try_emplace(name, position); }
    int value(const QString& name) const { // -1 when absent
        const auto it = m_index.find(name);
        return it == m_index.end() ? -1 : it->second;
    }

private:
    struct FoldedHash {
        size_t operator()(const QString& name) const noexcept;
    };
    struct FoldedEqual {
        bool operator()(const QString& a, const QString& b) const noexcept;
    };
    std::unordered_map<QString, int, FoldedHash, FoldedEqual> m_index;
};
