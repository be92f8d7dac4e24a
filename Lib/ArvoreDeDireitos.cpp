/*
 * Turns a group's stored rights into a tree of nodes and reads the tree back as rights. The nodes
 * sit in one vector and refer to each other by index: 0 is the root, and a parent is added before
 * its children. The constructor sets the leaves from the stored rights and combines their states
 * upwards. Alternar pushes a new state down and combines the ancestors again, and Direitos derives
 * the codes and flags from the states and pictures.
 */
#include "Lib/ArvoreDeDireitos.h"

#include <algorithm>

namespace {

// Every '&' goes, not only the first: "&Arquivo" becomes "Arquivo".
QString plain(const QString& caption) {
    return QString(caption).remove(QLatin1Char('&'));
}

} // namespace

// A name's position is its bit number: names[n] labels the bit 1 << n and the picture Propriedade
// + n. The list needs as many names as Flags, because menu() indexes it up to there.
const QStringList& TArvoreDeDireitos::NomesDasFlags() {
    static const QStringList names = {QStringLiteral("Propriedades"), QStringLiteral("Adicionar"),
                                      QStringLiteral("Modificar"),    QStringLiteral("Excluir"),
                                      QStringLiteral("Visualizar"),   QStringLiteral("Imprimir"),
                                      QStringLiteral("MS Excel")};
    return names;
}

TArvoreDeDireitos::TArvoreDeDireitos(const QString& titulo, const std::vector<TMenuItem>& items,
                                     const QStringList& catalogo,
                                     const QHash<QString, int>& direitos, bool administradores,
                                     const TOpcoes& opcoes)
    : m_administradores(administradores) {
    // The keys are folded to lower case because estado() looks them up that way. Of two codes that
    // differ only in case, the one visited last wins.
    for (auto it = direitos.begin(); it != direitos.end(); ++it)
        m_direitos.insert(it.key().toLower(), it.value());
    add(-1, titulo, Raiz, Nenhum, QString());
    menu(0, items, opcoes);

    // The catalogue: a line's depth is its leading spaces; it hangs under the nearest line
    // above it of a smaller depth.
    std::vector<std::pair<int, int>> open; // (depth, node)
    std::vector<int> lines;
    for (const QString& raw : catalogo) {
        if (raw.trimmed().isEmpty()) continue;
        int depth = 0;
        // Only spaces count as depth; a leading tab ends the count and is then trimmed away.
        while (depth < raw.size() && raw[depth] == QLatin1Char(' '))
            ++depth;
        const QString line = raw.trimmed();
        const int semi = line.indexOf(QLatin1Char(';'));
        const QString caption = semi < 0 ? line : line.left(semi);
        const QString code = semi < 0 ? QString() : line.mid(semi + 1).trimmed();
        // Lines as deep or deeper can't be the parent. With depths 0, 2, 4, 2 the last line drops
        // 4 and 2 and hangs under 0.
        while (!open.empty() && open.back().first >= depth)
            open.pop_back();
        const int parent = open.empty() ? 0 : open.back().second;
        const int node = add(parent, caption, Opcao, Nenhum, code);
        open.emplace_back(depth, node);
        lines.push_back(node);
    }
    // Lines without deeper lines take their own right, the others what their lines hold:
    // the deepest first.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        TNo& n = m_nos[size_t(*it)];
        // A line with deeper lines ignores its own code here, and Direitos does not write it
        // either. The reverse order guarantees that the children's states are final before
        // combinado() reads them.
        n.state = n.children.empty() ? estado(n.code, 0) : combinado(*it);
    }
    m_nos[0].state = combinado(0);
}

// The push_back may move all nodes, so a reference to a node does not survive this call; callers
// keep indexes instead.
int TArvoreDeDireitos::add(int parent, const QString& caption, int picture, int state,
                           const QString& code) {
    TNo n;
    n.caption = caption;
    n.picture = picture;
    n.state = state;
    n.code = code;
    n.parent = parent;
    m_nos.push_back(n);
    const int index = int(m_nos.size()) - 1;
    if (parent >= 0) m_nos[size_t(parent)].children.push_back(index);
    return index;
}

// Tests one bit of the code's flags: with 5 (binary 101), flags 0 and 2 are granted and flag 1 is
// not. An unknown code grants nothing, except to the administrators, who skip the lookup.
int TArvoreDeDireitos::estado(const QString& code, int flag) const {
    if (m_administradores) return Concedido;
    const auto it = m_direitos.constFind(code.toLower());
    if (it == m_direitos.constEnd()) return NaoConcedido;
    return (it.value() & (1 << flag)) ? Concedido : NaoConcedido;
}

// Looks one level down only, so the children's states must already be set. Children without a
// state are passed over: 3, -1, 3 gives 3, while 3, 1 gives 2. If none has a state the result is
// Nenhum.
int TArvoreDeDireitos::combinado(int i) const {
    int state = Nenhum;
    for (const int child : m_nos[size_t(i)].children) {
        const int s = m_nos[size_t(child)].state;
        if (s == Nenhum) continue;
        if (state == Nenhum)
            state = s;
        else if (state != s)
            return Misto;
    }
    return state;
}

