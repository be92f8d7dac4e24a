/*
 * Stands between a fingerprint reader and the main thread, turning the reader's reports into
 * signals and log lines. InitializeGrFinger creates and starts the reader, ExtractTemplate and
 * Identify arm it, and its answers return through Extracted and Identified, which raise
 * OnExtractTemplate and OnIdentify. Callbacks that may come on a reader's thread copy what they
 * need and queue the rest with onMainThread. Enabled and m_imagePending are atomic because those
 * callbacks use them directly; the template, the image, the gallery ids and the log are left to
 * the main thread.
 */
#include "Lib/Biometria/BioGriaule.h"

#include "Lib/Biometria/LeitorFprint.h"
#include "Lib/Biometria/LeitorGrFinger.h"
#include "Lib/Db/DataSet.h"
#include "platform/Errors.h"
#include "platform/UserInterface.h"

#include <QMetaObject>

namespace {

// Built on first use, so a factory can be set even while other static objects are being
// initialised.
TFingerprintReaderFactory& readerFactory() {
    static TFingerprintReaderFactory factory;
    return factory;
}

struct TErrorText {
    int code;
    const char* text;
};

// The texts stop inside an open parenthesis, which ErrorText completes: -5 gives "The parameter
// have a null value. (Error:-5)".
constexpr TErrorText kErrors[] = {
    {-999, "Unable to connect to DataBase. (Error:"},
    {-998, "Invalid ID. (Error:"},
    {-997, "Invalid Template. (Error:"},
    {-209, "The sensor raise an error. (Error:"},
    {-208, "The file type is invalid. (Error:"},
    {-207, "The filename is invalid. (Error:"},
    {-206, "The File have a unknown extension. (Error:"},
    {-205, "The sensor is not capturing. (Error:"},
    {-204, "The idSensor is invalid. (Error:"},
    {-203, "Error while stop capturing from sensor. (Error:"},
    {-202, "Error while capturing from sensor. (Error:"},
    {-201, "Error while connection to sensor. (Error:"},
    {-112, "The Context does not exist. (Error:"},
    {-111, "The Context could not be created. (Error:"},
    {-110, "Image have too low or too high resolution.  (Error:"},
    {-109, "Image is too larger or too short. (Error:"},
    {-108, "Template Extraction failed. (Error:"},
    {-107, "This function cannot be called at this time. (Error:"},
    {-8, "One or more parameters are out of bound. (Error:"},
    {-7, "Fail to create a context. Cannot allocate memory. (Error:"},
    {-6, "Fail to create a GDI object.  (Error:"},
    {-5, "The parameter have a null value. (Error:"},
    {-2, "The GrFinger Library is not initialized. (Error:"},
    {-1, "Fail to Initialize GrFinger. (Error:"},
};

constexpr TErrorText kEvents[] = {
    {10, ". Event: Finger Removed."}, {11, ". Event: Finger Placed."},  {20, ". Event: Unplugged."},
    {21, ". Event: Plugged."},        {30, ". Event: Image Captured."},
};

// Not started: the reader library's "not initialized".
constexpr int kNotStarted = -2;
// Stands for any unusable dataset: none set, closed, or without one of the two fields.
constexpr int kNoDataSet = -999;
constexpr int kExtractionFailed = -108;

} // namespace

// A name of blanks only counts as empty.
std::unique_ptr<TLeitorDeDigitais> StandardFingerprintReader(const QString& libraryName) {
    if (libraryName.trimmed().isEmpty()) return std::make_unique<TLeitorFprint>();
    return std::make_unique<TLeitorGrFinger>(libraryName.trimmed());
}

std::unique_ptr<TLeitorDeDigitais> CreateFingerprintReader(const QString& libraryName) {
    // A factory that is set gets the name untrimmed; only the standard reader trims it.
    return readerFactory() ? readerFactory()(libraryName) : StandardFingerprintReader(libraryName);
}

void SetFingerprintReaderFactory(TFingerprintReaderFactory factory) {
    readerFactory() = std::move(factory);
}

TBioGriaule::TBioGriaule(QObject* parent) : QObject(parent) {}

TBioGriaule::~TBioGriaule() {
    FinalizeGrFinger();
}

