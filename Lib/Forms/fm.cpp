/*
 * Gives a window its common behaviour through a child object that filters events. On the first
 * show it restores the placement, opens and counts the datasets, then restores the grid layouts;
 * FormDestroy undoes this, saving the layouts and closing what was opened. Key presses pass from
 * the application filter to keyPress, which moves the focus, undoes typing or sends a translated
 * character. Leaving a control goes through ExitControl, which commits its value and may hold the
 * focus back. The free functions lead from a control to its field and back, and report errors by
 * focusing the control before they throw.
 */
#include "Lib/Forms/fm.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Db/Table.h"
#include "Lib/FieldRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/DataForms.h"
#include "Lib/Preferencias.h"
#include "Lib/dm.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kWindowKey = QStringLiteral("Window");

// A static inside a function exists from its first use, whatever the order in which globals are
// initialised. The QPointer turns null by itself when the window is destroyed, so callers of
// MainForm() must test for null.
QPointer<QWidget>& mainForm() {
    static QPointer<QWidget> w;
    return w;
}

// A widget without the property gives an invalid QVariant, which converts to 0: having no tag and
// having tag 0 are the same.
int tagOf(const QWidget* w) {
    return w->property("tag").toInt();
}

// The next control in tab order that can take focus, or null.
QWidget* nextControl(QWidget* from, bool forward) {
    // The focus chain is a ring, so meeting the start again means that no other control qualifies.
    // The limit on steps ends the walk even if the ring never comes back to the start.
    QWidget* w = from;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from) return nullptr;
        if (w->window() == from->window() && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

// A plain single-line edit (not the editor of a spin box or combo box).
QLineEdit* singleLineEdit(QWidget* w) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
        qobject_cast<QComboBox*>(w->parentWidget()))
        return nullptr;
    return edit;
}

// The control a focused widget belongs to: an editable combo box for its line edit.
QWidget* controlOf(QWidget* w) {
    if (w && qobject_cast<QLineEdit*>(w))
        if (auto* combo = qobject_cast<QComboBox*>(w->parentWidget());
            combo && combo->lineEdit() == w)
            return combo;
    return w;
}

// ControlsOf does not look inside these, so the inner line edit of a spin box is not listed beside
// the spin box. The last test takes in data-bound controls that belong to none of the Qt classes
// named before it.
bool isInputControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) ||
           dynamic_cast<const TDBControl*>(w) != nullptr;
}

// A dataset opened by a window, counted; a memory table needs no connection.
void openCounted(TTable* d) {
    // The tag counts the openings: a table that is already active is not opened again, but is
    // still counted.
    if (dynamic_cast<TMemoryTable*>(d)) {
        if (!d->active()) d->open();
        ++d->tag;
        return;
    }
    OpenDataSet(d);
}

// Only the first of the semicolon-separated fields is compared: "ID;NAME" looks in column ID. Both
// sides are compared as text, so the integer 5 matches the text "5". A missing or closed list
// finds nothing, and lookupExitChecks then refuses the code.
bool foundIn(const TDataSet* list, const QString& fields, const QVariant& value) {
    if (!list || !list->active()) return false;
    const int column = list->fieldIndex(fields.section(QLatin1Char(';'), 0, 0).trimmed());
    if (column < 0) return false;
    for (int r = 0; r < list->recordCount(); ++r)
        if (list->valueAt(r, column).toString() == value.toString()) return true;
    return false;
}

// Both names are part of the file name, so grids with the same name in two forms keep separate
// columns: form "a" and grid "b" give "~qv.a.b.tmp".
QString columnsFile(const QString& formName, const QString& gridName) {
    return TempFolder() + QStringLiteral("~qv.") + formName + QLatin1Char('.') + gridName +
           QStringLiteral(".tmp");
}

// The position of a control in the window's tab order, or -1.
int tabIndex(QWidget* form, QWidget* w) {
    // Hidden and disabled widgets are counted too. advanceFocus compares two of these positions,
    // so their order matters and not the exact number.
    int i = 0;
    for (QWidget* x = form->nextInFocusChain(); x && x != form; x = x->nextInFocusChain(), ++i)
        if (x == w) return i;
    return -1;
}

// Enter has a use of its own here: a new line in a text, or an action on the current item of a
// view.
bool keepsEnter(QWidget* w) {
    return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractItemView*>(w);
}

// An editor that shows just a time has no date section: its separator is a colon, and Space does
// not step its date.
bool hasDate(const QDateTimeEdit* edit) {
    return edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

// The first character of the short format that is not a letter is the separator: "dd/MM/yyyy"
// gives "/" and "dd.MM.yy" gives ".".
QString dateSeparator(const QLocale& locale) {
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) return QString(c);
    return QStringLiteral("/");
}

// What "." types in a control: the locale's separator of its kind of value.
QString separatorFor(QWidget* w) {
    // An empty result leaves the dot as typed. A data-bound edit is decided by its field and does
    // not go on to the validator test below, even when it has no field. Time is tested before
    // isDateTime() so that a time field gets the colon.
    if (qobject_cast<TDBEdit*>(w)) {
        const TDataField* f = GetControlField(w);
        if (!f) return QString();
        if (f->isFloat() || f->isBCD()) return RegionalLocale().decimalPoint();
        if (f->dataType() == TFieldType::Time) return QStringLiteral(":");
        if (f->isDateTime()) return QStringLiteral("/");
        return QString();
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) return spin->locale().decimalPoint();
    if (auto* edit = qobject_cast<QDateTimeEdit*>(w))
        return hasDate(edit) ? dateSeparator(edit->locale()) : QStringLiteral(":");
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        if (qobject_cast<const QDoubleValidator*>(edit->validator()))
            return edit->locale().decimalPoint();
    return QString();
}

// sendEvent delivers at once, and the new event passes through the application's filters again,
// including keyPress and OnKeyDown. The translated character must therefore translate to itself:
// "a" is sent again as "A", and "A" comes out unchanged and reaches the control.
void sendTyped(QWidget* receiver, const QKeyEvent* e, const QString& text) {
    QKeyEvent typed(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                    e->nativeModifiers(), text, e->isAutoRepeat(), ushort(e->count()));
    QCoreApplication::sendEvent(receiver, &typed);
}

// Without a session module the answer is yes, as it is for Enter advancing below.
bool forcedUpperCase() {
    T_dm* module = SessionModule();
    return module ? module->CaixaAlta : true;
}

// An administrator keeps accents whatever the module says.
bool accentRemoval() {
    T_dm* module = SessionModule();
    return (module ? module->SemAcentuacao : true) && !IsAdmin();
}