void TArvoreDeDireitos::opcoesDe(int parent, const QString& menuItem, const TOpcoes& opcoes) {
    if (!opcoes) return;
    for (const TAdditionalMenuOption& o : opcoes(menuItem))
        add(parent, o.Caption, Opcao, estado(o.OptionCode, 0), o.OptionCode);
}

void TArvoreDeDireitos::menu(int parent, const std::vector<TMenuItem>& items,
                             const TOpcoes& opcoes) {
    for (const TMenuItem& item : items) {
        const QString caption = plain(item.caption);
        if (!item.items.empty()) {
            const int node = add(parent, caption, Submenu, Nenhum, QString());
            menu(node, item.items, opcoes);
            // Combined only after the recursion has filled the submenu, and through the index,
            // since the vector has grown meanwhile.
            m_nos[size_t(node)].state = combinado(node);
        } else if (item.tag == 0 || item.tag == 1) {
            // An entry always shown has no right to write.
            const int node =
                add(parent, caption, caption == QLatin1String("-") ? Separador : Entrada,
                    item.tag == 1 ? Concedido : estado(item.name, 0),
                    item.tag == 1 ? QString() : item.name);
            // The options do not change the entry's state here: it keeps showing its own right.
            opcoesDe(node, item.name, opcoes);
        } else if (item.tag == 2 || item.tag == 8) {
            // The code stays on the entry and its seven flag nodes carry none, so the group gets
            // one right whose bits come from those nodes.
            const int node = add(parent, caption, ComOpcoes, Nenhum, item.name);
            for (int n = 0; n < Flags; ++n)
                add(node, NomesDasFlags()[n], Propriedade + n, estado(item.name, n), QString());
            opcoesDe(node, item.name, opcoes);
            m_nos[size_t(node)].state = combinado(node);
        } else {
            add(parent, caption, SemFigura, Nenhum, QString());
        }
    }
}

// A node without a state stays without one, but the descent goes on through it to its children.
void TArvoreDeDireitos::descer(int i, int state) {
    for (const int child : m_nos[size_t(i)].children) {
        if (m_nos[size_t(child)].state != Nenhum) m_nos[size_t(child)].state = state;
        descer(child, state);
    }
}

void TArvoreDeDireitos::Alternar(int i) {
    if (m_administradores || i < 0 || i >= count()) return;
    TNo& n = m_nos[size_t(i)];
    if (n.state == Nenhum && n.children.empty()) return;
    // A mixed node is first cleared, so it takes a second toggle to grant everything under it.
    const int state = n.state == NaoConcedido ? Concedido : NaoConcedido;
    n.state = state;
    descer(i, state);
    // An entry whose option was toggled stays mixed: its own right and its options are
    // granted apart (and a mixed entry is written as granted). The others show what their
    // children hold.
    for (int p = n.parent; p >= 0; p = m_nos[size_t(p)].parent) {
        TNo& up = m_nos[size_t(p)];
        up.state = up.picture == Entrada ? Misto : combinado(p);
    }
}

QHash<QString, int> TArvoreDeDireitos::Direitos() const {
    QHash<QString, int> rights;
    if (m_administradores) return rights;
    for (const TNo& n : m_nos) {
        if (n.code.isEmpty()) continue;
        // An entry is written even when mixed, other nodes only as granted leaves. Submenus and
        // the root have no code and were passed over above.
        const bool written = ((n.picture == Entrada || n.picture == ComOpcoes) &&
                              (n.state == Misto || n.state == Concedido)) ||
                             (n.children.empty() && n.state == Concedido);
        if (!written) continue;
        int flags = 0;
        if (n.picture == ComOpcoes) {
            for (const int child : n.children) {
                const TNo& c = m_nos[size_t(child)];
                // Bits come back from the pictures: granted nodes 9 and 11 give 1 | 4 = 5.
                // Additional options have picture 7, fall outside the range and are written under
                // their own codes.
                if (c.picture >= Propriedade && c.picture < Propriedade + Flags &&
                    c.state == Concedido)
                    flags |= 1 << (c.picture - Propriedade);
            }
        } else {
            flags = 1;
        }
        // Nodes that share a code have their bits merged. A flagged entry that is mixed only
        // through an additional option has no bits and writes no right of its own.
        if (flags) rights[n.code] |= flags;
    }
    return rights;
}

QString TArvoreDeDireitos::Texto() const {
    QString text;
    // A std::function rather than a plain lambda, because the function has to call itself by name.
    std::function<void(int, int)> line = [&](int i, int level) {
        text += QString(level, QLatin1Char('\t')) + m_nos[size_t(i)].caption + QLatin1Char('\n');
        for (const int child : m_nos[size_t(i)].children)
            line(child, level + 1);
    };
    if (!m_nos.empty()) line(0, 0);
    return text;
}
