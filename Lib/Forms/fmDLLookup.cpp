/*
 * Finds a row of a table by the beginning of one field and returns the values asked for from it.
 * Lookup runs the whole exchange: the constructor makes the first search, the dialog is shown only
 * if that search did not settle on one row, and accepting copies the current row into m_result.
 * Typed text goes to Search, which either filters the rows in qeLookup or has reopen build and run
 * a new statement. m_criteria holds the pattern of the last statement run, not the text on screen,
 * and the choice between the two rests on it.
 */
#include "Lib/Forms/fmDLLookup.h"

#include "Lib/Db/Funcoes.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/DBControls.h"
#include "Lib/Forms/ds.h"
#include "Lib/Forms/fm.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <optional>

namespace {

// The values of the result fields, one value or a list of them.
QVariant resultOf(const QString& resultFields,
                  const std::function<QVariant(const QString&)>& value) {
    // One result field gives its plain value; two or more, as in "A;B", give a list in the order
    // they were named. Callers must be ready for both shapes.
    QVariantList values;
    for (const QString& f : FieldNameList(resultFields))
        values << value(LookupFieldName(f));
    if (values.size() == 1) return values.first();
    return values;
}

// Clears the focus of the owner's window, so that the checks of its control run again.
void leaveOwnerControl(QWidget* owner) {
    // Does nothing unless the focus is in the owner's own window. The control left is the focused
    // one, which need not be the owner itself.
    if (!owner) return;
    QWidget* window = owner->window();
    T_fm* fm = FormOf(window);
    QWidget* focused = QApplication::focusWidget();
    if (fm && focused && focused->window() == window) fm->ExitControl(focused);
}

} // namespace

// Builds the controls and runs the first search before returning, so a caller can look at the rows
// found without showing the dialog.
T_fmDLLookup::T_fmDLLookup(const TLookupArgs& args, QWidget* parent)
    : T_dn(parent, QStringLiteral("_fmDLLookup")), qeLookup(args.connection), m_args(args),
      m_source(new TDataSource(this, QStringLiteral("dsLookup"))) {
    if (m_args.displayFields.isEmpty()) m_args.displayFields = m_args.resultFields;
    setWindowTitle(QStringLiteral("Localizar"));
    if (!qeLookup.connection()) qeLookup.setConnection(SessionConnection());
    qeLookup.readOnly = true;
    qeLookup.name = QStringLiteral("qeLookup");
    qeLookup.ownerName = objectName();
    qeLookup.owner = this;
    // The dialog opens and closes its list itself, as the search asks.
    m_source->tag = 1;
    m_source->setDataSet(&qeLookup);

    auto* page = new QVBoxLayout(tsCampos1);
    page->setContentsMargins(0, 0, 0, 0);
    edLookup = new QLineEdit(tsCampos1);
    edLookup->setObjectName(QStringLiteral("edLookup"));
    edLookup->setPlaceholderText(QStringLiteral("Digite o início do que procura"));
    page->addWidget(edLookup);
    grLookup = new TDBGrid(tsCampos1);
    grLookup->setObjectName(QStringLiteral("grLookup"));
    grLookup->setDataSource(m_source);
    page->addWidget(grLookup, 1);
    if (m_args.keyField.isEmpty()) edLookup->hide(); // the grid moves up

    auto* tools = new QWidget(pnConfirmacao);
    tools->setObjectName(QStringLiteral("pnFerramentas"));
    auto* toolsLayout = new QHBoxLayout(tools);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    // Tab focus only: clicking one of these buttons leaves the focus where it was. With
    // autoDefault off they do not become the button that Enter presses.
    const auto tool = [&](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, tools);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        toolsLayout->addWidget(b);
        return b;
    };
    buNovo = tool(QStringLiteral("Novo [F5]"), QStringLiteral("buNovo"));
    buEditar = tool(QStringLiteral("Editar [F2]"), QStringLiteral("buEditar"));
    buVisualizar = tool(QStringLiteral("Visualizar"), QStringLiteral("buVisualizar"));
    static_cast<QHBoxLayout*>(pnConfirmacao->layout())->insertWidget(0, tools);
    // The rights are a bit mask: 2 offers "Novo" and 4 offers "Editar", so 6 offers both. Viewing
    // asks only for a form class.
    const int rights = m_args.formClass ? DataFormRights(m_args.formClass.name) : 0;
    buNovo->setVisible(m_args.formClass && (rights & 2));
    buEditar->setVisible(m_args.formClass && (rights & 4));
    buVisualizar->setVisible(bool(m_args.formClass));
    connect(buNovo, &QPushButton::clicked, this, [this] { RunShown([this] { buNovoClick(); }); });
    connect(buEditar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buEditarClick(false); }); });
    connect(buVisualizar, &QPushButton::clicked, this,
            [this] { RunShown([this] { buEditarClick(true); }); });
    connect(grLookup, &TDBGrid::recordActivated, this,
            [this] { RunShown([this] { buOKClick(); }); });
    connect(edLookup, &QLineEdit::textChanged, this,
            [this](const QString& text) { RunShown([this, text] { Search(text); }); });

    // The handler already installed is copied first and called for every other key. F5 and F2
    // count as handled even when their button is hidden, so they do not reach it.
    const auto okKey = fm()->OnKeyDown;
    fm()->OnKeyDown = [this, okKey](QKeyEvent* e) {
        if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F5) {
            if (buNovo->isVisible()) buNovo->click();
            return true;
        }
        if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_F2) {
            if (buEditar->isVisible()) buEditar->click();
            return true;
        }
        return okKey && okKey(e);
    };
    resize(560, 420);

    if (m_args.keyField.isEmpty())
        reopen();
    else
        edLookup->setText(m_args.keyValue); // searches at once
    // Setting an empty key value on an empty box changes nothing, so textChanged does not fire and
    // no search has run yet; the list is opened here instead.
    if (!qeLookup.active()) reopen();
}