bool enterAdvances() {
    T_dm* module = SessionModule();
    return module ? module->EnterAdvances : true;
}

// The widget's own palette is copied and one role replaced, so colours set earlier for other roles
// stay.
void setBase(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

// A child of the form that lies under its other children and lets mouse events through. It keeps
// the form's size by filtering the form's Resize events, since it is in no layout. The form owns
// it, so nobody else has to delete it.
class TGradientBackground : public QWidget {
public:
    TGradientBackground(QWidget* form, QColor base) : QWidget(form), m_base(base) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        form->installEventFilter(this);
        setGeometry(form->rect());
        // This puts it below the children that exist now; children added later are stacked above
        // it anyway.
        lower();
        if (form->isVisible()) show(); // added to a window already showing
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        const auto lighten = [&](int percent) {
            return QColor(LightenChannel(m_base.red(), percent),
                          LightenChannel(m_base.green(), percent),
                          LightenChannel(m_base.blue(), percent));
        };
        // The gradient is built for the current height at each paint, from the base colour
        // lightened by 25 at the top to the same colour lightened by 50 at the bottom.
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, lighten(25));
        g.setColorAt(1, lighten(50));
        QPainter(this).fillRect(rect(), g);
    }

private:
    QColor m_base;
};

} // namespace

// ---- The base behaviour ----------------------------------------------------------------------

// A dataset the window opened, through the data source it was reached by.
struct T_fm::Opened {
    // The source may be destroyed before the window closes its datasets, and the QPointer shows
    // that. The plain dataset pointer is compared with the source's present dataset before it is
    // used.
    QPointer<TDataSource> source;
    TTable* dataSet;
};

// The filter on the window is for its first show; the filter on the application is for keys sent
// to the controls inside it. Being a child of the window, this object is deleted with it, and
// FormOf finds it through that same parentage.
T_fm::T_fm(QWidget* window, QString formName)
    : QObject(window), m_form(window), m_formName(std::move(formName)) {
    setObjectName(QStringLiteral("fm"));
    m_form->installEventFilter(this);
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &T_fm::focusChanged);
}

T_fm::~T_fm() = default;

// A style set explicitly wins over what the window's flags and class tell. The result decides what
// restorePlacement brings back: nothing for None, no size for Dialog.
TBorderStyle T_fm::BorderStyle() const {
    if (m_borderStyle) return *m_borderStyle;
    if (m_form->windowFlags() & Qt::FramelessWindowHint) return TBorderStyle::None;
    if (qobject_cast<QDialog*>(m_form)) return TBorderStyle::Dialog;
    return TBorderStyle::Sizeable;
}

QString T_fm::ReadConfig(const QString& ident, const QString& defaultValue) const {
    return PreferencesFile().ReadString(m_formName, ident, defaultValue);
}
// A string literal converts to bool more readily than to QString, so without this overload a call
// with a literal default would pick the bool version.
QString T_fm::ReadConfig(const QString& ident, const char* defaultValue) const {
    return ReadConfig(ident, QString::fromUtf8(defaultValue));
}
int T_fm::ReadConfig(const QString& ident, int defaultValue) const {
    return PreferencesFile().ReadInteger(m_formName, ident, defaultValue);
}
bool T_fm::ReadConfig(const QString& ident, bool defaultValue) const {
    return PreferencesFile().ReadBool(m_formName, ident, defaultValue);
}
double T_fm::ReadConfig(const QString& ident, double defaultValue) const {
    return PreferencesFile().ReadFloat(m_formName, ident, defaultValue);
}

void T_fm::WriteConfig(const QString& ident, const QString& value, bool deleteEmpty) {
    PreferencesFile().WriteString(m_formName, ident, value, deleteEmpty);
    PreferencesFile().flush();
}
// Needed for the same reason as the reading overload: a literal would otherwise be written as a
// bool.
void T_fm::WriteConfig(const QString& ident, const char* value, bool deleteEmpty) {
    WriteConfig(ident, QString::fromUtf8(value), deleteEmpty);
}
void T_fm::WriteConfig(const QString& ident, int value, bool deleteEmpty) {
    PreferencesFile().WriteInteger(m_formName, ident, value, deleteEmpty);
    PreferencesFile().flush();
}
void T_fm::WriteConfig(const QString& ident, bool value) {
    PreferencesFile().WriteBool(m_formName, ident, value);
    PreferencesFile().flush();
}
void T_fm::WriteConfig(const QString& ident, double value, bool deleteEmpty) {
    PreferencesFile().WriteFloat(m_formName, ident, value, deleteEmpty);
    PreferencesFile().flush();
}

// Widths are kept by header text and not by position, so a column that moves keeps its width. A
// column with nothing stored keeps the width it has now.
void T_fm::LoadListView(QTreeWidget* list) const {
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c) {
        const QString key = ListViewKey(list->objectName(), header->text(c));
        list->setColumnWidth(c,
                             PreferencesFile().ReadInteger(m_formName, key, list->columnWidth(c)));
    }
}

void T_fm::SaveListView(QTreeWidget* list) {
    const QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < list->columnCount(); ++c)
        PreferencesFile().WriteInteger(m_formName, ListViewKey(list->objectName(), header->text(c)),
                                       list->columnWidth(c), true);
    PreferencesFile().flush();
}

// False means that the control is left alone: its field is an internal calculation or an
// aggregate. OnSetCtrlProp may decide the state itself and set handled; otherwise the tag and the
// field decide. Tag bit 4 disables: tag 5 does (5 & 4 is 4), tag 3 does not (3 & 4 is 0).
bool T_fm::ApplyEnablingRule(QWidget* c) {
    TDataField* f = GetControlField(c);
    if (f &&
        (f->fieldKind() == TFieldKind::InternalCalc || f->fieldKind() == TFieldKind::Aggregate))
        return false;
    bool handled = false;
    if (OnSetCtrlProp) OnSetCtrlProp(c, f, handled);
    if (!handled)
        c->setEnabled(!(tagOf(c) == -1 || (tagOf(c) & 4) ||
                        (f && (f->readOnly || f->fieldKind() == TFieldKind::Calculated))));
    return true;
}

