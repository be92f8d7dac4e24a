#pragma once

#include "Lib/FormRules.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QLabel;
class QStyleOptionViewItem;
class TDBGrid;
class TDataField;
class TDataSource;
class TQuery;
class TTable;
class QEvent;
class QIcon;
class QKeyEvent;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// How a window is framed: its placement is restored in full, by position only, or not.
enum class TBorderStyle { Sizeable, Dialog, None };

// Options of CtrlAccess, in bit order.
enum TCtrlOption : int {
    coKeepValues = 1,
    coSetRequired = 2,
    coReadOnly = 4,
    coKeepAppearance = 8,
    coFollowVisible = 16,
};

// The behaviour every window of the application shares, taken on by any QWidget window:
// its placement and the widths of its list columns and grid columns kept in the
// preferences file, the keyboard conventions (Enter and the arrows move between fields,
// Esc undoes typing, Space steps dates, "." types the locale's separator, forced upper
// case and accent removal), control access and stored values under the form's name.
// The object is a child of its window; the window calls FormDestroy from its destructor.
class T_fm : public QObject {
    Q_OBJECT
public:
    // formName names the window's preferences section ("_fmPRQuirel").
    T_fm(QWidget* window, QString formName);
    ~T_fm() override;

    QWidget* form() const { return m_form; }
    const QString& formName() const { return m_formName; }

    // When false, the window's placement is neither restored nor saved.
    bool LoadPosition() const { return m_loadPosition; }
    void setLoadPosition(bool value) { m_loadPosition = value; }
    // The placement step of the first show has run (whether or not a value was found).
    bool PositionLoaded() const { return m_positionLoaded; }
    TBorderStyle BorderStyle() const;
    void setBorderStyle(TBorderStyle style) { m_borderStyle = style; }

    void BeginLoad() { ++m_loading; }
    void EndLoad() { --m_loading; }
    bool IsLoading() const { return m_loading > 0; }

    // The last key or character the form's key handling saw (after translation).
    int LastKey() const { return m_lastKey; }
    bool OkPressed = false;
    // Fired once, by the form setup after the first show, while the main window is visible.
    std::function<void()> OnFormSetup;
    // Consulted by the control enabling rule with the control's field (or null); setting
    // handled skips the rule for that control.
    std::function<void(QWidget* control, TDataField* field, bool& handled)> OnSetCtrlProp;
    // Sees a key before the base handling of the form; true consumes it.
    std::function<bool(QKeyEvent* event)> OnKeyDown;

    // Values stored under the form's name (section) by identifier or control name.
    QString ReadConfig(const QString& ident, const QString& defaultValue) const;
    QString ReadConfig(const QString& ident, const char* defaultValue) const;
    int ReadConfig(const QString& ident, int defaultValue) const;
    bool ReadConfig(const QString& ident, bool defaultValue) const;
    double ReadConfig(const QString& ident, double defaultValue) const;
    void WriteConfig(const QString& ident, const QString& value, bool deleteEmpty = false);
    void WriteConfig(const QString& ident, const char* value, bool deleteEmpty = false);
    void WriteConfig(const QString& ident, int value, bool deleteEmpty = false);
    void WriteConfig(const QString& ident, bool value);
    void WriteConfig(const QString& ident, double value, bool deleteEmpty = false);

    // Column widths of a list view: key = list name + column caption; a width of 0
    // deletes its key.
    void LoadListView(QTreeWidget* list) const;
    void SaveListView(QTreeWidget* list);

    // Field values of the controls under their names: restored for the controls bound to
    // a field; stored for those and for plain edits, combo boxes, date edits and radio
    // buttons.
    void ReadConfig(const QList<QWidget*>& controls);
    void WriteConfig(const QList<QWidget*>& controls);

    // The columns of a data grid, in a file of the temporary folder ("~qv.form.grid.tmp");
    // a grid left with one column or none takes its default columns.
    void LoadColumns(TDBGrid* grid);
    void SaveColumns(TDBGrid* grid) const;

    // Enables the controls by the access rule and gives them the look of their access.
    void CtrlAccess(const QList<QWidget*>& controls, bool access, int options = 0);
    void CtrlReadAccess(const QList<QWidget*>& controls, bool access, int options = 0) {
        CtrlAccess(controls, access, options | coReadOnly);
    }
    // The enabling rule of one control: the form's handler decides, or the control is
    // enabled unless its tag is -1 or has the bit 4, or its field cannot be written. False
    // for a control of an internal calculation or aggregate (left as it is).
    bool ApplyEnablingRule(QWidget* control);

    // The session binds the window's datasets to their connections and gives their fields
    // the input rules.
    void BindDataSets(const std::vector<TQuery*>& dataSets);
    // Opens (counted) the datasets the window's controls and data sources use: the lists of
    // the lookup combo boxes, the grids' data, then every data source of the window; a
    // source whose tag has the bit 1 is left to its owner. The free-text combo boxes get
    // their items. FormShow runs it once; the record windows run it before their work.
    void OpenFormDataSets();
    // Closes what OpenFormDataSets opened, and stores the items typed into free-text combo
    // boxes.
    void FormCloseDataSets();

