#pragma once

#include <functional>

class TConnection;

// What a station keeps in memory of the database (reference data, settings) is forgotten,
// and read again on its next use, when the database says it changed: every row written to
// those tables moves the counter of vwAlteracoesDeCadastro (the schema's triggers), whatever
// program or person wrote it. One mechanism for printers, products and settings alike.
namespace DadosGuardados {

// How a kept piece is forgotten; each keeper registers once (usually at the start of the
// program, from a static object of its own unit).
void AoEsquecer(std::function<void()> esquecer);
// Forgets every kept piece now.
void EsquecerTudo();
// Reads the counter (one short statement): when it moved since the last reading, forgets
// every kept piece and answers true. The first reading only notes where the counter is.
bool Verificar(TConnection& connection);

} // namespace DadosGuardados
