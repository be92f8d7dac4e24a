#pragma once

#include <QByteArray>
#include <QString>
#include <array>

// The character printer models and their control codes.

enum TPrinterDriver : quint8 {
    pmText,
    pmEPSON,
    pmEPSON_CP,
    pmEPSON_POS,
    pmBEMATECH,
    pmBEMATECH_TH,
    pm_PROCOMP,
    pmDARUMA,
    pmTECHPRIMA,
    pmTECHLINK,
    pmRICHTEXT,
    pmCIS_PR100
};
constexpr int PrinterDriverCount = pmCIS_PR100 + 1;

// Character widths.
enum TExpandSet : quint8 { esNone, esWidth, esHeigth, esDouble };

// The control codes of one model. Codes are bytes as the printer receives them.
struct TPrinterCode {
    QString Driver; // the model's name in configuration strings
    QByteArray BeginCmd;
    QByteArray EndCmd;
    QByteArray CutCmd;
    QByteArray LineFeed;
    std::array<QByteArray, 2> Compress; // off, on
    std::array<QByteArray, 4> Expand2;  // one per TExpandSet value
    std::array<QByteArray, 2> Bold;     // off, on
    std::array<QByteArray, 2> Italic;   // off, on
    QByteArray ReservedChars;           // characters that need escaping
    QByteArray BeginRes;                // before a run of reserved characters
    QByteArray EndRes;                  // after the run
    QByteArray MarkQuota;               // before each reserved character
    QByteArray EndPage;
    QByteArray EjectChar;
    qint16 EjectLines = 0;
    QByteArray SepSingle9;
    QByteArray SepDouble9;
    QByteArray BelChar;
    bool CanCR = false; // the model understands a bare carriage return
    double ScaleCompres = 1;
    double ScaleExpanded = 1;
    quint8 DefaultCollumns = 48;
    bool PlainText = true; // text is transliterated for the model
    // Starts an EAN-13 bar code; "%s" receives 12 digits when present.
    QByteArray SelectBarcodeEAN13;
    QByteArray OpenBin; // opens the cash drawer
    qint32 CodePage = 0;
};

const TPrinterCode& PrinterCode(TPrinterDriver driver);
// The model named in a configuration string (case-insensitive); pmText when none is.
TPrinterDriver FindPrinterDriver(const QString& name);