// The enabling rule runs first for each control. Without coReadOnly, access can only narrow its
// result: a control the rule disabled stays disabled when access is true. With coReadOnly, lost
// access locks a text control instead of disabling it, so its text can still be selected.
void T_fm::CtrlAccess(const QList<QWidget*>& controls, bool access, int options) {
    const bool readOnly = options & coReadOnly;
    for (QWidget* c : controls) {
        if (!c || !ApplyEnablingRule(c)) continue;
        const bool enabled = readOnly ? c->isEnabled() : c->isEnabled() && access;
        c->setEnabled(enabled);
        if (options & coFollowVisible) c->setVisible(enabled);
        // A control without access must not leave a value behind to be saved, so its field is
        // cleared unless coKeepValues is given. That happens only while the dataset is editing and
        // the field can be modified. With coSetRequired the field is required exactly when the
        // control is accessible, so a field nobody can fill does not block a save.
        if (TDataField* f = GetControlField(c);
            f && f->fieldKind() == TFieldKind::Data &&
            (!(options & coKeepValues) || (options & coSetRequired))) {
            if (!(options & coKeepValues) && !access && f->dataSet()->editing() && f->canModify() &&
                !f->isNull())
                f->clear();
            if (options & coSetRequired) f->required = access;
        }
        // Without access the control takes its parent's background and no longer looks like a
        // place to type. coKeepAppearance ends the work here, except with coReadOnly, whose
        // read-only switches come further down.
        if ((options & coKeepAppearance) && !readOnly) continue;
        const QColor window = QApplication::palette(c).color(QPalette::Base);
        const QColor parent = c->parentWidget()
                                  ? c->parentWidget()->palette().color(QPalette::Window)
                                  : QApplication::palette().color(QPalette::Window);
        setBase(c, access ? window : parent);
        if (auto* memo = qobject_cast<QPlainTextEdit*>(c)) {
            QPalette p = memo->palette();
            p.setColor(QPalette::Text, c->isEnabled()
                                           ? QApplication::palette(c).color(QPalette::Text)
                                           : QColor(Qt::gray));
            memo->setPalette(p);
        }
        // Combo boxes and buttons have no read-only state, so they are disabled instead.
        // QDateTimeEdit is also a QAbstractSpinBox and must be tested before it, or it would be
        // made read-only rather than disabled.
        if (!readOnly) continue;
        if (auto* e = qobject_cast<QLineEdit*>(c))
            e->setReadOnly(!access);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(c))
            m->setReadOnly(!access);
        else if (auto* t = qobject_cast<QTextEdit*>(c))
            t->setReadOnly(!access);
        else if (qobject_cast<QComboBox*>(c) || qobject_cast<QDateTimeEdit*>(c) ||
                 qobject_cast<QAbstractButton*>(c))
            c->setEnabled(access);
        else if (auto* sp = qobject_cast<QAbstractSpinBox*>(c))
            sp->setReadOnly(!access);
        // ClickFocus lets the mouse still reach a locked control, for instance to copy its text,
        // while Tab and nextControl pass it by.
        c->setFocusPolicy(access ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// OnFormSetup runs at most once, and only if the main window is visible at this first call. The
// flag is set in either case, so later calls do nothing.
void T_fm::FormSetup() {
    if (m_setupHandled) return;
    QWidget* main = MainForm();
    if (main && main->isVisible()) {
        m_form->update();
        if (OnFormSetup) OnFormSetup();
    }
    m_setupHandled = true;
}

// The destructor does not call this. It must run while the window's children still exist, because
// it reads the placement, the grids and the data sources from them. A second call does nothing. An
// error in closing is logged and not passed on, so the preferences are still flushed.
void T_fm::FormDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    savePlacement();
    storeGrids();
    try {
        FormCloseDataSets();
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
    PreferencesFile().flush();
}

bool T_fm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form) {
        // The window's Show event arrives twice, once through the application's filter and once
        // through the window's own. m_shown is set before FormShow runs, so the work is done once.
        // Spontaneous shows come from the window system, as when a minimised window is restored.
        if (event->type() == QEvent::Show && !event->spontaneous() && !m_shown) {
            m_shown = true;
            FormShow();
        }
        return false;
    }
    // The application filter sees the keys of all windows. A key a control does not accept is
    // offered to its parents and passes here again with each of them; the test on the focused
    // widget stops it from being handled twice.
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != m_form || w != QApplication::focusWidget()) return false;
    return keyPress(w, static_cast<QKeyEvent*>(event));
}

// The placement and the layouts come back on the first show only: a window hidden and
// shown again keeps where the operator has put it since.
void T_fm::FormShow() {
    restorePlacement();
    // A dataset that cannot be opened is reported, and the window still comes up with its layouts
    // restored.
    try {
        OpenFormDataSets();
    } catch (const EError& e) {
        ShowError(e.message());
    }
    // This comes after the opening because restoreGrids goes through the columns and captions the
    // grid models have at that moment.
    restoreGrids();
    if (QWidget* first = nextControl(m_form, true)) first->setFocus();
    QWidget* main = MainForm();
    // While the main window has its updates switched off, the setup is left to a later call of
    // FormSetup.
    if (!main || main->updatesEnabled()) FormSetup();
}

// The position returns for dialogs too, the size just for sizeable windows. A maximised window is
// moved and resized first, so it has a normal geometry to go back to; a window stored as minimised
// comes back normal. The flag at the end is set even when nothing was stored, so that the first
// closing saves a placement.
void T_fm::restorePlacement() {
    if (m_loadPosition && BorderStyle() != TBorderStyle::None) {
        const QString value = PreferencesFile().ReadString(m_formName, kWindowKey);
        if (!value.isEmpty()) {
            const TWindowPlacement p = TWindowPlacement::parse(value);
            if (p.hasPosition) m_form->move(p.left, p.top);
            if (p.hasSize && BorderStyle() == TBorderStyle::Sizeable)
                m_form->resize(p.width, p.height);
            if (p.state == TWindowPlacement::Maximized)
                m_form->setWindowState(m_form->windowState() | Qt::WindowMaximized);
        }
    }
    m_positionLoaded = true;
}

// Only a placement that was restored is saved: a window never shown keeps the stored one.
void T_fm::savePlacement() {
    if (!m_loadPosition || !m_positionLoaded) return;
    TWindowPlacement p;
    p.state = m_form->isMaximized()   ? TWindowPlacement::Maximized
              : m_form->isMinimized() ? TWindowPlacement::Minimized
                                      : TWindowPlacement::Normal;
    p.left = m_form->pos().x();
    p.top = m_form->pos().y();
    p.width = m_form->width();
    p.height = m_form->height();
    PreferencesFile().WriteString(m_formName, kWindowKey, p.text(), true);
}

QString T_fm::gridSection(const QTableView* view) const {
    return m_formName + QLatin1Char('.') + view->objectName();
}

