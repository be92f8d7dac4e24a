/*
 * Keeps Qt widgets and dataset fields in step in both directions. Dataset changes arrive through
 * the TDataLink callbacks and end in refresh(). Typing first passes beginEdit(), sets m_modified
 * and waits for commit(), while a tick or a pick from a fixed list is written at once through
 * writeShown(). refresh() drops typed text, so code that may set it off in mid-typing saves the
 * text and puts it back. The grid follows the same pattern by rows: TDataSetModel reports the
 * current record, TDBGrid moves the dataset with the selection, and m_following stops the two from
 * answering each other.
 */
#include "Lib/Forms/DBControls.h"

#include "Lib/FieldRules.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/fm.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

// Characters below 32, such as Tab (9) or Return (13), do not count as typing, nor does a key
// pressed with Ctrl or Alt.
bool printable(const QKeyEvent* e) {
    return !e->text().isEmpty() && e->text()[0].unicode() >= 32 &&
           !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Asked before the base widget handles the key, so the record can go into edit while the old text
// is still there.
bool changesText(const QKeyEvent* e) {
    return printable(e) || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
           e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
}

// Runs a write the user asked for from inside an event: a refusal is shown, and the
// control shows the field again.
template <class Write> void writeShown(TDBControl& control, Write write) {
    try {
        write();
    } catch (const EAbort&) {
        // An abort puts the field's value back without a message.
        control.reset();
    } catch (const EError& e) {
        // The reset comes before the message, so the refused text is already gone, and m_modified
        // with it, when the message shows.
        control.reset();
        ShowError(e.message());
    }
}

// Draws a 16 by 16 calendar sheet in code: a white page, a red band on top and 12 dots for the
// days (y = 8, 10, 12 by x = 3, 6, 9, 12).
QIcon calendarIcon() {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(QColor(70, 70, 70));
    g.setBrush(Qt::white);
    g.drawRect(1, 2, 13, 12);
    g.fillRect(2, 3, 12, 3, QColor(200, 60, 50));
    g.setPen(QColor(90, 90, 90));
    for (int y = 8; y <= 12; y += 2)
        for (int x = 3; x <= 12; x += 3)
            g.drawPoint(x, y);
    return QIcon(p);
}

// Paints the grid's cells by the base window's rule.
class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base fills the option first, so that the rule can change what it set.
        QStyledItemDelegate::initStyleOption(option, index);
        // Model rows count from 0 and the rule's from 1, so the first row is passed as 1.
        DefaultDrawing(m_grid, *option, index.row() + 1);
    }

private:
    TDBGrid* m_grid;
};

} // namespace

// ---- TDBControl -----------------------------------------------------------------------------

void TDBControl::setDataField(const QString& name) {
    m_dataField = name;
    refresh();
}

// The field name is stored before the source changes, so a refresh set off by the new source
// already looks up the new field. With the same source the refresh is done here.
void TDBControl::bind(TDataSource* source, const QString& fieldName) {
    m_dataField = fieldName;
    if (source == dataSource())
        refresh();
    else
        setDataSource(source);
}

// Looks the field up by name at each call and keeps no pointer, so a dataset that rebuilds its
// fields leaves nothing stale here.
TDataField* TDBControl::field() const {
    TTable* d = dataSet();
    return d && !m_dataField.isEmpty() ? d->findDataField(m_dataField) : nullptr;
}

bool TDBControl::canEdit() const {
    const TDataField* f = field();
    TDataSource* s = dataSource();
    // A field that was found implies a dataset, so s->dataSet() is not null here.
    if (!f || !s || !s->dataSet()->active() || !f->canModify()) return false;
    return s->editing() || (s->autoEdit && s->state() == TDataSetState::Browse);
}

// Returns true at once when the source is already editing. If edit() raises, writeShown() shows
// the refusal and ok stays false, so callers only need to give up.
bool TDBControl::beginEdit() {
    if (!canEdit()) return false;
    if (dataSource()->editing()) return true;
    bool ok = false;
    writeShown(*this, [&] { ok = dataSource()->edit(); });
    return ok;
}

