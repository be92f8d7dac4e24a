/*
 * Runs a reader through a library loaded by name, whose callbacks carry no context and so find the
 * reader through a global pointer under a lock. Start loads the library, resolves its functions,
 * initialises it and begins listening for sensors. Status events are also queued to the main
 * thread, where capture starts or stops for each sensor. Enroll and Identify merely arm the
 * reader; the next image given to ImageTaken is extracted or compared and disarms it. Stop undoes
 * this and empties the function table, and a null entry there tells later calls that the library
 * is not running.
 */
#include "Lib/Biometria/LeitorGrFinger.h"

#include <QMetaObject>
#include <mutex>
#include <type_traits>
#include <utility>

namespace {

// The reader the library's callbacks report to, and the lock that keeps it while they do.
std::mutex g_lock;
TLeitorGrFinger* g_active = nullptr;

constexpr int kLibraryMissing = -112;
constexpr int kBusy = -107;
constexpr int kInvalidTemplate = -997;

} // namespace

TLeitorGrFinger::TLeitorGrFinger(QString libraryName) : m_library(std::move(libraryName)) {}

TLeitorGrFinger::~TLeitorGrFinger() {
    Stop();
}

bool TLeitorGrFinger::resolve() {
    bool complete = true;
    const auto entry = [&](auto& function, const char* name) {
        // The parameter is a reference to the table's field, so the reference is removed to get
        // the function pointer type to cast to. A missing name does not end the search, and the
        // log names every one.
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(m_library.resolve(name));
        if (function) return;
        m_component->WriteLog(QStringLiteral("A procedure de biometria \"") +
                              QString::fromLatin1(name) + QStringLiteral("\" não foi encontrada."));
        complete = false;
    };
    entry(m_gr.GrInitialize, "GrInitialize");
    entry(m_gr.GrFinalize, "GrFinalize");
    entry(m_gr.GrCapInitialize, "GrCapInitialize");
    entry(m_gr.GrCapFinalize, "GrCapFinalize");
    entry(m_gr.GrCapStartCapture, "GrCapStartCapture");
    entry(m_gr.GrCapStopCapture, "GrCapStopCapture");
    entry(m_gr.GrCapRawImageToHandle, "GrCapRawImageToHandle");
    entry(m_gr.GrBiometricDisplay, "GrBiometricDisplay");
    entry(m_gr.GrExtract, "GrExtract");
    entry(m_gr.GrIdentifyPrepare, "GrIdentifyPrepare");
    entry(m_gr.GrIdentify, "GrIdentify");
    entry(m_gr.GrGetGrFingerVersion, "GrGetGrFingerVersion");
    return complete;
}

int TLeitorGrFinger::Start(TBioGriaule& component) {
    m_component = &component;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_active) return kBusy;
    }
    if (!m_library.load()) {
        component.WriteLog(QStringLiteral("A biblioteca de biometria \"") + m_library.fileName() +
                           QStringLiteral("\" não pôde ser carregada: ") + m_library.errorString());
        return kLibraryMissing;
    }
    if (!resolve()) {
        // Drops the entries that were found, so that a half-filled table is not taken for a
        // running library.
        m_gr = TEntries{};
        return kLibraryMissing;
    }
    int result = m_gr.GrInitialize();
    if (result < 0) {
        m_gr = TEntries{};
        return result;
    }
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Set before capture is initialised, because the callbacks ignore events while it is null
        // and a status may arrive during that call.
        g_active = this;
    }
    result = m_gr.GrCapInitialize(&TLeitorGrFinger::statusCallback);
    if (result < 0) {
        // Works here because g_active is already this reader; it also undoes GrInitialize.
        Stop();
        return result;
    }
    return result;
}

void TLeitorGrFinger::Stop() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // A reader that never started, was refused as busy or has already stopped has nothing to
        // undo, and must not stop another one.
        if (g_active != this) return;
        // Once this is null the callbacks return early. The lock is released before the library is
        // called, so a callback waiting for it can finish.
        g_active = nullptr;
    }
    for (const QByteArray& sensor : m_capturing)
        m_gr.GrCapStopCapture(sensor.constData());
    m_capturing.clear();
    m_gr.GrCapFinalize();
    m_gr.GrFinalize();
    m_gr = TEntries{};
    // The library stays loaded: threads of its own may outlive its finalisation.
    Cancel();
}

void TLeitorGrFinger::Enroll() {
    // Takes effect at the next image; a request still waiting is replaced.
    m_armed = TArmed::Enroll;
}

void TLeitorGrFinger::Identify(const std::vector<QByteArray>& templates) {
    m_templates = templates;
    m_armed = TArmed::Identify;
}

