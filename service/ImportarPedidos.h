#pragma once

class TServicoPedidos;

// One import cycle of the handheld orders (the service's timer runs it): the program's
// importer takes the rows of Remoto_Pedidos and lists its orders in the service's list.
void ImportarPedidos(TServicoPedidos& servico);