// Our own column layouts in the grid layout file: per column caption, its visual index,
// width and whether it is hidden. Sections of other grids stay as they are.
void T_fm::restoreGrids() {
    const QList<QTableView*> views = m_form->findChildren<QTableView*>();
    if (views.isEmpty()) return;
    IniFile file(GridLayoutFile());
    file.load();
    for (QTableView* view : views) {
        // A grid without an object name has no section of its own in the file; tag 1 keeps a grid
        // out of this storage.
        if (view->objectName().isEmpty() || tagOf(view) == 1 || !view->model()) continue;
        QHeaderView* header = view->horizontalHeader();
        std::vector<std::pair<int, int>> order; // visual index, column
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            // "2,120,0" means third place, 120 pixels wide, shown. Fewer than three parts means
            // that nothing is stored for this caption, and the column stays as it is. A hidden
            // section reports size 0 when stored, which is why a zero width is not applied.
            const QStringList parts =
                file.readString(gridSection(view), caption).split(QLatin1Char(','));
            if (parts.size() < 3) continue;
            if (parts[1].toInt() > 0) header->resizeSection(c, parts[1].toInt());
            header->setSectionHidden(c, parts[2].toInt() != 0);
            order.emplace_back(parts[0].toInt(), c);
        }
        // Columns are placed from left to right, so a later move does not disturb those already
        // placed. With A, B, C stored at 2, 0, 1, B moves to 0 (B, A, C), C to 1 (B, C, A), and A
        // is then in its place. The clamp covers a layout stored when the grid had more columns.
        std::sort(order.begin(), order.end());
        for (const auto& [visual, column] : order)
            header->moveSection(header->visualIndex(column),
                                std::clamp(visual, 0, header->count() - 1));
    }
}

void T_fm::storeGrids() {
    const QList<QTableView*> views = m_form->findChildren<QTableView*>();
    if (views.isEmpty()) return;
    // The file is loaded before it is changed so that saving keeps the sections of grids in other
    // windows.
    IniFile file(GridLayoutFile());
    file.load();
    for (QTableView* view : views) {
        if (view->objectName().isEmpty() || tagOf(view) == 1 || !view->model()) continue;
        const QHeaderView* header = view->horizontalHeader();
        for (int c = 0; c < view->model()->columnCount(); ++c)
            file.writeString(gridSection(view),
                             view->model()->headerData(c, Qt::Horizontal).toString(),
                             QStringLiteral("%1,%2,%3")
                                 .arg(header->visualIndex(c))
                                 .arg(header->sectionSize(c))
                                 .arg(header->isSectionHidden(c) ? 1 : 0));
    }
    file.save();
}

// ---- Keyboard ----------------------------------------------------------------------------------

bool T_fm::keyPress(QWidget* w, QKeyEvent* e) {
    // The order is the precedence: the form's handler, the keys of data-bound controls, the
    // general keys, and last the translation of characters. True consumes the key, so the control
    // does not get it; false lets it through.
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool altOrCtrl = mods & (Qt::AltModifier | Qt::ControlModifier);
    // The low 16 bits are kept: Key_Return, 0x01000004, becomes 4. For a typed character
    // translateTyping later replaces this with the character itself.
    m_lastKey = key & 0xFFFF;
    if (OnKeyDown && OnKeyDown(e)) return true;
    if (dataKeyPress(w, e)) return true;

    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !altOrCtrl && enterAdvances() &&
        !keepsEnter(w) && !qobject_cast<QAbstractButton*>(w))
        return advanceFocus(w, mods & Qt::ShiftModifier);

    // In a single-line edit the arrows move the focus, and are consumed even at the end of the
    // chain. In a closed combo box Down opens the list and Up does nothing, because Qt would
    // otherwise change the selected item unseen. An open list keeps its arrows.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !(mods & Qt::ControlModifier)) {
        if (singleLineEdit(w)) {
            if (QWidget* next = nextControl(w, key == Qt::Key_Down))
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (combo->view()->isVisible()) return false;
            if (key == Qt::Key_Down) combo->showPopup();
            return true;
        }
        return false;
    }

    if (key == Qt::Key_Escape && !altOrCtrl) {
        // Typing is undone back to the value the program gave the edit.
        if (QLineEdit* edit = singleLineEdit(w); edit && !edit->isReadOnly()) {
            // An edit with a mask and some text is undone even if not marked as modified. When
            // there is nothing to undo the key goes on, so in a dialog a further Escape can still
            // close it.
            if (edit->isModified() || (!edit->inputMask().isEmpty() && !edit->text().isEmpty())) {
                while (edit->isUndoAvailable())
                    edit->undo();
                edit->setModified(false);
                edit->selectAll();
                return true;
            }
        }
        return false;
    }

    // The date counts as empty when it stands at the minimum and a special text is shown for that.
    // Space then puts in today; otherwise it adds a day, or takes one away with Shift: 31 January
    // becomes 1 February.
    if (key == Qt::Key_Space && !altOrCtrl) {
        if (auto* edit = qobject_cast<QDateTimeEdit*>(w);
            edit && hasDate(edit) && !edit->isReadOnly()) {
            const bool empty =
                !edit->specialValueText().isEmpty() && edit->date() == edit->minimumDate();
            edit->setDate(empty ? QDate::currentDate()
                                : edit->date().addDays(mods & Qt::ShiftModifier ? -1 : 1));
            return true;
        }
        return false;
    }

    return translateTyping(w, e);
}

// Control characters and the space, codes up to 32, are not translated. The dot is handled before
// the TypedAsIs test, so it becomes a separator even in a control that takes its text as typed.
bool T_fm::translateTyping(QWidget* w, QKeyEvent* e) {
    const QString text = e->text();
    if (text.size() != 1 || text[0].unicode() <= 32) return false;
    QString typed = text;
    if (text == QLatin1String(".")) {
        const QString separator = separatorFor(w);
        if (!separator.isEmpty()) typed = separator;
    } else {
        if (w->property(TypedAsIs).toBool()) return false;
        // The user name edit and edits that mask their text, such as a password, keep the case
        // typed. Accent removal still applies to them.
        auto* edit = qobject_cast<QLineEdit*>(w);
        const bool exempt = edit && (edit->objectName().compare(QLatin1String("edUsuario"),
                                                                Qt::CaseInsensitive) == 0 ||
                                     edit->echoMode() != QLineEdit::Normal);
        typed = TypedChar(text[0], forcedUpperCase() && !exempt, accentRemoval());
    }
    m_lastKey = typed[0].unicode();
    // An unchanged character is left to the original event. This is also what ends the second pass
    // of a character sent by sendTyped.
    if (typed == text) return false;
    sendTyped(w, e, typed);
    return true;
}