// Compares addresses, so a field of the same name in another dataset is not taken. A control that
// is not visible, for instance on a hidden page, declines too.
bool TDBControl::focusField(TDataField& f) {
    if (&f != field() || !m_control->isVisible()) return false;
    ShowControlError(m_control, QString());
    return true;
}

TDBControl* DBControlOf(QWidget* control) {
    return dynamic_cast<TDBControl*>(control);
}

// ---- TDBEdit ----------------------------------------------------------------------------------

TDBEdit::TDBEdit(QWidget* parent) : QLineEdit(parent), TDBControl(this) {
    // textEdited comes from the user's editing and not from setText(), so code that sets a text to
    // be stored, as the calendar does, must set m_modified itself.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!m_refreshing) m_modified = true;
    });
    // The TDBControl constructor cannot call refresh(), which is still pure virtual there, so the
    // control sets its first state here: empty and read-only until it is bound.
    refresh();
}

// Takes the mask's literals out unless the mask says they are saved. Under a mask, a text without
// a letter or digit counts as empty: a date mask with nothing typed may give "//", which is
// returned as an empty string.
QString TDBEdit::typedText() const {
    const TDataField* f = field();
    const QString t = f && !f->editMask.isEmpty() && !QtInputMask(f->editMask).saveLiterals
                          ? RemoveMaskLiterals(text(), inputMask())
                          : text();
    if (inputMask().isEmpty()) return t;
    for (const QChar c : t)
        if (c.isLetterOrNumber()) return t;
    return QString();
}

// The mask goes in before the text, because the text has to be fitted to it. The edit text is
// shown with focus or under a mask, the display text otherwise. m_modified ends false, so whatever
// was typed and not committed is lost.
void TDBEdit::refresh() {
    m_refreshing = true;
    const TDataField* f = field();
    const bool active = f && dataSet()->active();
    const QString mask =
        active && !f->editMask.isEmpty() ? QtInputMask(f->editMask).inputMask : QString();
    if (inputMask() != mask) setInputMask(mask);
    // The field's size limits typing only for a text field without a mask; otherwise the limit
    // goes back to 32767, Qt's default, so that a former field's limit does not stay.
    setMaxLength(active && f->isText() && f->size > 0 && mask.isEmpty() ? f->size : 32767);
    setAlignment(active && f->isNumeric() ? Qt::AlignRight | Qt::AlignVCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
    setText(!active ? QString() : (hasFocus() || !mask.isEmpty()) ? f->text() : f->displayText());
    if (hasFocus())
        selectAll(); // typing replaces the value (and fills a mask from its start)
    else
        setCursorPosition(0); // a value longer than the box shows its beginning
    setReadOnly(!canEdit());
    setModified(false);
    m_modified = false;
    m_refreshing = false;
}

void TDBEdit::keyPressEvent(QKeyEvent* e) {
    if (changesText(e) && !isReadOnly()) {
        const TDataField* f = field();
        // A character the field does not accept is refused before beginEdit(), so it does not put
        // the record in edit.
        if (printable(e) && f && !f->validChars.isEmpty() &&
            !f->validChars.contains(e->text()[0])) {
            QApplication::beep();
            return;
        }
        // Only the first change needs this: once m_modified is set, the record has already been
        // through beginEdit().
        if (!m_modified) {
            // The record goes into edit before the typing changes the text, which stays
            // as it is, with its selection.
            const QString typed = text();
            // With "12345" and "34" selected, start is 2 and length 2. Put back after the edit,
            // typing 9 gives "1295"; if a refresh had selected the whole text, it would give "9".
            const int start = selectionStart();
            const int length = int(selectedText().size());
            const int cursor = cursorPosition();
            if (!beginEdit()) {
                QApplication::beep();
                return;
            }
            m_refreshing = true;
            if (text() != typed) setText(typed);
            if (start >= 0)
                setSelection(start, length);
            else
                setCursorPosition(cursor);
            m_refreshing = false;
        }
    }
    QLineEdit::keyPressEvent(e);
}

// If the field refuses the text, setText() raises before m_modified is cleared, so the text stays
// in the box and a later commit() tries again. On success refresh() shows the value as the field
// now gives it.
void TDBEdit::commit() {
    if (!m_modified) return;
    TDataField* f = field();
    if (!f) return;
    f->setText(typedText());
    m_modified = false;
    refresh();
}

void TDBEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Changes from the display text to the edit text. Text not yet stored is left alone, since
    // refresh() would drop it.
    if (!m_modified) refresh();
}

