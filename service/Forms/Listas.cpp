/*
 * Builds the context of the shared lists: unit and history levels are functions, looked up again
 * at each call, while the modalities are copied once.
 */
#include "service/Forms/Listas.h"

#include "reference/Referencias.h"

TPAFContexto ContextoDasListas() {
    TPAFContexto c;
    c.unidade = [] { return int(GetUnidadeID()); };
    c.niveisDeHistorico = [] { return NiveisDeHistorico(FormatoDeHistorico()); };
    for (int m = 0; m < FormasDeAtendimento; ++m)
        c.modalidades.append({NumeroDaModalidade(TFormaDeAtendimento(m)),
                              DescricaoDaModalidade(TFormaDeAtendimento(m))});
    return c;
}
