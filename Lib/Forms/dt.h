#pragma once

#include "Lib/Forms/ds.h"

// A dialog that only collects values: a record-editing window over an in-memory table of
// parameters (tbParametros, its fields added by the descendant), put in edit when shown.
class T_dt : public T_ds {
    Q_OBJECT
public:
    T_dt(QWidget* parent, const QString& formName);

    TMemoryTable tbParametros;

protected:
    // What descendants do as the parameters change (nothing in the base).
    virtual void tbParametrosAfterEdit() {}
    virtual void tbParametrosAfterInsert() {}
    virtual void tbParametrosAfterPost() {}
    virtual void tbParametrosBeforePost() {}
    virtual void tbParametrosNewRecord() {}

    void showEvent(QShowEvent* event) override;
};
