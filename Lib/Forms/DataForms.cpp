/*
 * Keeps the process's data forms in one static vector, which registration appends to and the
 * lookups scan from the front, so the first match wins.
 */
#include "Lib/Forms/DataForms.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Forms/ds.h"
#include "Lib/Seguranca.h"

namespace {
std::vector<TDataFormEntry>& forms() {
    static std::vector<TDataFormEntry> list;
    return list;
}
} // namespace

std::unique_ptr<T_ds> CreateDataForm(const T_dsClass& formClass, QWidget* owner) {
    const TWaitCursor hourglass;
    return std::unique_ptr<T_ds>(formClass.create(owner));
}

void RegisterDataForm(TDataFormEntry entry) {
    forms().push_back(std::move(entry));
}

void ClearDataForms() {
    forms().clear();
}

const std::vector<TDataFormEntry>& RegisteredDataForms() {
    return forms();
}

// The pointer returned leads into the vector: a later RegisterDataForm or ClearDataForms can leave
// it dangling.
const TDataFormEntry* DataFormOfClass(const QString& className) {
    for (const TDataFormEntry& e : forms())
        if (e.formClass.name == className) return &e;
    return nullptr;
}

const TDataFormEntry* DataFormOfSource(const TDataSource* source) {
    // An entry whose source was never set or has been destroyed holds a null QPointer, which would
    // match a null argument.
    if (!source) return nullptr;
    for (const TDataFormEntry& e : forms())
        if (e.dataSource == source) return &e;
    return nullptr;
}

int DataFormRights(const QString& className) {
    if (SessionInfo().CurrentUser.SA) return 127;
    const TDataFormEntry* e = DataFormOfClass(className);
    return e && !e->menuItem.isEmpty() ? RightFlags(e->menuItem) : 0;
}
