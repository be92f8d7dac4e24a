#include "ImportarPedidos.h"

#include "ImportacaoDePedidos.h"
#include "ServicoPedidos.h"

void ImportarPedidos(TServicoPedidos& servico) { Importacao().Importar(servico); }
