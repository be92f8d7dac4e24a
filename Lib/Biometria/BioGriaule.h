#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TBioGriaule;

// The last finger image a reader captured: 8-bit grey, width × height bytes, row by row.
struct TRawImage {
    // The largest image taken (1280 × 1280 pixels); a larger one is refused.
    static constexpr qint64 MaxBytes = 1638400;
    QByteArray pixels;
    int width = 0;
    int height = 0;
    int resolution = 0; // pixels per inch
    bool isEmpty() const { return pixels.isEmpty(); }
};

// A template extracted from a finger, in the reader's own form, and the id it was stored under.
struct TTemplate {
    QByteArray data;
    QString id;
};

// A fingerprint reader under the component: the maker's library or the platform's reader
// library. Main thread only, except where the component's callbacks say otherwise.
class TLeitorDeDigitais {
public:
    virtual ~TLeitorDeDigitais() = default;
    // Starts the library and the capture, reporting to the component; 0 or more started,
    // a negative code otherwise (-112: the library or one of its entry points is missing).
    virtual int Start(TBioGriaule& component) = 0;
    virtual void Stop() = 0;
    // The next finger gives a template: the component's Extracted follows.
    virtual void Enroll() = 0;
    // The next finger is compared with these templates: the component's Identified follows
    // with the index of the one that matched.
    virtual void Identify(const std::vector<QByteArray>& templates) = 0;
    // What Enroll or Identify armed is dropped.
    virtual void Cancel() = 0;
    // An image the component took (main thread): a library that extracts from images
    // works on it.
    virtual void ImageTaken(const TRawImage&) {}
};

// The reader of a station: the maker's library of that file name, or, with an empty name, the
// platform's reader library.
std::unique_ptr<TLeitorDeDigitais> StandardFingerprintReader(const QString& libraryName);
// What the component creates its reader with: the standard reader, unless tests or pictures
// put another factory in its place (an empty one restores the standard reader).
using TFingerprintReaderFactory =
    std::function<std::unique_ptr<TLeitorDeDigitais>(const QString& libraryName)>;
void SetFingerprintReaderFactory(TFingerprintReaderFactory factory);
std::unique_ptr<TLeitorDeDigitais> CreateFingerprintReader(const QString& libraryName);

// The fingerprint reader component: shows each captured finger, extracts a template from a
// finger and identifies a finger among the templates stored in a dataset.
//
// The readers' callbacks may come on their own threads: an image is checked against the
// buffer's size and copied there, then handed to the main thread, where OnImagem is raised;
// images that arrive while one is still being handled are dropped. Nothing is raised on
// another thread and nothing leaves a callback by an exception.
//
// ExtractTemplate and Identify arm the reader: the next finger completes them, and
// OnExtractTemplate or OnIdentify follows on the main thread. Identify compares the finger
// with a copy of the templates taken when it is called, so the dataset may change meanwhile.
class TBioGriaule : public QObject {
    Q_OBJECT
public:
    explicit TBioGriaule(QObject* parent = nullptr);
    ~TBioGriaule() override;

    // The stored templates (rows of vwDigitais) and the names of their id and template fields.
    TDataSet* Dataset = nullptr;
    QString IDField = QStringLiteral("DigitalID");
    QString TemplateField = QStringLiteral("Datilograma");
    // Images are taken only while true.
    std::atomic<bool> Enabled{true};
    // The maker's library to load; empty: the platform's reader library.
    QString LibraryName;

    // Loads the reader and starts the capture: 0 or more, or a negative code
    // (-112: the library or one of its entry points is missing).
    int InitializeGrFinger();
    // Stops the capture and the reader; the template and the image are freed.
    void FinalizeGrFinger();
    bool Started() const { return m_reader != nullptr; }

    // The next finger's template becomes the current template: OnExtractTemplate with 0, 1
    // or 2 (poor, medium, high quality) or a negative code.
    void ExtractTemplate();
    // The next finger is compared with the dataset's templates (rows with an empty template
    // are skipped): OnIdentify with 1 and the row's id on a match, 0 and an empty id when
    // none matched, -999 at once when the dataset is missing, closed or lacks a field,
    // -997 when no template could be taken from the finger, another negative code on an
    // error of the reader.
    void Identify();
    // Drops what ExtractTemplate or Identify armed.
    void Cancel();

    const TTemplate& Template() const { return m_template; }
    bool TemplateIsValid() const { return !m_template.data.isEmpty(); }
    const TRawImage& Imagem() const { return m_image; }
    const QStringList& Log() const { return m_log; }

    // The log: a sensor's event, an error code with its text, any text.
    void WriteEvent(const QString& sensor, int event);
    void WriteError(int code);
    void WriteLog(const QString& text);
    // The text of an error code ("... (Error:" + code + ")").
    static QString ErrorText(int code);

    // ---- What the reader reports ---------------------------------------------------------
    // Any thread.
    void StatusCallback(const QString& sensor, int event);
    void FingerCallback(const QString& sensor, int event);
    void ImageCallback(const QString& sensor, unsigned width, unsigned height,
                       const unsigned char* pixels, int resolution);
    // Main thread: the result of ExtractTemplate, and that of Identify with the index of the
    // template that matched (-1: none).
    void Extracted(int result, const QByteArray& data);
    void Identified(int result, int index);

Q_SIGNALS:
    void OnImagem();
    void OnExtractTemplate(int result);
    void OnIdentify(int result, const QString& id);

private:
    void onMainThread(std::function<void()> work);
    void takeImage(TRawImage image);

    std::unique_ptr<TLeitorDeDigitais> m_reader;
    TTemplate m_template;
    TRawImage m_image;
    QStringList m_log;
    std::vector<QString> m_galleryIds; // the ids of the templates Identify compares with
    std::atomic<bool> m_imagePending{false};
};
