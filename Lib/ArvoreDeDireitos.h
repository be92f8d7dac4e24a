#pragma once

#include "Lib/Seguranca.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The rights of one group as a tree, without windows: the program's menu (each entry, its
// right flags and its additional options) and the catalogue of additional rights, each node
// granted (3), not granted (1) or mixed (2, its children differ). Toggling a node gives its
// state to everything under it; what the tree grants is read back as the group's rights.
class TArvoreDeDireitos {
public:
    enum : int { NaoConcedido = 1, Misto = 2, Concedido = 3, Nenhum = -1 };
    // Pictures of the nodes.
    enum : int {
        Raiz = 0,
        Submenu = 4,
        Separador = 5,
        Entrada = 6,
        Opcao = 7,       // additional option of an entry, or a line of the catalogue
        ComOpcoes = 8,   // entry that carries right flags
        Propriedade = 9, // the first of its seven flags (9 to 15)
        SemFigura = -1,
    };
    static constexpr int Flags = 7;
    // The captions of the flags.
    static const QStringList& NomesDasFlags();

    struct TNo {
        QString caption;
        int picture = SemFigura;
        int state = Nenhum;
        QString code; // the right written for it; empty: none
        int parent = -1;
        std::vector<int> children;
    };
    using TOpcoes = std::function<QList<TAdditionalMenuOption>(const QString& menuItem)>;

    // direitos: code -> flags of the group's live grants; the administrators' group has
    // every right and cannot be changed.
    TArvoreDeDireitos(const QString& titulo, const std::vector<TMenuItem>& menu,
                      const QStringList& catalogo, const QHash<QString, int>& direitos,
                      bool administradores, const TOpcoes& opcoes = &AdditionalMenuOptions);

    int count() const { return int(m_nos.size()); }
    const TNo& no(int i) const { return m_nos[size_t(i)]; }
    bool SomenteLeitura() const { return m_administradores; }

    // Not granted becomes granted, anything else not granted; the descendants follow, the
    // ancestors show what their children hold.
    void Alternar(int i);
    // The rights the tree grants: code -> flags.
    QHash<QString, int> Direitos() const;
    // One line per node, one tab per level.
    QString Texto() const;

private:
    int add(int parent, const QString& caption, int picture, int state, const QString& code);
    int estado(const QString& code, int flag) const;
    void menu(int parent, const std::vector<TMenuItem>& items, const TOpcoes& opcoes);
    void opcoesDe(int parent, const QString& menuItem, const TOpcoes& opcoes);
    int combinado(int i) const;
    void descer(int i, int state);

    std::vector<TNo> m_nos;
    QHash<QString, int> m_direitos; // lower-case codes
    bool m_administradores;
};