T_fmDLLookup::~T_fmDLLookup() {
    if (qeLookup.tag > 0) CloseDataSet(&qeLookup);
}

void T_fmDLLookup::reopen() {
    // The old rows and their filter go before the new statement is set: a filter left from
    // narrowing the previous search would hide rows of the new one.
    if (qeLookup.tag > 0) CloseDataSet(&qeLookup);
    qeLookup.close();
    qeLookup.clearFilter();
    qeLookup.setSQL(LookupStatement(m_args.resultFields, m_args.table, m_args.condition,
                                    m_args.keyField, m_criteria, m_args.displayFields));
    OpenDataSet(&qeLookup);
    ++m_queryRuns;
    setUpColumns();
}

void T_fmDLLookup::setUpColumns() {
    // Done once, since later searches change only the criteria and not the fields asked for. If
    // the list is not open, the flag stays unset and the next reopen tries again.
    if (m_columnsSet || !qeLookup.active()) return;
    m_columnsSet = true;
    // All fields start hidden and only the display fields are shown again below. A field asked for
    // only as a result stays out of the grid, yet choose can still read it.
    for (const auto& f : qeLookup.fields()) {
        f->visible = false;
        if (f->isNumeric()) f->displayWidth = 12;
        if (f->isFloat() || f->isBCD()) f->displayFormat = QStringLiteral(",0.00;(,0.00);-");
    }
    QStringList titles; // by position: an empty title keeps its place
    QString title;
    for (int at = 0; NextToken(m_args.displayFieldNames, at, QLatin1Char(';'), title);)
        titles << title.trimmed();
    QList<TGridColumn> columns;
    const QStringList shown = FieldNameList(m_args.displayFields);
    // Titles and fields are paired by position. A field that is not found is skipped without
    // shifting the titles of those after it, and a missing or empty title keeps the field's own
    // label.
    for (int i = 0; i < shown.size(); ++i) {
        TDataField* f = qeLookup.findDataField(LookupFieldName(shown[i]));
        if (!f) continue;
        f->visible = true;
        const TLookupTitle title = LookupTitle(titles.value(i));
        if (!title.label.isEmpty()) f->setDisplayLabel(title.label);
        // The format is a display format for a numeric field and an edit mask for others. If it is
        // wholly a positive number it also sets the width: "40" gives 40 characters, while "80" is
        // cut to 60 below.
        if (!title.format.isEmpty()) {
            (f->isNumeric() ? f->displayFormat : f->editMask) = title.format;
            bool number = false;
            const int width = title.format.toInt(&number);
            if (number && width > 0) f->displayWidth = width;
        }
        f->displayWidth = std::min(f->displayWidth, 60);
        columns.append({f->fieldName(), f->displayLabel(), 0, true});
    }
    grLookup->setColumns(columns);
    // Widths in characters become pixels by the width of a "0" plus 12: with a digit of 8 pixels,
    // 10 characters take 92.
    const int digit = grLookup->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < columns.size(); ++c) {
        const TDataField* f = qeLookup.findDataField(columns[c].fieldName);
        if (f && f->displayWidth > 0) grLookup->setColumnWidth(c, digit * f->displayWidth + 12);
    }
    // The first column takes the width the others leave.
    grLookup->horizontalHeader()->setStretchLastSection(false);
    if (!columns.isEmpty())
        grLookup->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