// Enter (and Shift+Enter) moves to the next (previous) control in tab order, once the
// control left has passed its checks; an empty required field asks first.
bool T_fm::advanceFocus(QWidget* from, bool backwards) {
    // Every path returns true: Enter is consumed even when the focus stays, so it does not also
    // press a dialog's default button.
    if (auto* combo = qobject_cast<QComboBox*>(from); combo && combo->view()->isVisible())
        combo->hidePopup();
    if (!ExitControl(from)) return true;
    if (QApplication::focusWidget() != from) return true; // a check went elsewhere
    QWidget* start = from;
    if (TDataField* f = GetControlField(from); f && from->isEnabled()) {
        if (f->required && f->isNull() && f->dataSet()->editing()) {
            // A twin control of the field later in the tab order will take it.
            bool twin = false;
            const QObjectList siblings = from->parentWidget()->children();
            for (auto it = siblings.rbegin(); it != siblings.rend() && !twin; ++it) {
                auto* w = qobject_cast<QWidget*>(*it);
                twin = w && w != from && GetControlField(w) == f &&
                       tabIndex(m_form, w) > tabIndex(m_form, from);
            }
            if (!twin &&
                !Confirm(QStringLiteral("Perdão, o campo '") + f->displayLabel() +
                             QStringLiteral("' deve ser preenchido.\n\nVocê deseja prosseguir?"),
                         false, true)) {
                from->setFocus(Qt::OtherFocusReason);
                return true;
            }
        } else if (!f->isNull()) {
            if (QWidget* next = nextControl(from, !backwards); next && GetControlField(next) == f)
                start = next;
        }
    }
    QWidget* next = nextControl(start, !backwards);
    if (!next) return true;
    // setFocus raises focusChanged before it returns. The control left has already passed
    // ExitControl above, and this mark keeps its checks from running a second time.
    m_exitDone = from;
    next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    m_exitDone = nullptr;
    if (auto* combo = qobject_cast<QComboBox*>(next)) combo->showPopup();
    // The OK button of a dialog's OK/Cancel panel (tag 255, two controls) is pressed.
    if (auto* button = qobject_cast<QPushButton*>(next); button && button->isDefault()) {
        QWidget* panel = button->parentWidget();
        if (panel && tagOf(panel) == 255 &&
            panel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size() == 2)
            button->click();
    }
    return true;
}

// ---- Helpers
// -------------------------------------------------------------------------------------

QWidget* MainForm() {
    return mainForm();
}
void SetMainForm(QWidget* window) {
    mainForm() = window;
}

// Only direct children are searched, so a window nested inside this one does not lend it its own
// object.
T_fm* FormOf(QWidget* window) {
    return window ? window->findChild<T_fm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The walk goes from the control up to the window and brings forward the pages it lies on. child
// stays one level below p, so when p is a stack, child is the page. A QTabWidget keeps its pages
// in an inner stack, and is switched itself so that its tab bar follows. With a message the
// function throws EError after focusing; with an empty one it returns, and the caller can throw
// its own error.
void ShowControlError(QWidget* control, const QString& message) {
    QWidget* child = control;
    for (QWidget* p = control->parentWidget(); p; child = p, p = p->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(p)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
        if (auto* scroll = qobject_cast<QScrollArea*>(p)) scroll->ensureWidgetVisible(control);
    }
    if (control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
    if (!message.isEmpty()) throw EError(message);
}

void ValidateControl(QWidget* control, const QString& caption, TValueType type, double minimum,
                     double maximum) {
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        text = edit->text();
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
        text = memo->toPlainText();
    } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
        text = rich->toPlainText();
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        // An item's data is checked in preference to its text: an item shown as "March" with data
        // 3 is checked as "3".
        text =
            combo->currentData().isValid() ? combo->currentData().toString() : combo->currentText();
        // A drop-down list offers only valid items: its text is not converted.
        if (!combo->isEditable() && !text.isEmpty()) type = TValueType::Text;
    }
    const QString error = ValidationError(text, caption, type, minimum, maximum);
    if (!error.isEmpty()) ShowControlError(control, error);
}

// The inner block ends the wait cursor before the dialog runs; otherwise it would stay while the
// operator works. A creator can call the showing off by returning null or by giving the dialog tag
// -1. The dialog is deleted on return.
void ShowFormModal(const std::function<QDialog*()>& create) {
    std::unique_ptr<QDialog> dialog;
    {
        const TWaitCursor hourglass;
        dialog.reset(create());
    }
    if (dialog && tagOf(dialog.get()) != -1) dialog->exec();
}

// Column 0 holds the caption, the icon and the data, so the first of subItems goes to column 1.
QTreeWidgetItem* SetListItem(QTreeWidgetItem* item, const QString& caption, const QIcon& image,
                             const QStringList& subItems, qint64 data) {
    item->setText(0, caption);
    item->setIcon(0, image);
    for (int i = 0; i < subItems.size(); ++i)
        item->setText(i + 1, subItems[i]);
    item->setData(0, Qt::UserRole, data);
    return item;
}

void AddGradientBackground(QWidget* form, QColor base) {
    // An invalid colour stands for the form's own window colour.
    new TGradientBackground(form, base.isValid() ? base : form->palette().color(QPalette::Window));
}

// ---- The data-aware half ---------------------------------------------------------------------

bool T_fm::dataKeyPress(QWidget* w, QKeyEvent* e) {
    // Keys that act on a field's value are handled before the general rules of keyPress, which get
    // the key when this returns false. Ctrl and Alt combinations are not handled here.
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (mods & (Qt::AltModifier | Qt::ControlModifier)) return false;
    TDataField* f = GetControlField(w);
    auto* edit = qobject_cast<TDBEdit*>(w);
    if (e->key() == Qt::Key_Escape && edit && f) {
        // Typing is undone back to the field's value; a masked field keeps Esc while it
        // holds a value.
        if (edit->text() != f->text() || (!f->editMask.isEmpty() && !f->isNull())) {
            edit->reset();
            edit->selectAll();
            return true;
        }
        return false;
    }
    if (e->key() == Qt::Key_Space && edit && f && f->isDateTime() &&
        f->dataType() != TFieldType::Time && f->editMask != TimeMask && f->dataSet()->editing()) {
        try {
            // The text is committed first, so the step starts from the date just typed. The value
            // counts days, so adding 1 keeps the time of day: 45000.75 becomes 45001.75. An empty
            // field gets today without a time. The key is consumed even if the commit fails and
            // its error is shown.
            edit->commit();
            if (f->isNull())
                f->setValue(QVariant::fromValue(TDateTime(Clock::Now().datePart())));
            else
                f->setValue(QVariant::fromValue(
                    TDateTime(f->asDateTime().value + (mods & Qt::ShiftModifier ? -1 : 1))));
        } catch (const EError& error) {
            ShowError(error.message());
        }
        return true;
    }
    if (e->key() == Qt::Key_F9) {
        auto* lookup = qobject_cast<TDBLookupComboBox*>(w);
        if (lookup && lookup->dataSource() && lookup->canEdit()) {
            const TDataFormEntry* form = DataFormOfSource(lookup->listSource());
            if (form && form->action && form->action->isVisible() && form->action->isEnabled()) {
                ShowWarning(QStringLiteral("Funcionalidade em desenvolvimento."));
                return true;
            }
        }
    }
    return false;
}

