/*
 * Ties an in-memory parameter table to the form's data source and forwards the table's events to
 * overridable methods. On showing, the base does its work first; then the table is opened if need
 * be and put in edit.
 */
#include "Lib/Forms/dt.h"

#include "Lib/Forms/fm.h"

T_dt::T_dt(QWidget* parent, const QString& formName) : T_ds(parent, formName) {
    tbParametros.name = QStringLiteral("tbParametros");
    tbParametros.ownerName = formName;
    tbParametros.owner = this;
    tbParametros.AfterEdit = [this](TTable&) { tbParametrosAfterEdit(); };
    tbParametros.AfterInsert = [this](TTable&) { tbParametrosAfterInsert(); };
    tbParametros.AfterPost = [this](TTable&) { tbParametrosAfterPost(); };
    tbParametros.BeforePost = [this](TTable&) { tbParametrosBeforePost(); };
    tbParametros.OnNewRecord = [this](TTable&) { tbParametrosNewRecord(); };
    dsDados->setDataSet(&tbParametros);
}

void T_dt::showEvent(QShowEvent* event) {
    T_ds::showEvent(event);
    // A table without fields, or one already editing, is left as it is.
    if (dsDados->autoEdit && !tbParametros.editing() && !tbParametros.fields().empty()) {
        RunShown([this] {
            if (!tbParametros.active()) tbParametros.open();
            tbParametros.edit();
        });
    }
    focusFirstControl();
}