void T_fmDLLookup::Search(const QString& text) {
    // A lone "+" is a command, not a search: it returns here even when "Novo" is not offered.
    if (text == QLatin1String("+")) {
        if (buNovo->isVisible()) buNovoClick();
        return;
    }
    QString pattern = text;
    pattern.replace(QLatin1Char('*'), QLatin1Char('%')).replace(QLatin1Char('?'), QLatin1Char('_'));
    const int keyColumn = qeLookup.fieldIndex(LookupFieldName(m_args.keyField));
    // Filtering is enough only when the new pattern extends the one last queried and has no
    // wildcard. After a query for "ma", typing "mar" filters, and going back to "ma" filters again
    // because m_criteria was left alone; "m" needs a new query.
    if (qeLookup.active() && !m_args.keyField.isEmpty() && keyColumn >= 0 &&
        pattern.startsWith(m_criteria, Qt::CaseInsensitive) &&
        !pattern.contains(QLatin1Char('_')) && !pattern.contains(QLatin1Char('%'))) {
        // The rows already read hold every row this narrower search can find.
        std::optional<TWaitCursor> hourglass;
        if (qeLookup.recordCount() > 500) hourglass.emplace();
        // An empty pattern gets here only when the last query was for an empty pattern too, so
        // lifting the filter shows all its rows.
        if (pattern.isEmpty())
            qeLookup.applyFilter({});
        else
            qeLookup.applyFilter([keyColumn, pattern](const TDataSet& d) {
                return d.value(keyColumn).toString().startsWith(pattern, Qt::CaseInsensitive);
            });
        // A single row left by filtering only moves the focus to OK; a single row found by a new
        // query, below, is accepted at once.
        if (qeLookup.recordCount() == 1) buOK->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Must be set before reopen, which builds the statement from it.
    m_criteria = pattern;
    reopen();
    if (qeLookup.recordCount() == 1) buOKClick();
}

void T_fmDLLookup::choose() {
    // With no current row the result is a null value, which Lookup reports as nothing found.
    m_result = qeLookup.active() && !qeLookup.isEmpty() && !qeLookup.eof()
                   ? resultOf(m_args.resultFields,
                              [this](const QString& name) {
                                  const TDataField* f = qeLookup.findDataField(name);
                                  return f ? f->value() : QVariant();
                              })
                   : QVariant();
}

void T_fmDLLookup::buOKClick() {
    choose();
    T_dn::buOKClick();
}

void T_fmDLLookup::buNovoClick() {
    if (!m_args.formClass) return;
    const std::unique_ptr<T_ds> form = CreateDataForm(m_args.formClass, this);
    const QString keyName = LookupFieldName(m_args.keyField);
    const QString typed = edLookup->text();
    // What was typed becomes the key of the new record, unless the box is empty, holds just the
    // "+" command or there is no key field.
    const bool ok = !keyName.isEmpty() && !typed.isEmpty() && typed != QLatin1String("+")
                        ? form->Registro_Novo(keyName, typed)
                        : form->Registro_Novo();
    if (!ok) return;
    if (const QVariant key = form->ConfirmedValue(keyName); !key.isNull()) {
        // The signal is blocked so that the new text does not start Search, which would query by
        // itself and accept a single match at once. The criteria are set by hand instead, for the
        // one reopen below.
        const QSignalBlocker quiet(edLookup);
        edLookup->setText(key.toString());
        m_criteria = key.toString();
    }
    reopen();
    buOK->setFocus(Qt::OtherFocusReason);
}

void T_fmDLLookup::buEditarClick(bool viewOnly) {
    if (!m_args.formClass || !qeLookup.active() || qeLookup.isEmpty()) return;
    // Only the first word of the table expression is kept, so "CLIENTES C" gives "CLIENTES". The
    // record is identified by the first primary key field, which must be among the fields read;
    // otherwise nothing opens.
    const QStringList key =
        PrimaryKeyFields(FromTables(qeLookup.sql()).section(QLatin1Char(' '), 0, 0));
    if (key.isEmpty()) return;
    const TDataField* field = qeLookup.findDataField(key.first());
    if (!field || field->isNull()) return;
    // Copied now, because reopen replaces the rows and the value is still needed to find the
    // record again.
    const QVariant value = field->value();
    const std::unique_ptr<T_ds> form = CreateDataForm(m_args.formClass, this);
    const bool ok = viewOnly ? form->Registro_Visualizar(key.first(), value)
                             : form->Registro_Editar(key.first(), value);
    if (!ok || viewOnly) return;
    reopen();
    // If the edited record is no longer among the rows, its key goes into the search box, which
    // starts a new search through textChanged.
    if (!qeLookup.locate(key.first(), value)) edLookup->setText(value.toString());
}

void T_fmDLLookup::showEvent(QShowEvent* event) {
    fitToOwner();
    T_dn::showEvent(event);
    // The box is hidden when there is no key field, so the grid takes the focus. Otherwise the
    // cursor goes to the end with nothing selected, and typing continues the initial text.
    if (edLookup->isVisible()) {
        edLookup->setFocus(Qt::OtherFocusReason);
        edLookup->end(false);
    } else {
        grLookup->setFocus(Qt::OtherFocusReason);
    }
}

// As wide as the owner control, or as its first three columns need, at least 500 pixels;
// at the owner's place, kept on the screen.
void T_fmDLLookup::fitToOwner() {
    QWidget* owner = m_args.owner;
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    int columns = 52;
    // The first column counts as 300 because it is stretched and has no width of its own yet. With
    // two more of 100 and 120 the sum is 52 + 300 + 100 + 120 = 572.
    for (int c = 0, shown = 0; c < grLookup->dataModel()->columnCount() && shown < 3; ++c)
        if (!grLookup->isColumnHidden(c)) {
            columns += c == 0 ? 300 : grLookup->columnWidth(c); // the first takes what is left
            ++shown;
        }
    const int ownerWidth = owner ? owner->width() : 0;
    // The columns may claim at most three quarters of the screen: 900 on a screen 1024 wide
    // becomes 768. A wider owner still wins in the next line.
    if (columns > ownerWidth) columns = std::min(columns, area.width() * 3 / 4);
    resize(std::max({ownerWidth, columns, 500}), height());
    if (!owner) return;
    QPoint at = owner->mapToGlobal(QPoint(0, owner->height()));
    // The left and top limits are applied last, so a dialog larger than the screen keeps its upper
    // left corner in view.
    at.setX(std::max(area.left(), std::min(at.x(), area.right() - width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() - height() - 32)));
    if (owner->isVisible()) move(at);
}

bool Lookup(const TLookupArgs& args, QVariant& result) {
    result = QVariant();
    if (args.keyValue == QLatin1String("+")) {
        if (!args.formClass) return false;
        const std::unique_ptr<T_ds> form = CreateDataForm(args.formClass, args.owner);
        T_ds* created = form.get();
        if (created->Registro_Novo())
            result = resultOf(args.resultFields, [created](const QString& name) {
                return created->ConfirmedValue(name);
            });
    } else {
        T_fmDLLookup dialog(args, args.owner ? args.owner->window() : nullptr);
        // The constructor has already searched, so a single row is accepted without showing the
        // dialog. OkPressed is then tested the same way for both paths.
        if (dialog.qeLookup.active() && dialog.qeLookup.recordCount() == 1) {
            dialog.buOKClick();
        } else {
            dialog.exec();
        }
        if (dialog.fm()->OkPressed) result = dialog.ResultValues();
    }
    // Runs after a cancelled lookup too, and only once the dialog or form has been destroyed at
    // the end of its block.
    leaveOwnerControl(args.owner);
    // A chosen row whose single result field is null also counts as no result.
    return !result.isNull() && result.isValid();
}