// Goes back to the display text, but does not commit: text still pending stays as typed until
// commit() is called.
void TDBEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!m_modified) refresh();
}

// ---- TDBDateEdit ------------------------------------------------------------------------------

TDBDateEdit::TDBDateEdit(QWidget* parent) : TDBEdit(parent) {
    QAction* pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Calendário"));
    connect(pick, &QAction::triggered, this, &TDBDateEdit::showCalendar);
}

// Completes the text in the box first, because the base commit() reads it again through
// typedText(). When completion changes nothing, the box is not touched.
void TDBDateEdit::commit() {
    if (!m_modified) return;
    const TDataField* f = field();
    const QString completed =
        CompleteDate(typedText(), Clock::Now().toQDateTime().date(), f ? f->editMask : QString());
    if (completed != typedText()) {
        m_refreshing = true;
        setText(completed);
        m_refreshing = false;
    }
    TDBEdit::commit();
}

// The calendar is made at the first call and used again after that; as a child of the edit it is
// deleted with it.
void TDBDateEdit::showCalendar() {
    if (isReadOnly()) return;
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        m_calendar->setLocale(RegionalLocale());
        m_calendar->setGridVisible(true);
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate date) {
            m_calendar->hide();
            if (!beginEdit()) return;
            setText(date.toString(QStringLiteral("dd/MM/yyyy")));
            // setText() does not emit textEdited, so without this line commit() would return at
            // once and the picked date would not be stored.
            m_modified = true;
            // A refusal has no caller to go to from inside a signal, so it is shown here and the
            // edit returns to the field's value.
            writeShown(*this, [this] { commit(); });
        });
    }
    const TDataField* f = field();
    // With a null field the calendar keeps the date it last had.
    if (f && !f->isNull()) m_calendar->setSelectedDate(f->asDateTime().toQDateTime().date());
    // Opens with its top left corner at the edit's bottom left corner, in screen coordinates
    // because a popup is a window of its own.
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
}

// ---- TDBMemo ----------------------------------------------------------------------------------

TDBMemo::TDBMemo(QWidget* parent) : QPlainTextEdit(parent), TDBControl(this) {
    setTabChangesFocus(true);
    // Unlike a line edit's textEdited, textChanged also fires for setPlainText(). Without the
    // m_refreshing test each refresh would mark the memo as modified.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing) m_modified = true;
    });
    refresh();
}

void TDBMemo::refresh() {
    m_refreshing = true;
    const TDataField* f = field();
    setPlainText(f && dataSet()->active() ? f->text() : QString());
    setReadOnly(!canEdit());
    m_modified = false;
    m_refreshing = false;
}

