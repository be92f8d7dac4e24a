#pragma once

#include "platform/Errors.h"
#include "printing/PrinterDevice.h"
#include "printing/PrinterModels.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A spooler job could not be delivered.
class ERAWPrintError : public EError {
public:
    using EError::EError;
};

// The printer cannot be reached at all.
class ERAWPrintErrorPrinterName : public ERAWPrintError {
public:
    using ERAWPrintError::ERAWPrintError;
};

// What became of one finished document sent to a printer.
struct TPrintDelivery {
    int Copies = 0;                  // copies that were due (at most 10)
    int Delivered = 0;               // copies the device accepted, from the first on
    QString Error;                   // why the next copy was not accepted; empty when all were
    bool PrinterUnavailable = false; // the device could not be reached or opened
    bool Interrupted = false;        // a stop request ended it: nothing is known of the device
    bool Ok() const { return Error.isEmpty(); }
};

// A text document for a character printer, composed line by line as the bytes the printer
// receives, and delivered when it is finished to the device of a configuration string:
//
//   device[;KEY=value;...]
//
// The device is "FILE:" (shown on screen), "MEM:" (kept in memory), "TEXT:" (a text file
// printed on the spooler's default queue), "RICHTEXT:" (a rich-text file opened with the
// desktop's program), "socket://host[:port]" (raw TCP, port 9100 by default), a device file
// path such as /dev/usb/lp0, or the name of a spooler queue ("$" + a pattern with "%" finds
// one by part of its name). The options are LINHAS, COLUNAS, CÓPIAS, CODEPAGE, DRIVER,
// EJETAR, BUFFER, WAIT, CONDENSADO, EXPANDIDO, CODIGODEBARRAS and GUILHOTINA.
//
// A document starts with the first write after the last finish. Eject2 finishes and delivers
// it; FinishDocument hands it back instead, and Deliver sends such bytes later, as often as
// needed.
class TTextPrinter {
public:
    // Raises EError when the configuration cannot give a printer (for a queue name, when the
    // spooler has none). ADefaultPrinter makes it the process's default printer, the one that
    // takes over from printers whose queue is not found.
    explicit TTextPrinter(const QString& APrinterParams, bool ADefaultPrinter = false,
                          int AMinCols = 0);
    // Delivers a pending document with the title "Impressão em cache".
    ~TTextPrinter();
    TTextPrinter(const TTextPrinter&) = delete;
    TTextPrinter& operator=(const TTextPrinter&) = delete;

    // Appends bytes to the document: text (already in the printer's characters) has its
    // reserved characters escaped; control codes pass unchanged. Bytes that begin with the
    // line break start a new line.
    void PrinterWrite(const QByteArray& S, bool ControlChar = false);
    void DevPos(qint64 Row, qint64 Col, bool AbsolutePos = false);
    void DevOut(const QString& S, bool AWrapText = false);
    void DevPosOut(qint64 Row, qint64 Col, const QString& S);
    void NewLine(const QString& S = QString(), bool CutRight = false);
    void SingleSep();
    void DoubleSep();
    void Compress2(bool OnOff);
    void Expand(TExpandSet ExpandSet);
    void Bold(bool OnOff);
    void Italic(bool OnOff);
    void CodigoDeBarras(qint64 CB);
    void ResetPos();
    void EjectPage2();
    // Finishes and delivers the document; ACopias 0 takes the configured copies. Raises
    // ERAWPrintErrorPrinterName or ERAWPrintError when a copy is not delivered.
    void Eject2(const QString& ADocumentTitle, int ACopias = 0, bool AEjectPage = true);
    void Eject2(int ACopias, bool AEjectPage, bool ACanBel, const QString& ADocumentTitle);
    void CancelPrinted();
    // Adds the cash drawer code to the document.
    void OpenBin();

    // Finishes the document as Eject2 does and returns its bytes without delivering them;
    // empty when no document is open or it holds nothing.
    QByteArray FinishDocument(bool AEjectPage = true);
    // Sends finished bytes to the device, each copy as a job of its own (ACopias 0 takes the
    // configured copies, 10 at most); stops at the first copy that fails. Never raises.
    TPrintDelivery Deliver(const QByteArray& ADocument, const QString& ADocumentTitle,
                           int ACopias = 0);

    // The document composed so far.
    QByteArray Text() const;
    bool Started() const { return FStarted; }

