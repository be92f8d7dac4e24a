#pragma once

#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/ds.h"
#include "Lib/Forms/dt.h"
#include "Lib/Forms/fmDB.h"

// Windows over the demo database built on the frame's bases, for the gallery: a record form
// of the production sectors, one of the printers with its unit and sector lists, a
// parameter dialog of a period, the register windows of the products and of the chart of
// accounts, and a list report of the audit trail; and the messages the mailbox shows.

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

// The register of the products: code (numbered), name, search code, unit, sector and
// printer from the shared lists, rate, and the sale and production flags; the grid shows
// the usual columns, the properties dialog the others. Needs the shared lists (PAFModule).
class T_fmDBProdutos : public T_fmDB {
public:
    explicit T_fmDBProdutos(QWidget* parent = nullptr);
    TDBEdit* edCodigo;
    TDBEdit* edNome;
    TDBLookupComboBox* cbSetor;
    TDBLookupComboBox* cbImpressora;
};

// The register of the chart of accounts, whose rows carry the roles that may see them.
class T_fmDBHistoricos : public T_fmDB {
public:
    explicit T_fmDBHistoricos(QWidget* parent = nullptr);
    TDBEdit* edCodigo;
    TDBEdit* edNome;
};