void TDBMemo::keyPressEvent(QKeyEvent* e) {
    // Return and Enter are named because their text is a control character, which printable()
    // rejects, yet they add a line here.
    if ((changesText(e) || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !isReadOnly() && !m_modified) {
        // Going into edit may refresh the memo from the field, so the text is saved first and put
        // back afterwards.
        const QString typed = toPlainText();
        if (!beginEdit()) return QApplication::beep();
        m_refreshing = true;
        setPlainText(typed);
        moveCursor(QTextCursor::End);
        m_refreshing = false;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void TDBMemo::commit() {
    if (!m_modified) return;
    if (TDataField* f = field()) f->setText(toPlainText());
    m_modified = false;
    refresh();
}

// ---- TDBCheckBox ------------------------------------------------------------------------------

TDBCheckBox::TDBCheckBox(const QString& caption, QWidget* parent)
    : QCheckBox(caption, parent), TDBControl(this) {
    refresh();
}

void TDBCheckBox::refresh() {
    m_refreshing = true;
    const TDataField* f = field();
    const bool boolean = f && f->dataType() == TFieldType::Boolean;
    // The value that ticks the box: valueChecked when set, else true for a boolean field and 1 for
    // others. nextCheckState() has to choose it in the same way.
    const QVariant on = valueChecked.isValid() ? valueChecked : boolean ? QVariant(true) : 1;
    const QVariant v = f && dataSet()->active() ? f->value() : QVariant();
    // A null value leaves the box unticked. Fields that are not boolean are compared as text, so a
    // stored number 1 matches a valueChecked of "1".
    setChecked(!v.isNull() &&
               (boolean ? BooleanOf(v) == BooleanOf(on) : v.toString() == on.toString()));
    m_refreshing = false;
}

// Replaces Qt's own toggling: the click writes the opposite value to the field, and the tick
// itself is set by refresh(). When the field cannot be edited, the click changes nothing.
void TDBCheckBox::nextCheckState() {
    if (!beginEdit()) return;
    TDataField* f = field();
    const bool boolean = f->dataType() == TFieldType::Boolean;
    // Read after beginEdit(), which may have refreshed the box from the field.
    const bool checking = !isChecked();
    const QVariant on = valueChecked.isValid() ? valueChecked : boolean ? QVariant(true) : 1;
    const QVariant off = valueUnchecked.isValid() ? valueUnchecked : boolean ? QVariant(false) : 0;
    writeShown(*this, [&] { f->setValue(checking ? on : off); });
}

// ---- TDBComboBox ------------------------------------------------------------------------------

TDBComboBox::TDBComboBox(QWidget* parent, bool freeText) : QComboBox(parent), TDBControl(this) {
    setEditable(freeText);
    if (freeText) {
        setCompleter(nullptr); // the items are completed as the form's rule says
        setInsertPolicy(QComboBox::NoInsert);
        connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            if (m_refreshing) return;
            if (!m_modified) {
                // The signal comes after the text has changed, so a failed edit has to be undone
                // by a refresh, and a successful one may have overwritten the text, which is set
                // again below.
                if (!beginEdit()) return refresh();
                m_refreshing = true;
                setEditText(text);
                m_refreshing = false;
            }
            m_modified = true;
        });
    }
    connect(this, &QComboBox::activated, this, &TDBComboBox::choose);
    refresh();
}

void TDBComboBox::refresh() {
    m_refreshing = true;
    const TDataField* f = field();
    const QString value = f && dataSet()->active() ? f->asString() : QString();
    if (freeText()) {
        setEditText(value);
    } else {
        // With items "Open" and "Closed" and values "O" and "C", a field holding "C" gives index
        // 1. A value that is not found gives -1 and shows no item.
        const int i = values.isEmpty() ? findText(value) : int(values.indexOf(value));
        setCurrentIndex(value.isEmpty() ? -1 : i);
    }
    m_modified = false;
    m_refreshing = false;
}

// A null field counts as listed, so an empty value is not reported as missing from the list.
bool TDBComboBox::valueListed() const {
    const TDataField* f = field();
    if (!f || f->isNull()) return true;
    return values.isEmpty() ? findText(f->asString()) >= 0 : values.contains(f->asString());
}

void TDBComboBox::choose(int index) {
    if (m_refreshing || index < 0) return;
    if (freeText()) {
        m_modified = true;
        return;
    }
    // The combo already shows the chosen item, so when the record cannot be edited refresh() puts
    // the field's own item back.
    if (!beginEdit()) return refresh();
    TDataField* f = field();
    writeShown(*this,
               [&] { f->setValue(values.isEmpty() ? itemText(index) : values.value(index)); });
}

// The first item that begins with the typed text (with its case) completes it; the
// completed tail stays selected for typing over.
void TDBComboBox::complete(const QString& typed) {
    // An empty text would match the first item, since every string begins with the empty one.
    if (typed.isEmpty()) return;
    for (int i = 0; i < count(); ++i)
        if (itemText(i).startsWith(typed, Qt::CaseSensitive)) {
            m_refreshing = true;
            lineEdit()->setText(itemText(i));
            // Typing "ca" with an item "carta" selects 3 characters from position 2, so the next
            // key replaces "rta".
            lineEdit()->setSelection(int(typed.size()), int(itemText(i).size() - typed.size()));
            m_refreshing = false;
            return;
        }
}

// Works for a free-text combo only, with the spaces at both ends removed. A text that is empty or
// already an item adds nothing, so repeated calls leave no duplicates.
void TDBComboBox::rememberText() {
    const QString text = currentText().trimmed();
    if (!freeText() || text.isEmpty() || findText(text) >= 0) return;
    m_refreshing = true;
    insertItem(0, text);
    setEditText(text);
    m_refreshing = false;
}

void TDBComboBox::commit() {
    // A fixed list has nothing to store here, because choose() writes the value at once.
    if (!m_modified || !freeText()) return;
    if (TDataField* f = field()) f->setText(currentText());
    m_modified = false;
    refresh();
}

void TDBComboBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        if (freeText() && view()->isVisible() && view()->currentIndex().isValid()) {
            // Delete on a listed item takes it out of the list.
            const int row = view()->currentIndex().row();
            removeItem(row);
            // The row that moved up becomes current, or the new last one: removing row 2 of 3
            // gives min(2, 1) = 1. An emptied list gives row -1, which is no valid index.
            view()->setCurrentIndex(model()->index(std::min(row, count() - 1), 0));
            return;
        }
        // In a fixed list Delete clears the field, but only when the record is already in edit; it
        // does not start an edit by itself.
        if (!freeText() && dataSource() && dataSource()->editing()) {
            if (TDataField* f = field()) writeShown(*this, [&] { f->clear(); });
            return;
        }
    }
    if (freeText() && changesText(e) && !canEdit()) return QApplication::beep();
    const QString before = currentText();
    QComboBox::keyPressEvent(e);
    // Only a printed character completes the text. After Backspace a completion would put back the
    // tail the user has just removed.
    if (freeText() && printable(e) && currentText() != before) complete(currentText());
}

