/*
 * Calls the one installed callback with true when a pause object is created and with false when it
 * is destroyed.
 */
#include "Lib/PausaDoServico.h"

namespace {
TPausaDoServico::TControle& controle() {
    static TPausaDoServico::TControle c;
    return c;
}
} // namespace

void TPausaDoServico::Instalar(TControle c) {
    controle() = std::move(c);
}

TPausaDoServico::TPausaDoServico() {
    if (controle()) controle()(true);
}

TPausaDoServico::~TPausaDoServico() {
    if (controle()) controle()(false);
}