void TLeitorGrFinger::Cancel() {
    m_armed = TArmed::None;
    m_templates.clear();
}

// ---- The library's callbacks (any thread) ------------------------------------------------------

void TLeitorGrFinger::statusCallback(const char* idSensor, int event) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (!g_active || !idSensor) return;
    // A copy of the name, as the queued call runs after the library's pointer may be gone.
    const QByteArray sensor(idSensor);
    g_active->m_component->StatusCallback(QString::fromLatin1(sensor), event);
    TLeitorGrFinger* reader = g_active;
    // Capture is started on the main thread, outside this callback and its lock. With m_context as
    // the receiver, Qt discards the call if the reader is destroyed first.
    QMetaObject::invokeMethod(
        &reader->m_context, [reader, sensor, event] { reader->sensorStatus(sensor, event); },
        Qt::QueuedConnection);
}

void TLeitorGrFinger::fingerCallback(const char* idSensor, int event) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_active && idSensor)
        g_active->m_component->FingerCallback(QString::fromLatin1(idSensor), event);
}

void TLeitorGrFinger::imageCallback(const char* idSensor, unsigned width, unsigned height,
                                    const unsigned char* rawImage, int resolution) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Handed over inside the call, since the pixels do not outlive it.
    if (g_active && idSensor)
        g_active->m_component->ImageCallback(QString::fromLatin1(idSensor), width, height, rawImage,
                                             resolution);
}

// ---- Main thread -------------------------------------------------------------------------------

// A reader plugged in starts capturing; one unplugged stops.
void TLeitorGrFinger::sensorStatus(const QByteArray& sensor, int event) {
    // A status queued before Stop can arrive after it, when the table is empty.
    if (!m_gr.GrCapStartCapture) return;
    // A repeated plugged event does not start a second capture. A sensor whose start failed is not
    // listed, so its next event 21 tries again.
    if (event == 21 && !m_capturing.contains(sensor)) {
        const int result =
            m_gr.GrCapStartCapture(sensor.constData(), &fingerCallback, &imageCallback);
        if (result < 0)
            m_component->WriteError(result);
        else
            m_capturing << sensor;
    } else if (event == 20 && m_capturing.removeAll(sensor) > 0) {
        m_gr.GrCapStopCapture(sensor.constData());
    }
}

int TLeitorGrFinger::extract(const TRawImage& image, QByteArray& data) {
    data = QByteArray(TemplateBytes, '\0');
    // Goes in as the buffer's capacity and comes back as the template's length.
    int size = TemplateBytes;
    const int result =
        m_gr.GrExtract(reinterpret_cast<const unsigned char*>(image.pixels.constData()),
                       unsigned(image.width), unsigned(image.height), image.resolution,
                       reinterpret_cast<unsigned char*>(data.data()), &size, 0);
    // A success with an impossible size is turned into -108, so callers can rely on a result of 0
    // or more meaning a usable template.
    if (result < 0 || size <= 0 || size > TemplateBytes) {
        data.clear();
        return result < 0 ? result : -108;
    }
    data.resize(size);
    return result;
}

void TLeitorGrFinger::ImageTaken(const TRawImage& image) {
    if (!m_gr.GrExtract || m_armed == TArmed::None) return;
    // Disarmed before the work: one request uses one image, and a request made by the component
    // inside Extracted is not wiped out afterwards.
    const TArmed armed = std::exchange(m_armed, TArmed::None);
    if (armed == TArmed::Identify) return identify(image);
    QByteArray data;
    const int result = extract(image, data);
    m_component->Extracted(result, data);
}

void TLeitorGrFinger::identify(const TRawImage& image) {
    // Moved out for the same reason: the component may ask again, with new templates, from inside
    // Identified.
    const std::vector<QByteArray> templates = std::move(m_templates);
    m_templates.clear();
    QByteArray data;
    // Any extraction error is reported as -997 here, whereas enrolling passes the error itself on.
    if (extract(image, data) < 0) return m_component->Identified(kInvalidTemplate, -1);
    const int prepared =
        m_gr.GrIdentifyPrepare(reinterpret_cast<const unsigned char*>(data.constData()), 0);
    if (prepared < 0) return m_component->Identified(prepared, -1);
    // The first match ends the search: if the third template matches, the answer is (1, 2). An
    // error on one template counts as no match, and the next is tried.
    for (size_t i = 0; i < templates.size(); ++i) {
        int score = 0;
        if (m_gr.GrIdentify(reinterpret_cast<const unsigned char*>(templates[i].constData()),
                            int(templates[i].size()), &score, 0) == 1)
            return m_component->Identified(1, int(i));
    }
    m_component->Identified(0, -1);
}
