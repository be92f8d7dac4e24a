/*
 * Separates sale ids from attendance numbers at a threshold fetched on each call.
 */
#include "ledger/PAFCodigos.h"

#include "reference/Referencias.h"

bool IsLancamento(qint64 numero) {
    return numero >= GetLancamentoInicial();
}
