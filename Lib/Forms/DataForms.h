#pragma once

#include "Lib/Db/Table.h"

#include <QAction>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class T_ds;

// A class of record-editing window: its name and how one is created for an owner.
struct T_dsClass {
    QString name;
    std::function<T_ds*(QWidget* owner)> create;
    explicit operator bool() const { return bool(create); }
};

// A window the main window registers for a table's data: its class, the menu entry that
// opens it (whose rights are the class's rights) and the data source of its table's list.
struct TDataFormEntry {
    T_dsClass formClass;
    QString menuItem; // the component name of the entry ("meCadSetores")
    QPointer<QAction> action;
    QPointer<TDataSource> dataSource;
};

// A window of the class, created under the hourglass.
std::unique_ptr<T_ds> CreateDataForm(const T_dsClass& formClass, QWidget* owner);

// The registered data forms of the process (the main window fills the list).
void RegisterDataForm(TDataFormEntry entry);
void ClearDataForms();
const std::vector<TDataFormEntry>& RegisteredDataForms();
// The entry of a class (by name), or of a list's data source; null when none.
const TDataFormEntry* DataFormOfClass(const QString& className);
const TDataFormEntry* DataFormOfSource(const TDataSource* source);
// The right flags the current user has on a class: all with full rights, those of its
// menu entry otherwise, none for a class without an entry.
int DataFormRights(const QString& className);
