/*
 * Runs a report from opening its data to recording what became of it. Preview and Print go through
 * Prepare, which opens or requeries qeRelatorio and then asks BeforePrint; saving and exporting do
 * so only when the data is closed. The output actions set flags in Outcome, and with auditing on
 * Close turns those into an audit row and, unless the report was cancelled, a PDF copy. The list
 * variant adds page header texts and a check for empty results.
 */
#include "Lib/Forms/Relatorio.h"

#include "Lib/Configuracao.h"
#include "Lib/Db/Funcoes.h"
#include "Lib/Db/SessionInfo.h"
#include "Lib/FormRules.h"
#include "Lib/Forms/fmAguarde.h"
#include "Lib/Forms/fmPreview.h"
#include "Lib/Planilha.h"
#include "Lib/Seguranca.h"
#include "Lib/dm.h"
#include "platform/Clock.h"
#include "platform/Formatos.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

QString applicationTitle() {
    const QString title = UserInterface::ApplicationTitle();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

// FoldAccents runs first, since the pattern drops any accented letter left. Slashes and dots go
// too, so a title stays one folder level: "Vendas/2024." gives "Vendas2024". Trimming comes last
// to catch blanks that removed symbols had shielded, as in "- Total -".
QString folderName(const QString& text) {
    QString name = FoldAccents(text);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ]")));
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Outros") : name;
}

} // namespace

// The order of the tests decides: a report previewed and then printed has both flags set and is
// audited as "Impressão".
QString TReportOutcome::operation() const {
    if (printed) return QStringLiteral("Impressão");
    if (exported) return QStringLiteral("Exportação");
    if (previewed) return QStringLiteral("Visualização");
    return QStringLiteral("Cancelamento");
}

T_R::T_R(QString formName) : m_formName(std::move(formName)) {
    qeRelatorio.name = QStringLiteral("qeRelatorio");
    qeRelatorio.ownerName = m_formName;
    qeRelatorio.readOnly = true;
    if (T_dm* module = SessionModule()) module->DataSetSets(m_formName, {&qeRelatorio});
    // The session's connection is only the fallback, for a table that still has none after
    // DataSetSets.
    if (!qeRelatorio.connection()) qeRelatorio.setConnection(SessionConnection());
}

T_R::~T_R() {
    Close();
}

bool T_R::Prepare() {
    if (IsAdmin() && UserInterface::ModifiersHeld(true, false))
        ShowDiagnosticText(qeRelatorio.sql());
    try {
        const TWaitCursor hourglass;
        // A second Preview or Print finds the table active and reads the data afresh.
        if (qeRelatorio.active())
            qeRelatorio.requery();
        else
            qeRelatorio.open();
    } catch (const EError& e) {
        ShowDiagnosticText(
            QStringLiteral("Desculpe, foi verificado um erro ao retornar os dados do "
                           "relatório ") +
            Titulo() + QStringLiteral("\nMensagem:\n") + e.message() +
            QStringLiteral("\nInstrução SQL:\n") + qeRelatorio.sql());
        return false;
    }
    // Stands outside the try, so an error raised in BeforePrint reaches the caller instead of
    // being shown with the statement.
    return BeforePrint();
}

bool T_R::Preview(QWidget* parent) {
    if (!Prepare()) return false;
    T_fmPreview preview(qrRelatorio, parent, m_formName + QStringLiteral("Preview"));
    preview.OnPrinted = [this] { Outcome.printed = true; };
    Outcome.previewed = true;
    preview.exec();
    return true;
}

bool T_R::Print(QWidget* parent) {
    if (!Prepare()) return false;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(DefaultPageLayout());
    // When this fails Outcome stays as it was, so a report that was only sent here and given up
    // counts as "Cancelamento".
    if (!PrintWithDialog(qrRelatorio, printer, parent)) return false;
    Outcome.printed = true;
    return true;
}

void T_R::SaveAsPdf(const QString& path) {
    // Data already open is saved as it stands, without a requery or another BeforePrint.
    if (!qeRelatorio.active() && !Prepare()) return;
    ::SaveAsPdf(qrRelatorio, path);
    Outcome.exported = true;
}

void T_R::Exportar() {
    if (!qeRelatorio.active() && !Prepare()) return;
    if (qeRelatorio.fields().empty()) return;
    ExportToSpreadsheet(qeRelatorio, Titulo());
    Outcome.exported = true;
}

