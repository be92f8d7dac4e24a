#pragma once

#include "Lib/BandReport.h"
#include "Lib/Db/Table.h"

#include <QString>

class QWidget;

// What became of a report: it may have been shown, printed and saved or exported, or
// closed without any of it.
struct TReportOutcome {
    bool previewed = false;
    bool printed = false;
    bool exported = false;
    // The audited operation: "Impressão", else "Exportação", else "Visualização", else
    // "Cancelamento".
    QString operation() const;
};

// The base of the designed reports: the report's data (qeRelatorio, a read-only table that
// descendants give a statement) and its band layout (qrRelatorio, whose columns they
// describe). It opens the data before printing or previewing, showing an error together
// with the statement; it prints, previews, saves as PDF and exports to a spreadsheet; and
// when report auditing is on, closing the report writes one audit row of what really became
// of it and keeps a PDF copy of what was shown under the work folder ("REPORTS/<user>/
// <title>/"). A descendant whose layout reads its own members calls Close() in its
// destructor.
class T_R {
public:
    explicit T_R(QString formName);
    virtual ~T_R();
    T_R(const T_R&) = delete;
    T_R& operator=(const T_R&) = delete;

    const QString& formName() const { return m_formName; }
    TTable qeRelatorio;
    TBandReport qrRelatorio{qeRelatorio};
    QString FDefaultEMail;
    bool FInAuditMode = false;
    TReportOutcome Outcome;

    QString Titulo() const { return qrRelatorio.Titulo; }
    QString Descricao() const { return qrRelatorio.Descricao; }

    // Opens the data; false when it could not be read (the error and the statement are
    // shown) or the report decided there is nothing to print.
    virtual bool Prepare();
    // The preview, modal; printing from it counts as printing.
    bool Preview(QWidget* parent = nullptr);
    // The print dialog, then the pages; true when they went to the printer.
    bool Print(QWidget* parent = nullptr);
    void SaveAsPdf(const QString& path);
    // The data in a spreadsheet, under the report's title (when it has fields).
    void Exportar();
    // The audit of what happened, once (the destructor runs it when nobody did).
    void Close();

    // The folder the audited copies of a report go to: the work folder, "REPORTS", the
    // user's name and the title, each of those two reduced to letters, digits and spaces
    // ("Outros" when nothing is left).
    static QString AuditFolder(const QString& workFolder, const QString& user,
                               const QString& title);

protected:
    // Before the pages are laid out (the data open); false ends the print or preview.
    virtual bool BeforePrint() { return true; }

private:
    void audit();
    QString m_formName;
    bool m_closed = false;
};

// The list reports: in the page header the date and time it was made and the program's
// build, title and user; the page text "Página n" ending in "." on the last page and ">"
// on the others; alternating row colours. Criteria that found nothing are told instead of
// printing an empty report.
class T_RL : public T_R {
public:
    explicit T_RL(QString formName);
    bool FAlternateColor = true;
    bool FPrepared = false;

protected:
    bool BeforePrint() override;
};
