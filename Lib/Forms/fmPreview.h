#pragma once

#include "Lib/Listagem.h"

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QMenu;
class QPrintPreviewWidget;
class QStatusBar;
class QToolButton;
class T_fm;
class TTable;

// Prints the pages first..last of a document (0: to the end) on the printer, the progress
// window showing "Imprimindo a página n de m" (its place in the range and the range's size);
// "Cancelar" there stops the job. True when every page of the range was printed.
bool PrintRange(TPaginated& document, QPrinter& printer, int first = 1, int last = 0);

// Prints a document through the print dialog (page range from 1 to its page count, copies
// collated): the job takes the document's title, and the progress window ("Imprimindo a
// página n de m") can stop it. True when every page of the range went to the printer.
bool PrintWithDialog(TPaginated& document, QPrinter& printer, QWidget* parent = nullptr);

// The print preview ("Preview"): the pages of a document as the printer will print them,
// with the buttons and the pop-up menu to move between pages (first, back, forward, last),
// to zoom (100%, whole page, page width, or a zoom of the box), to set up the printer and
// to print; the status bar shows the hints and "Página n de m".
class T_fmPreview : public QDialog {
    Q_OBJECT
public:
    explicit T_fmPreview(TPaginated& document, QWidget* parent = nullptr,
                         const QString& formName = QStringLiteral("_fmPreview"));
    ~T_fmPreview() override;

    T_fm* fm() const { return m_fm; }
    QPrinter& printer() { return m_printer; }

    QPrintPreviewWidget* pvPagina;
    QToolButton* buPrimeira;
    QToolButton* buAnterior;
    QToolButton* buProxima;
    QToolButton* buUltima;
    QToolButton* buConfigurar;
    QToolButton* buImprimir;
    QToolButton* buFechar;
    QToolButton* buPaginaInteira;
    QToolButton* buZoom100;
    QToolButton* buLarguraDaPagina;
    QComboBox* cbZoom;
    QStatusBar* sbStatus;
    QLabel* lbDica;
    QLabel* lbPagina;
    QMenu* pmPreview;

    int PageNumber() const;
    int PageCount() const;
    void First();
    void Prior();
    void Next();
    void Last();
    void Zoom100();
    void WholePage();
    void PageWidth();
    // The page set-up dialog; a new page size lays the document out again.
    void PrintSetup();
    // Prints the document (OnPrint, when set, prints instead).
    void Print();
    std::function<void()> OnPrint;
    // Called after the document went to the printer.
    std::function<void()> OnPrinted;

protected:
    // For a document the descendant makes: set before the window shows.
    T_fmPreview(QWidget* parent, const QString& formName);
    void setDocument(TPaginated& document);
    bool event(QEvent* event) override;

private:
    void build();
    void goTo(int page);
    void showPage();
    QToolButton* tool(const QString& caption, const QString& name, const QString& hint);

    TPaginated* m_document = nullptr;
    QPrinter m_printer{QPrinter::HighResolution};
    T_fm* m_fm;
};

// The preview of a dataset's listing: the preview window over its pages, printing through
// the listing's own print.
class T_fmPreviewDB : public T_fmPreview {
    Q_OBJECT
public:
    T_fmPreviewDB(TTable& dataSet, const QString& title, QWidget* parent = nullptr);
    ~T_fmPreviewDB() override;
    TListTabela& ListTabela() { return *m_listing; }

private:
    std::unique_ptr<TListTabela> m_listing;
};

// The listing of a dataset's visible columns, printed with the print dialog or previewed.
class TDataSetReport {
public:
    TDataSetReport(TTable& dataSet, QString title);
    bool Print(QWidget* parent = nullptr);
    void Preview(QWidget* parent = nullptr);

private:
    TTable& FDataSet;
    QString FTitulo;
};
