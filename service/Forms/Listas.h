#pragma once

#include "Lib/Forms/dmPAF.h"

// The shared lists' view of this station, from the restaurant's reference lookups: the
// unit of this computer, the levels of the configured history code layout and the service
// modalities in their order.
TPAFContexto ContextoDasListas();