    TPrinterDriver PrinterDriver() const { return FPrinterDriver; }
    const TPrinterCode& PrinterCode() const { return FPrinterCode; }
    int Lines() const { return FLines; }
    int Columns() const { return FColumns; }
    int ColumnsScaled() const { return FColumnsScaled; }
    int Copias() const { return FCopias; }
    int CodePage() const { return FCodePage; }
    qint16 EjectLines() const { return FEjectLines; }
    qint64 Row() const { return FRow; }
    qint64 Col() const { return FCol; }
    TExpandSet Expanded() const { return FExpanded; }
    int Compressed() const { return FCompressed; }
    int BufferSize() const { return FBufferSize; }
    int Wait() const { return FWait; }
    // How long a network printer or a device file may take to take one document: the WAIT
    // option, in seconds (1 to 60), else PrinterDevice::DeliveryTimeoutMs.
    int DeliveryTimeoutMs() const;
    // A cheap check of whether the device answers, for a network printer or a device file;
    // none for the other devices.
    std::optional<PrinterDevice::Probe> StartProbe() const;
    // "FILE:", "MEM:", "TEXT:", "RICHTEXT:", the spooler queue's name, the socket address or
    // the device file's path.
    const QString& Device() const { return FDevice; }
    // The options part of the configuration in use.
    const QString& PrinterParams() const { return FPrinterParams; }
    // The configuration this printer stands in for, when its queue was not found.
    const QString& OriginalPrinter() const { return FOriginalPrinter; }
    bool IsSubstitute() const { return !FOriginalPrinter.isEmpty(); }
    const QString& PrinterName() const { return FPrinterName; }
    void SetPrinterName(const QString& name) { FPrinterName = name; }

private:
    enum class DeviceKind { File, Memory, TextFile, RichTextFile, Spooler, Socket, DeviceFile };

    void configure(const QString& params, int level, bool isDefault);
    void readOptions(const QString& options);
    void startDocument();
    void closeDocument();
    bool isEmptyDocument() const;
    void lineStart();
    void separator(const QByteArray& character);
    void modeCode(const QByteArray& code);
    void scaleColumns();
    QByteArray printable(const QString& text) const;
    QByteArray escapeReserved(const QByteArray& text) const;
    // One copy; on failure fills in the reason and returns false.
    bool deliverOnce(const QByteArray& document, const QString& title,
                     TPrintDelivery& result) const;

    TPrinterDriver FPrinterDriver = pmText;
    TPrinterCode FPrinterCode;
    int FLines = 0;
    int FColumns = 48;
    int FCopias = 1;
    int FCodePage = 0;
    qint16 FEjectLines = 0;
    qint64 FRow = 0;
    qint64 FCol = 0;
    bool FStarted = false;
    int FCompressed = -1;
    TExpandSet FExpanded = esNone;
    int FColumnsScaled = 48;
    QString FPrinterParams;
    QString FDevice;
    DeviceKind FKind = DeviceKind::File;
    QString FSocketHost;
    quint16 FSocketPort = 0;
    QList<QByteArray> FTextToPrint;
    qint64 FLastSep = -1;
    bool FLineFeed = false;
    int FBufferSize = 8192;
    int FWait = 0;
    QString FOriginalPrinter;
    QString FPrinterName;
};

// The printer of a configuration string, created on its first use and kept for the rest of
// the run. "LOCAL:" stands for APrinter when one is given, else for the default printer.
// Returns null for an empty configuration and when the printer cannot be created; the
// reason then goes to the log and to AError.
TTextPrinter* GetPrinter(const QString& APrinterParams, TTextPrinter* APrinter = nullptr,
                         QString* AError = nullptr);

// The configuration of the process's default printer; empty when there is none.
QString DefaultPrinterParams();

// One raw spooler job of AText on the queue APrinterName, named after the application and
// ADocumentTitle. Raises ERAWPrintErrorPrinterName when the queue is not available and
// ERAWPrintError when the job is not accepted.
void RawPrint(const QString& APrinterName, const QString& ADocumentTitle, const QByteArray& AText);

// A line of a document laid out in a width: the text centred (the extra fill on the right),
// or followed by the fill up to the width. A text as wide as the width or wider stays whole.
QString CentredText(const QString& text, int width, QChar fill = QLatin1Char(' '));
QString FilledText(const QString& text, int width, QChar fill = QLatin1Char(' '));
