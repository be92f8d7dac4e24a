#include "Lib/Forms/fm.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/Preferencias.h"
#include "Lib/dm.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>

#include <algorithm>

namespace {

const QString kWindowKey = QStringLiteral("Window");

QPointer<QWidget>& mainForm() {
    static QPointer<QWidget> w;
    return w;
}

int tagOf(const QWidget* w) {
    return w->property("tag").toInt();
}

// The next control in tab order that can take focus, or null.
QWidget* nextControl(QWidget* from, bool forward) {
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

bool keepsEnter(QWidget* w) {
    return qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QAbstractItemView*>(w);
}

bool hasDate(const QDateTimeEdit* edit) {
    return edit->displayedSections() & QDateTimeEdit::DateSections_Mask;
}

QString dateSeparator(const QLocale& locale) {
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) return QString(c);
    return QStringLiteral("/");
}

// What "." types in a control: the locale's separator of its kind of value.
QString separatorFor(QWidget* w) {
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(w)) return spin->locale().decimalPoint();
    if (auto* edit = qobject_cast<QDateTimeEdit*>(w))
        return hasDate(edit) ? dateSeparator(edit->locale()) : QStringLiteral(":");
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        if (qobject_cast<const QDoubleValidator*>(edit->validator()))
            return edit->locale().decimalPoint();
    return QString();
}

void sendTyped(QWidget* receiver, const QKeyEvent* e, const QString& text) {
    QKeyEvent typed(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                    e->nativeModifiers(), text, e->isAutoRepeat(), ushort(e->count()));
    QCoreApplication::sendEvent(receiver, &typed);
}

bool forcedUpperCase() {
    T_dm* module = SessionModule();
    return module ? module->CaixaAlta : true;
}

bool accentRemoval() {
    T_dm* module = SessionModule();
    return (module ? module->SemAcentuacao : true) && !IsAdmin();
}

bool enterAdvances() {
    T_dm* module = SessionModule();
    return module ? module->EnterAdvances : true;
}

void setBase(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

class TGradientBackground : public QWidget {
public:
    TGradientBackground(QWidget* form, QColor base) : QWidget(form), m_base(base) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        form->installEventFilter(this);
        setGeometry(form->rect());
        lower();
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

T_fm::T_fm(QWidget* window, QString formName)
    : QObject(window), m_form(window), m_formName(std::move(formName)) {
    setObjectName(QStringLiteral("fm"));
    m_form->installEventFilter(this);
    qApp->installEventFilter(this);
}

T_fm::~T_fm() = default;

TBorderStyle T_fm::BorderStyle() const {
    if (m_borderStyle) return *m_borderStyle;
    if (m_form->windowFlags() & Qt::FramelessWindowHint) return TBorderStyle::None;
    if (qobject_cast<QDialog*>(m_form)) return TBorderStyle::Dialog;
    return TBorderStyle::Sizeable;
}

QString T_fm::ReadConfig(const QString& ident, const QString& defaultValue) const {
    return PreferencesFile().ReadString(m_formName, ident, defaultValue);
}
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

void T_fm::CtrlAccess(const QList<QWidget*>& controls, bool access, int options) {
    const bool readOnly = options & coReadOnly;
    for (QWidget* c : controls) {
        if (!c) continue;
        bool handled = false;
        if (OnSetCtrlProp) OnSetCtrlProp(c, handled);
        bool enabled = handled ? c->isEnabled() : !(tagOf(c) == -1 || (tagOf(c) & 4));
        if (!readOnly) enabled = enabled && access;
        c->setEnabled(enabled);
        if (options & coFollowVisible) c->setVisible(enabled);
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
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(c))
            s->setReadOnly(!access);
        c->setFocusPolicy(access ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void T_fm::FormSetup() {
    if (m_setupHandled) return;
    QWidget* main = MainForm();
    if (main && main->isVisible()) {
        m_form->update();
        if (OnFormSetup) OnFormSetup();
    }
    m_setupHandled = true;
}

void T_fm::FormDestroy() {
    if (m_destroyed) return;
    m_destroyed = true;
    savePlacement();
    storeGrids();
    PreferencesFile().flush();
}

bool T_fm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_form) {
        if (event->type() == QEvent::Show && !event->spontaneous() && !m_shown) {
            m_shown = true;
            FormShow();
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != m_form || w != QApplication::focusWidget()) return false;
    return keyPress(w, static_cast<QKeyEvent*>(event));
}

// The placement and the layouts come back on the first show only: a window hidden and
// shown again keeps where the operator has put it since.
void T_fm::FormShow() {
    restorePlacement();
    restoreGrids();
    if (QWidget* first = nextControl(m_form, true)) first->setFocus();
    QWidget* main = MainForm();
    if (!main || main->updatesEnabled()) FormSetup();
}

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
        if (view->objectName().isEmpty() || tagOf(view) == 1 || !view->model()) continue;
        QHeaderView* header = view->horizontalHeader();
        std::vector<std::pair<int, int>> order; // visual index, column
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString caption = view->model()->headerData(c, Qt::Horizontal).toString();
            const QStringList parts =
                file.readString(gridSection(view), caption).split(QLatin1Char(','));
            if (parts.size() < 3) continue;
            if (parts[1].toInt() > 0) header->resizeSection(c, parts[1].toInt());
            header->setSectionHidden(c, parts[2].toInt() != 0);
            order.emplace_back(parts[0].toInt(), c);
        }
        std::sort(order.begin(), order.end());
        for (const auto& [visual, column] : order)
            header->moveSection(header->visualIndex(column),
                                std::clamp(visual, 0, header->count() - 1));
    }
}