// ---- TDBLookupComboBox ------------------------------------------------------------------------

struct TDBLookupComboBox::ListLink : TDataLink {
    explicit ListLink(TDBLookupComboBox& owner) : combo(owner) {}
    void activeChanged() override { combo.reloadItems(); }
    void recordChanged(TDataField* f) override {
        // A null field means more than one field may have changed. A change to a single field of
        // the list does not reload the items.
        if (!f) combo.reloadItems();
    }
    TDBLookupComboBox& combo;
};

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent)
    : QComboBox(parent), TDBControl(this), m_list(std::make_unique<ListLink>(*this)) {
    connect(this, &QComboBox::activated, this, &TDBLookupComboBox::choose);
}

// Defined here because the unique_ptr needs the complete ListLink, which the header only declares.
TDBLookupComboBox::~TDBLookupComboBox() = default;

// reloadItems() reads keyField, listField and emptyText when it runs, and setting them reloads
// nothing, so set them before the source.
void TDBLookupComboBox::setListSource(TDataSource* source) {
    m_list->setDataSource(source);
}

TDataSource* TDBLookupComboBox::listSource() const {
    return m_list->dataSource();
}

TTable* TDBLookupComboBox::listDataSet() const {
    return m_list->dataSet();
}

// For a look-up field only the first of its key fields is used: "A;B" gives A.
TDataField* TDBLookupComboBox::keyValueField() const {
    TDataField* f = field();
    if (f && f->fieldKind() == TFieldKind::Lookup)
        return dataSet()->findDataField(f->keyFields.section(QLatin1Char(';'), 0, 0));
    return f;
}

