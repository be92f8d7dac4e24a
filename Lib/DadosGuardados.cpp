/*
 * Holds one process-wide list of callbacks and the last counter read; a check that finds another
 * value runs the callbacks in the order they were registered.
 */
#include "Lib/DadosGuardados.h"

#include "Lib/Db/Connection.h"
#include "Lib/Db/Funcoes.h"

#include <optional>
#include <vector>

namespace {

struct Estado {
    std::vector<std::function<void()>> esquecer;
    std::optional<qint64> contador; // as last read
    const TConnection* conexao = nullptr;
};

// Built on the first call, so static objects of other units can register before main, whatever the
// order of initialisation.
Estado& estado() {
    static Estado e;
    return e;
}

} // namespace

namespace DadosGuardados {

void AoEsquecer(std::function<void()> esquecer) {
    estado().esquecer.push_back(std::move(esquecer));
}

void EsquecerTudo() {
    for (const auto& esquecer : estado().esquecer)
        esquecer();
}

bool Verificar(TConnection& connection) {
    Estado& e = estado();
    if (e.conexao != &connection) {
        e.conexao = &connection;
        e.contador.reset();
    }
    QVariant lido = LookupValue(connection, QStringLiteral("vwAlteracoesDeCadastro"),
                                QStringLiteral("AlteracaoID"), QString(), QString(),
                                QStringLiteral("Contador"), 1);
    if (lido.isNull()) {
        // A database brought up to this structure gets the counter's row on first use.
        ExecuteSQL(connection, QStringLiteral("INSERT INTO vwAlteracoesDeCadastro (AlteracaoID, "
                                              "Contador) VALUES (1, 0)"));
        lido = 0;
    }
    const qint64 contador = lido.toLongLong();
    // Any difference counts, a fall too: 7 then 5 forgets everything. A new connection has no
    // earlier reading, so its first one forgets nothing.
    const bool mudou = e.contador && *e.contador != contador;
    e.contador = contador;
    if (mudou) EsquecerTudo();
    return mudou;
}

} // namespace DadosGuardados
