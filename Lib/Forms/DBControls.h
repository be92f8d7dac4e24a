#pragma once

#include "Lib/Db/Table.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTableView>
#include <functional>

class QCalendarWidget;

// The controls of the windows that show and edit a field of a data source. Each shows the
// field of the current record, puts a browsing record in edit when typed into (when its
// source auto-edits), and writes what was typed into the field through the field's own
// text-entry rule: when the control is left, and before the record is saved. A refusal
// of the field reaches the caller of commit(), so the window can show it and keep the
// focus on the control.
class TDBControl : public TDataLink {
public:
    explicit TDBControl(QWidget* control) : m_control(control) {}

    QWidget* control() const { return m_control; }
    const QString& dataField() const { return m_dataField; }
    void setDataField(const QString& name);
    void bind(TDataSource* source, const QString& fieldName);
    // The bound field of the source's dataset, or null.
    TDataField* field() const;

    // Writes what was typed and not yet stored; raises what the field refuses.
    virtual void commit() {}
    // Shows the field's value again, dropping what was typed.
    void reset() { refresh(); }
    // Something was typed that the field does not hold yet.
    bool modified() const { return m_modified; }
    // The field can be written through the control now: its dataset is editing, or
    // browsing with a source that auto-edits.
    bool canEdit() const;

protected:
    void activeChanged() override { refresh(); }
    void stateChanged() override { refresh(); }
    void recordChanged(TDataField* f) override {
        if (!f || f == field()) refresh();
    }
    void updateData() override { commit(); }
    bool focusField(TDataField& f) override;

    virtual void refresh() = 0;
    // Before typing changes the value: puts a browsing record in edit. False when the field
    // cannot be written now.
    bool beginEdit();

    QWidget* m_control;
    QString m_dataField;
    bool m_modified = false;
    bool m_refreshing = false;
};

// The control a data-aware control is, or null.
TDBControl* DBControlOf(QWidget* control);

// A single-line edit of a field: the display text while it is not focused, the edit text
// (with the field's mask) while it is.
class TDBEdit : public QLineEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBEdit(QWidget* parent = nullptr);
    void commit() override;
    // The text as the field takes it (a mask with nothing typed gives an empty text).
    QString typedText() const;

protected:
    void refresh() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// An edit of a date field with a calendar to pick from; the typed text is completed from
// today's date before the field takes it.
class TDBDateEdit : public TDBEdit {
    Q_OBJECT
public:
    explicit TDBDateEdit(QWidget* parent = nullptr);
    void commit() override;
    void showCalendar();

private:
    QCalendarWidget* m_calendar = nullptr;
};

// A memo of a text field.
class TDBMemo : public QPlainTextEdit, public TDBControl {
    Q_OBJECT
public:
    explicit TDBMemo(QWidget* parent = nullptr);
    void commit() override;

protected:
    void refresh() override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A check box of a field: checked for valueChecked (true for a boolean field, else 1).
class TDBCheckBox : public QCheckBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBCheckBox(const QString& caption, QWidget* parent = nullptr);
    QVariant valueChecked;
    QVariant valueUnchecked;

protected:
    void refresh() override;
    void nextCheckState() override;
};

// A combo box of a field: a drop-down list of its items (or of values the items stand
// for), or a free text with the items offered and completed as typed.
class TDBComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget* parent = nullptr, bool freeText = false);
    bool freeText() const { return isEditable(); }
    // The values the items stand for (empty: the items' texts are the values).
    QStringList values;
    // The field's value is one of the items (or of their values).
    bool valueListed() const;
    // Puts a typed text that is not yet an item first in the list.
    void rememberText();
    void commit() override;

protected:
    void refresh() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void choose(int index);
    void complete(const QString& typed);
};

// A combo box that stores the key of a row chosen from a list dataset and shows the row's
// list field; bound to a field directly, or to a look-up field (it then stores the key
// field). A stored value the list does not hold (a list filtered since) is shown as it is.
class TDBLookupComboBox : public QComboBox, public TDBControl {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);
    ~TDBLookupComboBox() override;

    void setListSource(TDataSource* source);
    TDataSource* listSource() const;
    TTable* listDataSet() const;
    QString keyField;
    QString listField;
    // The text of the empty row ("(Nenhum)"); empty: no empty row.
    QString emptyText;

    // The field whose value the control stores: the bound field, or the key field of a
    // look-up field.
    TDataField* keyValueField() const;
    QVariant keyValue() const;
    // The stored value is a row of the list.
    bool valueInList() const;
    void choose(int index);
    // The picture in front of a row of the list (-1: the empty row), asked again when the
    // list drops down and closes; a null picture leaves the row without one.
    std::function<QPixmap(const TDBLookupComboBox& control, int row, bool dropped)> OnGetImage;
    void refreshImages();

    void showPopup() override;
    void hidePopup() override;

protected:
    void refresh() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ListLink;
    void reloadItems();
    std::unique_ptr<ListLink> m_list;
};

// The rows of a dataset as a Qt model: one column per field shown, the display text of
// each value, the current record as the current row.
class TDataSetModel : public QAbstractTableModel, public TDataLink {
    Q_OBJECT
public:
    explicit TDataSetModel(QObject* parent = nullptr);
    // The fields shown, in order; empty: every visible field.
    void setColumns(const QStringList& fieldNames, const QStringList& titles = {});
    QStringList columnFields() const;
    TDataField* columnField(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

protected:
    void activeChanged() override;
    void stateChanged() override;
    void recordChanged(TDataField* field) override;

private:
    void rebuild();
    QStringList m_fields, m_titles, m_shown, m_shownTitles;
    int m_rows = 0;
};

// A column of a data grid.
struct TGridColumn {
    QString fieldName;
    QString title;
    int width = 0;
    bool visible = true;
};

// A grid of a dataset's rows; the selected row is the current record.
class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget* parent = nullptr);
    void setDataSource(TDataSource* source);
    TDataSource* dataSource() const { return m_model->dataSource(); }
    TDataSetModel* dataModel() const { return m_model; }

    QList<TGridColumn> columns() const;
    void setColumns(const QList<TGridColumn>& columns);
    // The visible fields of the dataset, in order, with their labels and widths.
    void defaultColumns();

Q_SIGNALS:
    void recordActivated();

private:
    void followRecord(int row);
    // Each column takes the width it was last given (by the user, the stored layout or the
    // columns set), else its field's display width: the widths outlive the model's resets.
    void sizeColumns();
    TDataSetModel* m_model;
    QList<TGridColumn> m_columns;
    QHash<QString, int> m_widths; // by field name, lower case
    bool m_following = false;
    bool m_sizing = false;
};

// A new control of the class, named, bound to a field of the source.
template <class Control>
Control* BoundControl(TDataSource* source, const QString& field, const QString& name) {
    auto* c = new Control;
    c->setObjectName(name);
    c->bind(source, field);
    return c;
}