QVariant TDBLookupComboBox::keyValue() const {
    const TDataField* f = keyValueField();
    return f && dataSet()->active() ? f->value() : QVariant();
}

// A null value counts as in the list; any other value does not while the list is absent or closed.
bool TDBLookupComboBox::valueInList() const {
    const TTable* list = listDataSet();
    const QVariant v = keyValue();
    if (v.isNull()) return true;
    return list && list->active() && list->findRecord(keyField, v) >= 0;
}

void TDBLookupComboBox::reloadItems() {
    m_refreshing = true;
    clear();
    // The empty row carries a null key, so choosing it writes null. It also moves the list's rows
    // down by one: list row 0 becomes item 1.
    if (!emptyText.isEmpty()) addItem(emptyText, QVariant());
    const TTable* list = listDataSet();
    if (list && list->active()) {
        const TDataField* key = list->findDataField(keyField);
        const TDataField* shown =
            list->findDataField(listField.section(QLatin1Char(';'), 0, 0).trimmed());
        // When the key field or the list field is not found, the list's rows are left out.
        if (key && shown)
            for (int r = 0; r < list->recordCount(); ++r)
                addItem(shown->textOf(list->valueAt(r, *shown), true), list->valueAt(r, *key));
    }
    m_refreshing = false;
    refreshImages();
    refresh();
}

void TDBLookupComboBox::refreshImages() {
    if (!OnGetImage) return;
    const bool dropped = view() && view()->isVisible();
    // With an empty row, item 0 is asked for as row -1 and item 1 as row 0; without one, items and
    // rows have the same numbers.
    const int first = emptyText.isEmpty() ? 0 : 1;
    const TTable* list = listDataSet();
    const int rows = list && list->active() ? list->recordCount() : 0;
    for (int i = 0; i < count(); ++i) {
        const int row = i - first;
        if (row >= rows) break; // a stored value the list does not hold
        setItemIcon(i, QIcon(OnGetImage(*this, row, dropped)));
    }
}

void TDBLookupComboBox::showPopup() {
    // The base opens the list first, so that refreshImages() finds the view visible and asks for
    // the pictures of an open list.
    QComboBox::showPopup();
    refreshImages();
}

void TDBLookupComboBox::hidePopup() {
    // The base closes the list first, so that the pictures are asked for again as those of a
    // closed one.
    QComboBox::hidePopup();
    refreshImages();
}

void TDBLookupComboBox::refresh() {
    m_refreshing = true;
    // A value of the record that the list does not hold is still shown.
    const int stored = findData(QStringLiteral("\x01stored"), Qt::UserRole + 1);
    if (stored >= 0) removeItem(stored);
    const QVariant v = keyValue();
    int index = emptyText.isEmpty() ? -1 : 0;
    if (!v.isNull()) {
        index = -1;
        // Keys are compared as text, so a number 7 finds a key "7". Items with a null key are
        // skipped, which keeps the empty row from matching.
        for (int i = 0; i < count() && index < 0; ++i)
            if (!itemData(i).isNull() && itemData(i).toString() == v.toString()) index = i;
        if (index < 0) {
            // A look-up field that has a value gives the text to show, else the key field gives
            // its own. keyValueField() cannot be null here, because v was read from it.
            const TDataField* f = field();
            const QString text = f && f->fieldKind() == TFieldKind::Lookup && !f->isNull()
                                     ? f->displayText()
                                     : keyValueField()->displayText();
            addItem(text, v);
            index = count() - 1;
            // Marks the item so that the next refresh() can find and remove it. Being last, it
            // does not shift the items of the list's rows.
            setItemData(index, QStringLiteral("\x01stored"), Qt::UserRole + 1);
        }
    }
    setCurrentIndex(index);
    m_modified = false;
    m_refreshing = false;
}

void TDBLookupComboBox::choose(int index) {
    if (m_refreshing || index < 0) return;
    if (!beginEdit()) return refresh();
    TDataField* f = keyValueField();
    if (!f) return;
    // Read after beginEdit(): a refresh on the way adds or removes only the last item, so the
    // index still points to the chosen row.
    const QVariant v = itemData(index);
    writeShown(*this, [&] { f->setValue(v); });
}

void TDBLookupComboBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Delete && dataSource() && dataSource()->editing()) {
        if (TDataField* f = keyValueField()) writeShown(*this, [&] { f->clear(); });
        return;
    }
    QComboBox::keyPressEvent(e);
}

// ---- TDataSetModel ----------------------------------------------------------------------------

TDataSetModel::TDataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// Only stores the request. rebuild() works out which of these columns the dataset has, so names
// asked for while it is closed appear once it opens.
void TDataSetModel::setColumns(const QStringList& fieldNames, const QStringList& titles) {
    m_fields = fieldNames;
    m_titles = titles;
    rebuild();
}

QStringList TDataSetModel::columnFields() const {
    return m_shown;
}

TDataField* TDataSetModel::columnField(int column) const {
    TTable* d = dataSet();
    return d && column >= 0 && column < m_shown.size() ? d->findDataField(m_shown[column])
                                                       : nullptr;
}

// Works out columns and row count again inside a model reset. m_rows is held between resets, so
// that views do not see the count change without being told.
void TDataSetModel::rebuild() {
    beginResetModel();
    m_shown.clear();
    m_shownTitles.clear();
    TTable* d = dataSet();
    if (d && d->active()) {
        if (m_fields.isEmpty()) {
            for (const auto& f : d->fields())
                if (f->visible) m_shown << f->fieldName();
        } else {
            for (int i = 0; i < m_fields.size(); ++i)
                if (d->findDataField(m_fields[i])) {
                    m_shown << m_fields[i];
                    // Added together with the field, so the titles stay in step when one is
                    // skipped: fields A, X, B without an X in the dataset keep the titles of A and
                    // B. A missing title becomes an empty string.
                    m_shownTitles << m_titles.value(i);
                }
        }
    }
    m_rows = d && d->active() ? d->recordCount() : 0;
    endResetModel();
    // Sent after the reset, because a view loses its current row in the reset and needs to be told
    // it again.
    if (d && d->active()) Q_EMIT currentRowChanged(d->recNo());
}

int TDataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TDataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const {
    const TDataField* f = columnField(index.column());
    // Tests the dataset's live count and not m_rows, since rows may have gone before the model was
    // rebuilt.
    if (!f || index.row() >= dataSet()->recordCount()) return QVariant();
    if (role == Qt::DisplayRole) return f->textOf(dataSet()->valueAt(index.row(), *f), true);
    if (role == Qt::TextAlignmentRole && f->alignment() != TAlignment::LeftJustify)
        return int((f->alignment() == TAlignment::Center ? Qt::AlignHCenter : Qt::AlignRight) |
                   Qt::AlignVCenter);
    return QVariant();
}

// A title given for the column wins; without one the field's own label is used.
QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    const QString title = m_shownTitles.value(section);
    if (!title.isEmpty()) return title;
    const TDataField* f = columnField(section);
    return f ? f->displayLabel() : QVariant();
}

void TDataSetModel::activeChanged() {
    rebuild();
}

void TDataSetModel::stateChanged() {
    const TTable* d = dataSet();
    // Rebuilds only when the number of rows has changed, as a reset makes the views drop their
    // selection.
    if (d && d->active() && d->recordCount() != m_rows) rebuild();
}

// Does not look at which field changed: with the same row count every cell is reported as changed,
// otherwise rebuild() does the work and sends the current row itself.
void TDataSetModel::recordChanged(TDataField*) {
    const TTable* d = dataSet();
    if (!d || !d->active()) return;
    if (d->recordCount() != m_rows) return rebuild();
    if (m_rows > 0) Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1));
    Q_EMIT currentRowChanged(d->recNo());
}

