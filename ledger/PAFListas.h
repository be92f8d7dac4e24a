#pragma once

#include <QString>

// The rows that make up one sale, so that it can be copied between databases as a unit:
// one entry per line, a view or table, ";" and the condition that selects its rows, with
// referenced rows before the rows that reference them. The import list first names the
// sessions the sale refers to.
QString ListaDeExportacao(qint64 lancamentoID);
QString ListaDeImportacao(qint64 lancamentoID);

// Every "?" of the list replaced by the id; it stops at once when the replacement itself
// holds a "?".
QString SubstituiLancamento(const QString& lista, const QString& id);
