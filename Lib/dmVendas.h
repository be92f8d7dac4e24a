#pragma once

#include "Lib/dm.h"

// The sales session module: the base session plus the default supplier row, a second
// session reset, this unit's numbering range and the catalogue of additional rights.
class T_dmVendas : public T_dm {
    Q_OBJECT
public:
    using T_dm::T_dm;

protected:
    void afterCreate() override;
    bool hasPersistentParameterFields() const override { return true; }
};