int TBioGriaule::InitializeGrFinger() {
    // A second call leaves the running reader alone, so a changed LibraryName takes effect only
    // after FinalizeGrFinger.
    if (m_reader) return 0;
    // Held locally until Start succeeds: on failure it is destroyed on return, m_reader stays null
    // and a later call can try again.
    std::unique_ptr<TLeitorDeDigitais> reader = CreateFingerprintReader(LibraryName);
    m_template = TTemplate();
    const int result = reader->Start(*this);
    if (result < 0) {
        // A station without a reader is the usual case; a library named and missing is not.
        if (LibraryName.trimmed().isEmpty())
            WriteLog(ErrorText(result));
        else
            WriteError(result);
        return result;
    }
    m_reader = std::move(reader);
    return result;
}

void TBioGriaule::FinalizeGrFinger() {
    if (m_reader) {
        // The reader is stopped before it is destroyed. With no reader only the data is cleared,
        // so repeated calls and the one from the destructor do no harm. The log is kept.
        m_reader->Stop();
        m_reader.reset();
    }
    m_template = TTemplate();
    m_image = TRawImage();
    m_galleryIds.clear();
    m_imagePending = false;
}

void TBioGriaule::ExtractTemplate() {
    // Queued even on the main thread, so the signal never comes before this call has returned.
    if (!m_reader) return onMainThread([this] { Extracted(kNotStarted, QByteArray()); });
    m_reader->Enroll();
}

void TBioGriaule::Identify() {
    const bool usable = Dataset && Dataset->active() && Dataset->hasField(IDField) &&
                        Dataset->hasField(TemplateField);
    if (!usable || !m_reader) {
        // The dataset is checked first: with neither dataset nor reader the answer is -999, not
        // -2.
        const int result = usable ? kNotStarted : kNoDataSet;
        // Raises the signal itself instead of calling Identified, which would clear m_galleryIds;
        // the ids of a search already armed stay in place.
        return onMainThread([this, result] {
            WriteError(result);
            Q_EMIT OnIdentify(result, QString());
        });
    }
    // A copy of the templates: the dataset is neither moved nor read again meanwhile.
    const int idField = Dataset->fieldIndex(IDField);
    const int templateField = Dataset->fieldIndex(TemplateField);
    std::vector<QByteArray> templates;
    m_galleryIds.clear();
    for (int row = 0; row < Dataset->recordCount(); ++row) {
        const QByteArray data = Dataset->valueAt(row, templateField).toByteArray();
        // The two lists run in parallel, so a skipped row must be missing from both. Rows A, B and
        // C with B empty give the ids A and C, and index 1 from the reader then means C.
        if (data.isEmpty()) continue;
        m_galleryIds.push_back(Dataset->valueAt(row, idField).toString());
        templates.push_back(data);
    }
    // With nothing to compare, the answer is "no match" without waiting for a finger, and the
    // reader is not armed.
    if (templates.empty()) return onMainThread([this] { Identified(0, -1); });
    m_reader->Identify(templates);
}

void TBioGriaule::Cancel() {
    if (m_reader) m_reader->Cancel();
    // No signal follows. If the reader still reports a match afterwards, its index falls outside
    // the empty list and Identified answers 0.
    m_galleryIds.clear();
}

// ---- Log ----------------------------------------------------------------------------------------

void TBioGriaule::WriteEvent(const QString& sensor, int event) {
    // Kept for an event missing from the table: event 40 of sensor S1 reads "Sensor: S1.
    // Event:(40)", while 11 reads "Sensor: S1. Event: Finger Placed.".
    QString text = QStringLiteral(". Event:(") + QString::number(event) + QLatin1Char(')');
    for (const TErrorText& e : kEvents)
        if (e.code == event) text = QString::fromLatin1(e.text);
    WriteLog(QStringLiteral("Sensor: ") + sensor + text);
}

QString TBioGriaule::ErrorText(int code) {
    for (const TErrorText& e : kErrors)
        if (e.code == code) return QString::fromLatin1(e.text) + QString::number(code) + u')';
    return QStringLiteral("Error : (") + QString::number(code) + u')';
}

void TBioGriaule::WriteError(int code) {
    // Goes to the component's log and to the application's; WriteLog alone writes only the first.
    const QString text = ErrorText(code);
    WriteLog(text);
    UserInterface::Log(QStringLiteral("Leitor de digitais: ") + text);
}