void T_fm::storeGrids() {
    const QList<QTableView*> views = m_form->findChildren<QTableView*>();
    if (views.isEmpty()) return;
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
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool altOrCtrl = mods & (Qt::AltModifier | Qt::ControlModifier);
    m_lastKey = key & 0xFFFF;

    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !altOrCtrl && enterAdvances() &&
        !keepsEnter(w) && !qobject_cast<QAbstractButton*>(w))
        return advanceFocus(w, mods & Qt::ShiftModifier);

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

bool T_fm::translateTyping(QWidget* w, QKeyEvent* e) {
    const QString text = e->text();
    if (text.size() != 1 || text[0].unicode() <= 32) return false;
    QString typed = text;
    if (text == QLatin1String(".")) {
        const QString separator = separatorFor(w);
        if (!separator.isEmpty()) typed = separator;
    } else {
        auto* edit = qobject_cast<QLineEdit*>(w);
        const bool exempt = edit && (edit->objectName().compare(QLatin1String("edUsuario"),
                                                                Qt::CaseInsensitive) == 0 ||
                                     edit->echoMode() != QLineEdit::Normal);
        typed = TypedChar(text[0], forcedUpperCase() && !exempt, accentRemoval());
    }
    m_lastKey = typed[0].unicode();
    if (typed == text) return false;
    sendTyped(w, e, typed);
    return true;
}

// Enter (and Shift+Enter) moves to the next (previous) control in tab order.
bool T_fm::advanceFocus(QWidget* from, bool backwards) {
    if (auto* combo = qobject_cast<QComboBox*>(from); combo && combo->view()->isVisible())
        combo->hidePopup();
    QWidget* next = nextControl(from, !backwards);
    if (!next) return true;
    next->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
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

T_fm* FormOf(QWidget* window) {
    return window ? window->findChild<T_fm*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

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
        text =
            combo->currentData().isValid() ? combo->currentData().toString() : combo->currentText();
        // A drop-down list offers only valid items: its text is not converted.
        if (!combo->isEditable() && !text.isEmpty()) type = TValueType::Text;
    }
    const QString error = ValidationError(text, caption, type, minimum, maximum);
    if (!error.isEmpty()) ShowControlError(control, error);
}

void ShowFormModal(const std::function<QDialog*()>& create) {
    BeginWait();
    std::unique_ptr<QDialog> dialog;
    try {
        dialog.reset(create());
    } catch (...) {
        EndWait();
        throw;
    }
    EndWait();
    if (dialog && tagOf(dialog.get()) != -1) dialog->exec();
}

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
    new TGradientBackground(form, base.isValid() ? base : form->palette().color(QPalette::Window));
}
