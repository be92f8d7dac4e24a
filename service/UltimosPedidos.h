#pragma once

class TListaPedidos;

// The service's list as it showed the latest orders of the database (up to count of them,
// oldest first, with their main items), for a picture of the window; false when the
// database has no order yet.
bool ListarUltimosPedidos(TListaPedidos& lista, int count);