void TBioGriaule::WriteLog(const QString& text) {
    m_log << text;
}

// ---- The reader's reports --------------------------------------------------------------------

void TBioGriaule::onMainThread(std::function<void()> work) {
    // Dropped with the component when it goes first.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void TBioGriaule::StatusCallback(const QString& sensor, int event) {
    // The name is captured by value, since the caller's string may be gone when the queued work
    // runs.
    onMainThread([this, sensor, event] { WriteEvent(sensor, event); });
}

void TBioGriaule::FingerCallback(const QString& sensor, int event) {
    onMainThread([this, sensor, event] { WriteEvent(sensor, event); });
}

void TBioGriaule::ImageCallback(const QString& sensor, unsigned width, unsigned height,
                                const unsigned char* pixels, int resolution) {
    try {
        if (!Enabled) return;
        // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits, but here it
        // exceeds the limit and is refused.
        const qint64 bytes = qint64(width) * qint64(height);
        if (!pixels || bytes <= 0 || bytes > TRawImage::MaxBytes) {
            const QString text = QStringLiteral("Sensor: ") + sensor +
                                 QStringLiteral(". Imagem recusada: %1 x %2 pixels (o limite é "
                                                "de %3 bytes).")
                                     .arg(width)
                                     .arg(height)
                                     .arg(TRawImage::MaxBytes);
            onMainThread([this, text] {
                WriteLog(text);
                UserInterface::Log(QStringLiteral("Leitor de digitais: ") + text);
            });
            return;
        }
        bool idle = false;
        // Test and set in one atomic step, so of two threads only one goes on. It comes before the
        // copy, so a dropped image costs no memory.
        if (!m_imagePending.compare_exchange_strong(idle, true)) return; // one at a time
        TRawImage image;
        // A deep copy of one byte per pixel, because the buffer belongs to the caller and the
        // image is used after this callback returns.
        image.pixels = QByteArray(reinterpret_cast<const char*>(pixels), bytes);
        image.width = int(width);
        image.height = int(height);
        image.resolution = resolution;
        // mutable lets the captured image be moved into takeImage; in a const lambda it would be
        // copied.
        onMainThread([this, sensor, image = std::move(image)]() mutable {
            WriteEvent(sensor, 30);
            takeImage(std::move(image));
        });
    } catch (...) {
        // Out of memory on the reader's thread: the image is lost, the reader goes on.
        m_imagePending = false;
    }
}

void TBioGriaule::takeImage(TRawImage image) {
    // Stored before OnImagem, so slots can read it through Imagem.
    m_image = std::move(image);
    try {
        Q_EMIT OnImagem();
        // Tested after the signal, since a slot may have called FinalizeGrFinger. An EError from a
        // slot or the reader ends up in the log, and the flag below is still cleared.
        if (m_reader) m_reader->ImageTaken(m_image);
    } catch (const EError& e) {
        WriteLog(e.message());
    }
    // Cleared last, so images that arrive during the slots or the reader's work are dropped.
    m_imagePending = false;
}

void TBioGriaule::Extracted(int result, const QByteArray& data) {
    // Success without data counts as a failed extraction, so a result of 0 or more always comes
    // with a template.
    if (result >= 0 && data.isEmpty()) result = kExtractionFailed;
    // The old template goes even when the extraction fails, and the new one is in place before the
    // signal.
    m_template = TTemplate();
    if (result >= 0)
        m_template.data = data;
    else
        WriteError(result);
    Q_EMIT OnExtractTemplate(result);
}

void TBioGriaule::Identified(int result, int index) {
    QString id;
    if (result >= 0) {
        if (index >= 0 && index < int(m_galleryIds.size())) id = m_galleryIds[size_t(index)];
        // Any result of 0 or more is reduced to 1 or 0 by the id found. With ids A and C, result 2
        // and index 1 raise 1 with C; index -1 or a blank id raises 0 with an empty id.
        result = id.trimmed().isEmpty() ? 0 : 1;
        if (result == 0) id.clear();
    } else {
        WriteError(result);
    }
    // Cleared before the signal: a slot may call Identify again, and clearing afterwards would
    // wipe its new ids.
    m_galleryIds.clear();
    Q_EMIT OnIdentify(result, id);
}