QString T_R::AuditFolder(const QString& workFolder, const QString& user, const QString& title) {
    return QDir(workFolder)
        .filePath(QStringLiteral("REPORTS/") + folderName(user) + QLatin1Char('/') +
                  folderName(title));
}

void T_R::Close() {
    if (m_closed) return;
    // Set before the audit, so a failed audit is logged once and not tried again when the
    // destructor calls Close.
    m_closed = true;
    try {
        if (SessionConnection() && AuditReports()) audit();
    } catch (const EError& e) {
        UserInterface::Log(e.message());
    }
}

// One row of what became of the report; a PDF of it when it was shown at all.
void T_R::audit() {
    const QString operation = Outcome.operation();
    // The audit row comes before the PDF work, so trouble with the folder or the file does not
    // keep it from being written.
    WriteAudit(QStringLiteral("Relatórios"), operation,
               Descricao().isEmpty() ? Titulo() : Titulo() + QLatin1Char(';') + Descricao());
    const TSessionInfo& info = SessionInfo();
    QStringList lines{QStringLiteral("Relatório: ") + Titulo()};
    if (!Descricao().isEmpty()) lines << QStringLiteral("Filtro: ") + Descricao();
    lines << QString() << QStringLiteral("Computador: ") + info.OSComputerName
          << QStringLiteral("Usuário: ") + info.CurrentUser.Name
          << QStringLiteral("Data e hora: ") +
                 FormatDateTime(QStringLiteral("dd/MM/yyyy hh:nn"), Clock::Now());
    BeginWaitWindow();
    try {
        UpdateWaitWindow(QStringLiteral("auditoria"), QStringLiteral("Gravando auditoria"),
                         lines.join(QLatin1Char('\n')));
        if (Outcome.previewed || Outcome.printed || Outcome.exported) {
            if (info.WorkFolder.isEmpty()) {
                UserInterface::Log(QStringLiteral("Sem pasta de trabalho: a cópia do relatório ") +
                                   Titulo() + QStringLiteral(" não foi gravada."));
            } else {
                const QDir folder(AuditFolder(info.WorkFolder, info.CurrentUser.Name, Titulo()));
                // Makes the folder itself together with any missing parents.
                folder.mkpath(QStringLiteral("."));
                const QString stamp =
                    Clock::Now().toQDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
                QString path = folder.filePath(stamp + QStringLiteral(".pdf"));
                // Two copies closed within the same second share a stamp: the first is stamp.pdf,
                // the next stamp_2.pdf, then stamp_3.pdf.
                for (int n = 2; QFile::exists(path); ++n)
                    path = folder.filePath(stamp + QStringLiteral("_%1.pdf").arg(n));
                // The layout draws from qeRelatorio, so closed data gives no copy. The :: is
                // needed because the member SaveAsPdf hides the free function.
                if (qeRelatorio.active()) ::SaveAsPdf(qrRelatorio, path);
            }
        }
    } catch (...) {
        // The wait window must close on failure too; the error then goes on to Close.
        EndWaitWindow();
        throw;
    }
    EndWaitWindow();
}

// ---- T_RL -------------------------------------------------------------------------------------

T_RL::T_RL(QString formName) : T_R(std::move(formName)) {
    // Both header texts are fixed at construction, so every preview or print of the same object
    // carries the same time.
    qrRelatorio.CabecalhoDireita =
        RegionalLocale().toString(Clock::Now().toQDateTime(), QStringLiteral("dd/MMM/yyyy hh:mm"));
    qrRelatorio.CabecalhoEsquerda =
        FormatDateTime(QStringLiteral("yyyyMMddhhnn"), SessionInfo().FileDate) +
        QStringLiteral("  ") + applicationTitle() + QStringLiteral(" - ") +
        SessionInfo().CurrentUser.Name;
}

bool T_RL::BeforePrint() {
    // Copied at this late point so that a descendant or caller can still change FAlternateColor
    // after construction.
    qrRelatorio.AlternateColor = FAlternateColor;
    FPrepared = true;
    // Only an empty result with criteria stops the report; without a Descricao it goes on, even
    // with no rows.
    if (qeRelatorio.isEmpty() && !Descricao().isEmpty()) {
        ShowWarning(QStringLiteral("Perdão, os critérios do relatório ") + Titulo() +
                    QStringLiteral(" resultaram em uma consulta vazia.\n\nCritérios:\n") +
                    Descricao());
        return false;
    }
    return true;
}