// False means that the focus should stay. The commit, its messages and the setFocus calls can
// themselves move the focus, and m_inExit keeps focusChanged from starting the checks again
// meanwhile. Reset clears the flag on each way out. EAbort refuses without a message.
bool T_fm::ExitControl(QWidget* c) {
    QWidget* control = controlOf(c);
    if (!control || m_inExit) return true;
    m_inExit = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inExit};
    if (TDBControl* dc = DBControlOf(control)) {
        try {
            dc->commit();
        } catch (const EAbort&) {
            control->setFocus(Qt::OtherFocusReason);
            return false;
        } catch (const EError& e) {
            control->setFocus(Qt::OtherFocusReason);
            ShowError(e.message());
            return false;
        }
    }
    if (auto* combo = qobject_cast<TDBComboBox*>(control)) combo->rememberText();
    // Going back with Shift+Tab or Shift+Enter skips the lookup check, so an unfinished code does
    // not force the operator into the list.
    if (qobject_cast<TDBEdit*>(control) && !(QApplication::keyboardModifiers() & Qt::ShiftModifier))
        return lookupExitChecks(control);
    return true;
}

// A code typed into an edit must be a row of the lookup beside it: otherwise the code is
// cleared and the lookup takes the focus, with its list open.
bool T_fm::lookupExitChecks(QWidget* control) {
    TDataField* f = GetControlField(control);
    if (!f || !f->dataSet()->editing() || !control->parentWidget()) return true;
    // An error in clearing is ignored because the focus has to move on to the lookup in any case.
    // The list opens only if the lookup really took the focus, which a disabled one would not.
    const auto refuse = [&](TDBLookupComboBox* lookup) {
        try {
            f->clear();
        } catch (const EError&) {
        }
        lookup->setFocus(Qt::OtherFocusReason);
        if (QApplication::focusWidget() == lookup) lookup->showPopup();
        return false;
    };
    // Two arrangements are recognised among the controls of the same parent: a lookup bound to
    // this very field, and a lookup field whose key field is this one. The first match decides. An
    // empty code is refused as well, which leads the operator to the list; with no lookup beside
    // it, the edit passes.
    for (QObject* o : control->parentWidget()->children()) {
        auto* lookup = qobject_cast<TDBLookupComboBox*>(o);
        TDataField* bound = lookup ? lookup->field() : nullptr;
        if (!bound) continue;
        if (bound == f && f->canModify() && lookup->listSource()) {
            if (f->isNull() || !lookup->valueInList()) return refuse(lookup);
            return true;
        }
        if (bound->fieldKind() == TFieldKind::Lookup &&
            bound->keyFields.compare(f->fieldName(), Qt::CaseInsensitive) == 0) {
            if (f->isNull() || !foundIn(bound->lookupDataSet, bound->lookupKeyFields, f->value()))
                return refuse(lookup);
            return true;
        }
    }
    return true;
}

// Focus moved by the mouse or by Tab: the control left runs its checks, and gets the focus
// back when they refuse.
void T_fm::focusChanged(QWidget* old, QWidget* now) {
    if (m_inExit || !old || !now || old->window() != m_form || now->window() != m_form) return;
    QWidget* control = controlOf(old);
    // Both sides are compared after controlOf, so moving between a combo box and its own line edit
    // does not count as leaving. m_exitDone marks a control that advanceFocus has already checked.
    if (control == m_exitDone || control == controlOf(now)) return;
    if (!ExitControl(control)) {
        // The focus goes back from a zero timer, once the present focus change is finished. The
        // QPointer covers a control deleted in between, and the timer is dropped if this object
        // goes first.
        QPointer<QWidget> back(control);
        QTimer::singleShot(0, this, [back] {
            if (back) back->setFocus(Qt::OtherFocusReason);
        });
    }
}

// A table without an owner gets the window, where RaiseFieldError later looks for the field's
// control. A session module takes over the rest. Without one, the field rules are installed here,
// and a table with no connection gets the session's, unless it is in memory.
void T_fm::BindDataSets(const std::vector<TQuery*>& dataSets) {
    for (TQuery* d : dataSets)
        if (auto* t = dynamic_cast<TTable*>(d); t && !t->owner) t->owner = m_form;
    if (T_dm* module = SessionModule()) return module->DataSetSets(m_formName, dataSets);
    for (TQuery* d : dataSets) {
        auto* t = dynamic_cast<TTable*>(d);
        if (!t) continue;
        InstallFieldRules(*t);
        if (!t->connection() && !dynamic_cast<TMemoryTable*>(t) && SessionConnection())
            t->setConnection(SessionConnection());
    }
}

// The sources of lookups and grids come before the window's own. Tag bit 1 on a source keeps it
// closed. A source met twice is opened and counted twice, and has two entries to close.
void T_fm::OpenFormDataSets() {
    QList<TDataSource*> sources;
    for (TDBLookupComboBox* l : m_form->findChildren<TDBLookupComboBox*>())
        if (l->listSource() && !(l->listSource()->tag & 1)) sources << l->listSource();
    for (TDBGrid* g : m_form->findChildren<TDBGrid*>())
        if (g->dataSource() && !(g->dataSource()->tag & 1)) sources << g->dataSource();
    for (TDataSource* s : m_form->findChildren<TDataSource*>())
        if (!(s->tag & 1)) sources << s;
    const TWaitCursor hourglass;
    for (TDataSource* s : sources)
        if (TTable* d = s->dataSet()) {
            openCounted(d);
            // The entry is added after the opening succeeds, so FormCloseDataSets does not close
            // something that was not counted. An error leaves the remaining sources unopened and
            // the combo boxes unfilled.
            m_opened.push_back({s, d});
        }
    fillComboBoxes();
}

// Only what this window opened is closed: a dataset shared with other windows stays open
// for them.
void T_fm::FormCloseDataSets() {
    storeComboBoxes();
    // The list is emptied before anything is closed, so a second call closes nothing again.
    // Closing runs in the reverse order of opening. A source that is gone, or has been given
    // another dataset since, is skipped.
    std::vector<Opened> opened;
    opened.swap(m_opened);
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        if (it->source && it->source->dataSet() == it->dataSet) CloseDataSet(it->dataSet);
}

