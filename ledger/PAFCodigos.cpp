#include "PAFCodigos.h"

#include "Referencias.h"

bool IsLancamento(qint64 numero) {
    return numero >= GetLancamentoInicial();
}
