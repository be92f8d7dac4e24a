#pragma once

#include <QByteArray>
#include <QtGlobal>

// A synthetic finger for readers that take images (the virtual reader of the platform's
// library, a fake maker's library, the window pictures): ridges around a core, with ridge
// endings and forks at places of its own. The same seed gives the same finger; two seeds give
// fingers that do not match.
struct TDigitalSintetica {
    QByteArray pixels; // 8-bit grey, row by row
    int width = 0;
    int height = 0;
};
TDigitalSintetica DigitalSintetica(quint32 seed, int width = 256, int height = 320);