// A free-text combo box over a table offers the values the table holds; over data of its
// own it offers the texts typed before, kept in the preferences.
void T_fm::fillComboBoxes() {
    for (TDBComboBox* c : m_form->findChildren<TDBComboBox*>()) {
        const TDataField* f = c->field();
        if (!c->freeText() || !f) continue;
        TTable* d = f->dataSet();
        QStringList items;
        if (!d->updateTable().isEmpty() && d->connection()) {
            TOneOffQuery q(*d->connection(), QStringLiteral("SELECT DISTINCT ") + f->fieldName() +
                                                 QStringLiteral(" FROM ") + d->updateTable() +
                                                 QStringLiteral(" ORDER BY ") + f->fieldName());
            for (q->first(); !q->eof(); q->next())
                if (!q->field(0).isNull()) items << q->field(0).asString();
        } else {
            // The bars that storeComboBoxes puts around the list are taken off here: "|A,B|" gives
            // A and B.
            items = FromCommaText(PreferencesFile()
                                      .ReadString(QStringLiteral("ComboBoxItems"), f->fieldName())
                                      .remove(QLatin1Char('|')));
        }
        items.removeAll(QString());
        items.sort();
        // Adding items to an empty QComboBox makes the first one current, so reset() has to come
        // last to bring the control back from that choice.
        c->clear();
        c->addItems(items);
        c->reset();
    }
}

// Only combo boxes whose dataset has no update table are stored, as the others are filled by a
// query. The key is the field name in one common section, so fields of the same name in different
// windows share their texts.
void T_fm::storeComboBoxes() {
    bool stored = false;
    for (TDBComboBox* c : m_form->findChildren<TDBComboBox*>()) {
        const TDataField* f = c->field();
        if (!c->freeText() || !f || !f->dataSet()->updateTable().isEmpty()) continue;
        QStringList items;
        for (int i = 0; i < c->count(); ++i)
            items << c->itemText(i);
        PreferencesFile().WriteString(
            QStringLiteral("ComboBoxItems"), f->fieldName(),
            items.isEmpty() ? QString() : QLatin1Char('|') + CommaText(items) + QLatin1Char('|'),
            true);
        stored = true;
    }
    if (stored) PreferencesFile().flush();
}

// Only bound controls are read, and only into a dataset that is being edited. Zero, a date of zero
// or less and an empty text stand for no value, so a number saved as 0 comes back as null. A
// boolean is the exception: it becomes false.
void T_fm::ReadConfig(const QList<QWidget*>& controls) {
    for (QWidget* c : controls) {
        TDataField* f = c ? GetControlField(c) : nullptr;
        if (!f || !f->dataSet()->editing() || !f->canModify()) continue;
        const QString key = c->objectName();
        if (f->isInteger()) {
            const int v = ReadConfig(key, 0);
            v == 0 ? f->clear() : f->setText(QString::number(v));
        } else if (f->dataType() == TFieldType::Boolean) {
            f->setValue(ReadConfig(key, false));
        } else if (f->isFloat() || f->isBCD()) {
            const double v = ReadConfig(key, 0.0);
            // The number is turned into text with the regional decimal separator, the one
            // separatorFor gives for these fields.
            v == 0 ? f->clear() : f->setText(RegionalLocale().toString(v, 'g', 15));
        } else if (f->isDateTime()) {
            const double v = ReadConfig(key, 0.0);
            v <= 0 ? f->clear() : f->setValue(QVariant::fromValue(TDateTime(v)));
        } else if (f->dataType() == TFieldType::Memo) {
            QString v = ReadConfig(key, QString());
            // The brackets mark a memo, and its lines are the items of the comma text inside:
            // "[a,b]" becomes the two lines a and b.
            if (v.startsWith(QLatin1Char('[')) && v.endsWith(QLatin1Char(']')))
                v = v.mid(1, v.size() - 2);
            v.isEmpty() ? f->clear() : f->setValue(FromCommaText(v).join(QLatin1Char('\n')));
        } else {
            const QString v = ReadConfig(key, QString());
            v.isEmpty() ? f->clear() : f->setText(v);
        }
    }
}

// A bound control is saved from its field, any other from the widget itself. The reading
// counterpart skips controls without a field, so the values of plain edits, combo boxes, dates and
// radio buttons must be read one by one.
void T_fm::WriteConfig(const QList<QWidget*>& controls) {
    for (QWidget* c : controls) {
        if (!c) continue;
        const QString key = c->objectName();
        if (TDataField* f = GetControlField(c)) {
            if (f->isInteger())
                WriteConfig(key, int(f->asInteger()), true);
            else if (f->dataType() == TFieldType::Boolean)
                WriteConfig(key, f->asBoolean());
            else if (f->isFloat() || f->isBCD())
                WriteConfig(key, f->asFloat(), true);
            else if (f->isDateTime())
                WriteConfig(key, f->isNull() ? 0.0 : f->asDateTime().value, true);
            else if (f->dataType() == TFieldType::Memo) {
                // A TDBMemo is read from its text on screen and its lines are joined as comma
                // text; another control over a memo field gives the field's text as it is. The
                // brackets are added only when there is something to hold.
                const QString v = qobject_cast<TDBMemo*>(c)
                                      ? CommaText(qobject_cast<TDBMemo*>(c)->toPlainText().split(
                                            QLatin1Char('\n')))
                                      : f->asString();
                WriteConfig(key, v.isEmpty() ? v : QLatin1Char('[') + v + QLatin1Char(']'), true);
            } else
                WriteConfig(key, f->asString(), true);
        } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
            WriteConfig(key, e->text(), true);
        } else if (auto* combo = qobject_cast<QComboBox*>(c)) {
            // The index is saved and not the text, so the stored choice depends on the order of
            // the items.
            WriteConfig(key, combo->currentIndex(), true);
        } else if (auto* date = qobject_cast<QDateTimeEdit*>(c)) {
            WriteConfig(key, TDateTime::fromQDateTime(date->dateTime()).value, true);
        } else if (auto* radio = qobject_cast<QRadioButton*>(c)) {
            WriteConfig(key, radio->isChecked());
        }
    }
}