    // The checks of a control being left: what was typed goes into its field, a free-text
    // combo box keeps a new text, and a code typed for a lookup list must be in it. False,
    // with the focus on the control (or on the lookup), when a check refused.
    bool ExitControl(QWidget* control);

    // The form setup (once per form); the main window sends it again after it has shown a
    // child window with its drawing frozen.
    void FormSetup();
    // Saves the placement and the grid layouts (the window's destructor calls it).
    void FormDestroy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void restorePlacement();
    void savePlacement();
    void restoreGrids();
    void storeGrids();
    QString gridSection(const QTableView* view) const;
    bool keyPress(QWidget* receiver, QKeyEvent* event);
    bool dataKeyPress(QWidget* receiver, QKeyEvent* event);
    bool advanceFocus(QWidget* from, bool backwards);
    bool translateTyping(QWidget* receiver, QKeyEvent* event);
    bool lookupExitChecks(QWidget* control);
    void fillComboBoxes();
    void storeComboBoxes();
    void focusChanged(QWidget* old, QWidget* now);

    QWidget* m_form;
    QString m_formName;
    int m_loading = 0;
    bool m_loadPosition = true;
    bool m_positionLoaded = false;
    std::optional<TBorderStyle> m_borderStyle;
    int m_lastKey = 0;
    bool m_setupHandled = false;
    bool m_shown = false;
    bool m_destroyed = false;
    bool m_inExit = false;
    QWidget* m_exitDone = nullptr; // left by the form's own focus advance, checks run
    struct Opened;
    std::vector<Opened> m_opened;
};

// The program's main window (the main-window base registers itself), or null.
QWidget* MainForm();
void SetMainForm(QWidget* window);
// The base behaviour a window took on, or null.
T_fm* FormOf(QWidget* window);

// The field a data-aware control is bound to, or null.
TDataField* GetControlField(QWidget* control);
// The control inside container bound to that field of the dataset (depth first), or null.
QWidget* FindFieldControl(QWidget* container, const TTable* dataSet, const QString& fieldName,
                          bool onlyLookupCombos = false);
// Focuses the field's control (found in the window its dataset belongs to, else asked of
// the field) and raises the message.
[[noreturn]] void RaiseFieldError(TDataField& field, const QString& message);
// The first data field that is required and empty: its control is focused and "O campo
// 'X' deve ser preenchido" is raised.
void CheckRequiredFields(QWidget* form, TTable& dataSet);
// The input controls inside a container, depth first (containers and labels are walked
// through, not taken).
QList<QWidget*> ControlsOf(QWidget* container);
// Applies a rule to every input control inside the container.
void ApplyPanelRules(QWidget* container, const std::function<void(QWidget*)>& rule);
// Sets the label's font face when that face is installed.
void SetLabelFont(QLabel* label, const QString& face);
// How a data grid paints a cell: a selected row in the highlight colours, the others with
// the grid's font on the grid's colour (odd record numbers) or the scroll-bar colour.
void DefaultDrawing(const TDBGrid* grid, QStyleOptionViewItem& option, int recordNumber,
                    bool changeFontColor = true, bool changeBrushColor = true);

// Disables the application's other windows that are shown (while a wait or progress
// window is up); EnableWindows gives back what was taken.
QList<QPointer<QWidget>> DisableOtherWindows(const QWidget* except = nullptr);
void EnableWindows(QList<QPointer<QWidget>>& windows);
// Places a small window below a reference window (the main window: at its bottom inside
// it), centred on the screen and kept above the screen's bottom.
void PlaceBelow(QWidget* window, QWidget* reference);

// The property that exempts a control from the text-entry rules (upper case, no accents):
// what is typed there stands as typed, as a file's name or a statement must.
inline constexpr char TypedAsIs[] = "typedAsIs";

// Brings the control into view (its tab pages, its scroll areas), focuses it and, with a
// message, raises it.
void ShowControlError(QWidget* control, const QString& message);
// Checks an unbound control's text (ValidationError) and raises, focused, when it fails.
void ValidateControl(QWidget* control, const QString& caption, TValueType type,
                     double minimum = NoBound, double maximum = NoBound);
// Creates a dialog under the hourglass, shows it modally unless it set its "tag" property
// to -1 while it was created, and always releases it.
void ShowFormModal(const std::function<QDialog*()>& create);
// Sets a list line: caption, image, the texts of the other columns and its number.
QTreeWidgetItem* SetListItem(QTreeWidgetItem* item, const QString& caption, const QIcon& image,
                             const QStringList& subItems, qint64 data);
// A vertical gradient behind every control of the form, from the base colour (invalid: the
// form's) lightened to 25 % down to it lightened to 50 %.
void AddGradientBackground(QWidget* form, QColor base = QColor());
