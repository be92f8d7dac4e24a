#pragma once

#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/ds.h"
#include "Lib/Forms/dt.h"

// Windows over the demo database built on the frame's bases, for the gallery: a record form
// of the production sectors, one of the printers with its unit and sector lists, and a
// parameter dialog of a period; and the messages the mailbox shows.

// A few messages between the logged-on user and two others (once per database).
void AddSampleMessages();

class T_dsSetores : public T_ds {
public:
    explicit T_dsSetores(QWidget* parent = nullptr);
    TTable tbDados;
    TDBEdit* edCodigo;
    TDBEdit* edNome;
    TDBCheckBox* ckAtivo;
};

class T_dsImpressoras : public T_ds {
public:
    explicit T_dsImpressoras(QWidget* parent = nullptr);
    TTable tbDados;
    TTable qeUnidades;
    TTable qeSetores;
};

class T_dtPeriodo : public T_dt {
public:
    explicit T_dtPeriodo(QWidget* parent = nullptr);
    TTable qeSetores;

protected:
    // From the first day of this month to today.
    void tbParametrosNewRecord() override;
};