// A stored layout with one column or none counts as no layout. The model is counted again after
// setColumns, and the default columns return if the stored ones leave one column or none.
void T_fm::LoadColumns(TDBGrid* grid) {
    IniFile file(columnsFile(m_formName, grid->objectName()));
    file.load();
    QList<TGridColumn> columns;
    const int count = file.readInteger(QStringLiteral("Columns"), QStringLiteral("Count"), 0);
    for (int i = 0; i < count; ++i) {
        const QString section = QStringLiteral("Column%1").arg(i);
        columns.append({file.readString(section, QStringLiteral("Field")),
                        file.readString(section, QStringLiteral("Title")),
                        file.readInteger(section, QStringLiteral("Width"), 0),
                        file.readBool(section, QStringLiteral("Visible"), true)});
    }
    if (columns.size() <= 1) return grid->defaultColumns();
    grid->setColumns(columns);
    if (grid->dataModel()->columnCount() <= 1) grid->defaultColumns();
}

// Sections are numbered from 0 without gaps, and LoadColumns reads as many as Count says, so Count
// and the numbering must agree.
void T_fm::SaveColumns(TDBGrid* grid) const {
    IniFile file(columnsFile(m_formName, grid->objectName()));
    const QList<TGridColumn> columns = grid->columns();
    file.writeInteger(QStringLiteral("Columns"), QStringLiteral("Count"), int(columns.size()));
    for (int i = 0; i < columns.size(); ++i) {
        const QString section = QStringLiteral("Column%1").arg(i);
        file.writeString(section, QStringLiteral("Field"), columns[i].fieldName);
        file.writeString(section, QStringLiteral("Title"), columns[i].title);
        file.writeInteger(section, QStringLiteral("Width"), columns[i].width);
        file.writeBool(section, QStringLiteral("Visible"), columns[i].visible);
    }
    file.save();
}

// ---- Helpers of the data-aware controls ---------------------------------------------------------

TDataField* GetControlField(QWidget* control) {
    // controlOf comes first so that the line edit inside an editable combo box leads to the
    // combo's field. The result is null for a control that is not data-bound, and callers must
    // test for it.
    TDBControl* c = DBControlOf(controlOf(control));
    return c ? c->field() : nullptr;
}

QWidget* FindFieldControl(QWidget* container, const TTable* dataSet, const QString& fieldName,
                          bool onlyLookupCombos) {
    if (!container) return nullptr;
    // The same field name may occur in several datasets, so the dataset has to match as well. The
    // first control found is returned.
    for (QWidget* w : container->findChildren<QWidget*>()) {
        const TDBControl* c = DBControlOf(w);
        if (!c || c->dataSet() != dataSet ||
            c->dataField().compare(fieldName, Qt::CaseInsensitive) != 0)
            continue;
        if (onlyLookupCombos && !qobject_cast<TDBLookupComboBox*>(w)) continue;
        return w;
    }
    return nullptr;
}

// The empty message makes ShowControlError bring the control forward without throwing, so that the
// error raised is an EDatabaseError. This function does not return.
void RaiseFieldError(TDataField& field, const QString& message) {
    auto* owner = qobject_cast<QWidget*>(field.dataSet()->owner);
    if (QWidget* c = FindFieldControl(owner, field.dataSet(), field.fieldName()))
        ShowControlError(c, QString());
    else
        field.focusControl();
    throw EDatabaseError(message);
}

// The check stops at the first missing value, in the order of the dataset's fields and not in tab
// order. Read-only fields are passed over, since the operator could not fill them.
void CheckRequiredFields(QWidget* form, TTable& dataSet) {
    for (const auto& f : dataSet.fields()) {
        if (!f->isData() || !f->required || f->readOnly || !f->isNull()) continue;
        if (QWidget* c = FindFieldControl(form, &dataSet, f->fieldName()))
            ShowControlError(c, QString());
        else
            f->focusControl();
        throw EDatabaseError(
            QStringLiteral("O campo '%1' deve ser preenchido").arg(f->displayLabel()));
    }
}

// Containers are searched in depth and replaced by the controls inside them. Child windows are
// left out with all they hold, and so are tab bars.
QList<QWidget*> ControlsOf(QWidget* container) {
    QList<QWidget*> controls;
    if (!container) return controls;
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || qobject_cast<QTabBar*>(w)) continue;
        if (isInputControl(w))
            controls << w;
        else
            controls << ControlsOf(w);
    }
    return controls;
}

void ApplyPanelRules(QWidget* container, const std::function<void(QWidget*)>& rule) {
    for (QWidget* c : ControlsOf(container))
        rule(c);
}

// With a face that is not installed Qt would silently use a substitute, so the label then keeps
// the font it has.
void SetLabelFont(QLabel* label, const QString& face) {
    if (!QFontDatabase::families().contains(face, Qt::CaseInsensitive)) return;
    QFont f = label->font();
    f.setFamily(face);
    label->setFont(f);
}

// Selected and focused cells keep the colours of the style, or the selection could not be seen.
// Odd record numbers get the base colour and even ones the alternate: record 1 base, record 2
// alternate.
void DefaultDrawing(const TDBGrid* grid, QStyleOptionViewItem& option, int recordNumber,
                    bool changeFontColor, bool changeBrushColor) {
    if (!grid || !grid->dataSource() || !grid->dataSource()->dataSet()) return;
    if (!changeFontColor && !changeBrushColor) return;
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus)) return;
    if (changeFontColor) {
        option.font = grid->font();
        option.palette.setColor(QPalette::Text, grid->palette().color(QPalette::Text));
    }
    if (changeBrushColor)
        option.backgroundBrush = recordNumber % 2 ? grid->palette().color(QPalette::Base)
                                                  : grid->palette().color(QPalette::AlternateBase);
}

// The result lists just the windows disabled here. One that was disabled already is not in it, so
// EnableWindows does not enable it by mistake. The QPointers allow for windows destroyed in
// between.
QList<QPointer<QWidget>> DisableOtherWindows(const QWidget* except) {
    QList<QPointer<QWidget>> disabled;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != except && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            disabled << w;
        }
    return disabled;
}

void EnableWindows(QList<QPointer<QWidget>>& windows) {
    for (const QPointer<QWidget>& w : windows)
        if (w) w->setEnabled(true);
    // Emptying the list makes a second call harmless.
    windows.clear();
}

// The window is centred across the primary screen. Over the main window it sits inside, 16 pixels
// above the lower edge; under another window it starts 8 pixels below, but ends at least 32 above
// the bottom of the screen. With that bottom at 1039, a height of 300 and a reference ending at
// 800, top is the smaller of 808 and 707, so 707.
void PlaceBelow(QWidget* w, QWidget* reference) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!reference || !screen) return;
    const QRect s = screen->availableGeometry();
    const int left = s.left() + (s.width() - w->width()) / 2;
    const QRect a = reference->frameGeometry();
    const int top = reference == MainForm()
                        ? a.bottom() - w->height() - 16
                        : std::min(a.bottom() + 8, s.bottom() - w->height() - 32);
    w->move(left, top);
}