// ---- TDBGrid ----------------------------------------------------------------------------------

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), m_model(new TDataSetModel(this)) {
    setModel(m_model);
    // The view does not take ownership of a delegate; the grid owns it as its parent.
    setItemDelegate(new TGridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setHighlightSections(false);
    QFont title = horizontalHeader()->font();
    title.setBold(true);
    horizontalHeader()->setFont(title);
    connect(m_model, &TDataSetModel::currentRowChanged, this, [this](int row) {
        // m_following is set while the grid itself moves the dataset, and around selectRow()
        // below, so that one move does not set off another.
        if (m_following || row < 0 || row >= m_model->rowCount()) return;
        m_following = true;
        selectRow(row);
        m_following = false;
    });
    // A reset also resets the header's sections, so the widths are put back after each one.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { sizeColumns(); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int size) {
                const QString name = m_model->columnFields().value(column);
                // Widths set by sizeColumns() are not recorded, so a default width does not become
                // a remembered one.
                if (!m_sizing && !name.isEmpty()) m_widths.insert(name.toLower(), size);
            });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT recordActivated(); });
    // Connected after setModel(), which gives the view the selection model used here.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { followRecord(current.row()); });
}

void TDBGrid::setDataSource(TDataSource* source) {
    m_model->setDataSource(source);
}

// Moves the dataset to the row the user selected. A row of -1, meaning no current row, and the row
// the dataset is already on are ignored.
void TDBGrid::followRecord(int row) {
    TTable* d = m_model->dataSet();
    if (m_following || !d || !d->active() || row < 0 || row == d->recNo()) return;
    m_following = true;
    try {
        d->moveTo(row);
    } catch (const EError& e) {
        ShowError(e.message());
    }
    m_following = false;
}

QList<TGridColumn> TDBGrid::columns() const {
    QList<TGridColumn> list;
    for (int c = 0; c < m_model->columnCount(); ++c)
        list.append({m_model->columnFields().value(c),
                     m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                     columnWidth(c), !isColumnHidden(c)});
    return list;
}

void TDBGrid::sizeColumns() {
    m_sizing = true;
    const QStringList fields = m_model->columnFields();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        // A field with no remembered width gives 0, which lets the next source be tried; if none
        // has a width, the column keeps the header's default.
        int width = m_widths.value(fields.value(c).toLower());
        if (width <= 0 && c < m_columns.size()) width = m_columns[c].width;
        if (width <= 0)
            if (const TDataField* f = m_model->columnField(c); f && f->displayWidth > 0) {
                // The field's characters, and never less than its title.
                const QString title =
                    m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                // The field's characters are capped at 60. With a "0" 7 pixels wide, 10 characters
                // need 10 * 7 + 8 = 78; a title 90 pixels wide needs 90 + 16 = 106, so the column
                // gets 106.
                width = std::max(fontMetrics().horizontalAdvance(QLatin1Char('0')) *
                                         std::min(f->displayWidth, 60) +
                                     8,
                                 horizontalHeader()->fontMetrics().horizontalAdvance(title) + 16);
            }
        if (width > 0) setColumnWidth(c, width);
    }
    m_sizing = false;
}

void TDBGrid::setColumns(const QList<TGridColumn>& columns) {
    m_columns = columns;
    // The widths are stored before the model is changed, because its reset runs sizeColumns(),
    // which reads them. A width of 0 leaves the remembered one as it is.
    for (const TGridColumn& c : columns)
        if (c.width > 0) m_widths.insert(c.fieldName.toLower(), c.width);
    QStringList fields, titles;
    for (const TGridColumn& c : columns) {
        fields << c.fieldName;
        titles << c.title;
    }
    m_model->setColumns(fields, titles);
    // Done after the model's reset, when the sections for the new columns exist.
    for (int c = 0; c < columns.size() && c < m_model->columnCount(); ++c)
        setColumnHidden(c, !columns[c].visible);
}

void TDBGrid::defaultColumns() {
    // Cleared before the model's reset, so that sizeColumns() finds no old widths and takes those
    // of the fields.
    m_columns.clear();
    m_widths.clear();
    m_model->setColumns({});
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, false);
}
