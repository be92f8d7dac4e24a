// The rights tree of a group: what it shows for the stored grants, what a toggle changes
// and what it writes back.
#include "Lib/ArvoreDeDireitos.h"

#include <gtest/gtest.h>

namespace {

// Builds a rights tree from a small menu, a catalogue of options and a map of stored grants, then
// checks its text, the state of its nodes and the map it gives back. A node's state is 1 for not
// granted, 2 for mixed and 3 for granted. Alternar changes a node and what lies below it, the
// nodes above are worked out again, and Direitos turns the result into masks by name. Nodes are
// found by caption, so the captions looked up have to be unique in the tree.
TMenuItem entry(const char* name, const char* caption, int tag = 0,
                std::vector<TMenuItem> items = {}) {
    TMenuItem m;
    m.name = QString::fromLatin1(name);
    m.caption = QString::fromUtf8(caption);
    m.tag = tag;
    m.items = std::move(items);
    return m;
}

// Arquivo > Configurações, Perfil (with the option "Imprimir etiquetas"), Sair (always
// shown); Cadastros > Setores (with flags).
std::vector<TMenuItem> menu() {
    return {entry("meArquivo", "&Arquivo", 0,
                  {entry("meArqConGerais", "&Configurações"), entry("meArqConLocais", "Perfil"),
                   entry("meArqSair", "Sair", 1)}),
            entry("meCadastros", "&Cadastros", 0, {entry("meCadSetores", "Setores", 2)})};
}

// Called by the tree for the menu entries; an empty list means that the entry has no further
// options.
QList<TAdditionalMenuOption> opcoes(const QString& item) {
    if (item == QLatin1String("meArqConLocais"))
        return {{item, QStringLiteral("opEtiquetas"), QStringLiteral("Imprimir etiquetas")}};
    return {};
}

// Two leading spaces put a line one level below the heading, and the text after the semicolon is
// the name under which the option is stored. "Vendas" has no such name and is therefore a mere
// heading.
const QStringList kCatalogo = {QStringLiteral("Vendas"), QStringLiteral("  Desconto;opDesconto"),
                               QStringLiteral("  Cancelar;opCancelar")};

int find(const TArvoreDeDireitos& t, const QString& caption) {
    for (int i = 0; i < t.count(); ++i)
        if (t.no(i).caption == caption) return i;
    ADD_FAILURE() << caption.toStdString();
    return -1;
}

int state(const TArvoreDeDireitos& t, const char* caption) {
    return t.no(find(t, QString::fromUtf8(caption))).state;
}

} // namespace

TEST(ArvoreDeDireitos, ShowsTheStoredGrantsAndWritesThemBack) {
    const QHash<QString, int> stored = {{QStringLiteral("meArqConGerais"), 1},
                                        {QStringLiteral("meCadSetores"), 1 | 4},
                                        {QStringLiteral("opDesconto"), 1}};
    TArvoreDeDireitos t(QStringLiteral("Quirel"), menu(), kCatalogo, stored, false, opcoes);
    EXPECT_EQ(t.Texto(), QStringLiteral("Quirel\n\tArquivo\n\t\tConfigurações\n\t\tPerfil\n"
                                        "\t\t\tImprimir etiquetas\n\t\tSair\n\tCadastros\n"
                                        "\t\tSetores\n\t\t\tPropriedades\n\t\t\tAdicionar\n"
                                        "\t\t\tModificar\n\t\t\tExcluir\n\t\t\tVisualizar\n"
                                        "\t\t\tImprimir\n\t\t\tMS Excel\n\tVendas\n"
                                        "\t\tDesconto\n\t\tCancelar\n"));
    // Setores is stored as 1 | 4, which is 5: Propriedades and Modificar are granted, Adicionar is
    // not, so Setores is mixed and so is Cadastros above it. Sair shows as granted with nothing
    // stored for it.
    const std::pair<const char*, int> states[] = {
        {"Configurações", 3}, {"Perfil", 1},    {"Sair", 3},      {"Arquivo", 2},
        {"Propriedades", 3},  {"Adicionar", 1}, {"Modificar", 3}, {"Setores", 2},
        {"Desconto", 3},      {"Cancelar", 1},  {"Vendas", 2},    {"Quirel", 2}};
    for (const auto& [caption, expected] : states)
        EXPECT_EQ(state(t, caption), expected) << caption;
    // Neither the mixed headings nor Sair turn up in the map: what was read is what would be
    // written.
    EXPECT_EQ(t.Direitos(), stored);
}

TEST(ArvoreDeDireitos, ATogglePassesDownAndTheAncestorsShowWhatTheyHold) {
    TArvoreDeDireitos t(QStringLiteral("Quirel"), menu(), kCatalogo, {}, false, opcoes);
    t.Alternar(find(t, QStringLiteral("Cadastros")));
    EXPECT_EQ(state(t, "Setores"), 3);
    EXPECT_EQ(state(t, "MS Excel"), 3);
    // Takes the bit worth 8 out of the full mask 127, which leaves the 119 expected below.
    t.Alternar(find(t, QStringLiteral("Excluir")));
    EXPECT_EQ(state(t, "Setores"), 2);
    EXPECT_EQ(state(t, "Cadastros"), 2);
    // One option of an entry: the entry is mixed, and written as granted.
    t.Alternar(find(t, QStringLiteral("Imprimir etiquetas")));
    EXPECT_EQ(state(t, "Perfil"), 2);
    t.Alternar(find(t, QStringLiteral("Vendas")));
    EXPECT_EQ(state(t, "Cancelar"), 3);
    EXPECT_EQ(t.Direitos(), (QHash<QString, int>{{QStringLiteral("meCadSetores"), 127 & ~8},
                                                 {QStringLiteral("meArqConLocais"), 1},
                                                 {QStringLiteral("opEtiquetas"), 1},
                                                 {QStringLiteral("opDesconto"), 1},
                                                 {QStringLiteral("opCancelar"), 1}}));
    // Toggled again, granted becomes not granted.
    t.Alternar(find(t, QStringLiteral("Vendas")));
    EXPECT_EQ(state(t, "Desconto"), 1);
}

TEST(ArvoreDeDireitos, TheAdministratorsHaveEverythingAndNothingChanges) {
    TArvoreDeDireitos t(QStringLiteral("Quirel"), menu(), kCatalogo, {}, true, opcoes);
    // Nodes whose state is Nenhum have nothing to grant and are passed over.
    for (int i = 0; i < t.count(); ++i)
        if (t.no(i).state != TArvoreDeDireitos::Nenhum) {
            EXPECT_EQ(t.no(i).state, 3) << i;
        }
    // The tree is read-only here, so the toggle has no effect and the entry stays granted.
    t.Alternar(find(t, QStringLiteral("Perfil")));
    EXPECT_EQ(state(t, "Perfil"), 3);
    EXPECT_TRUE(t.SomenteLeitura());
    // The map is empty although every entry shows as granted: the administrators' access is not
    // expressed as stored grants.
    EXPECT_TRUE(t.Direitos().isEmpty());
}
