/*
 * Drives one fingerprint reader through libfprint's asynchronous calls and reports statuses,
 * images, templates and matches to the component. Start opens the first device and returns at
 * once; from then on the work lives in a shared TState, which allows one library call at a time.
 * Enroll and Identify record what is wanted next, and the end of the call in flight starts it.
 * Stop detaches the component, cancels what runs and lets the last callback close the device.
 * Everything runs on the thread whose event loop runs the GLib context, so the state has no lock.
 */
#include "Lib/Biometria/LeitorFprint.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <cmath>

#include <fprint.h>

namespace {

// Codes returned by Start or passed to the component. They are negative to stay apart from the
// results 0, 1 and 2.
constexpr int kNotStarted = -1;
constexpr int kNoReader = -201;
constexpr int kCaptureError = -202;
constexpr int kNotCapturing = -205;
constexpr int kSensorError = -209;
constexpr int kExtractionFailed = -108;
constexpr int kNotSupported = -107;

// The code of a reader library's error, in the component's table.
int codeOf(const GError* error) {
    // The domain is looked at before the code, because code numbers have a meaning within their
    // own domain. A retry error, such as a touch too short, counts as a failed extraction.
    if (error->domain == FP_DEVICE_RETRY) return kExtractionFailed;
    if (error->domain != FP_DEVICE_ERROR) return kSensorError;
    switch (error->code) {
    case FP_DEVICE_ERROR_NOT_SUPPORTED:
        return kNotSupported;
    case FP_DEVICE_ERROR_NOT_OPEN:
    case FP_DEVICE_ERROR_REMOVED:
        return kNotCapturing;
    default:
        return kCaptureError;
    }
}

// True for an operation ended by ask, Cancel or Stop, whose result nobody waits for any more.
// Null, meaning no error, gives false.
bool cancelled(const GError* error) {
    return error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// The reader library needs the GLib main context run on this thread.
bool glibLoop() {
    const QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QThread::currentThread());
    // Compared by class name because the dispatcher's class is private to Qt; inherits() also
    // accepts the classes derived from it. A thread without a dispatcher gives false.
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

} // namespace

// What the reader library's callbacks work on. Each call in flight holds a reference, so the
// state outlives the reader until the library has answered; the component is dropped at Stop.
struct TLeitorFprint::TState : std::enable_shared_from_this<TLeitorFprint::TState> {
    enum class TOperation { None, Enroll, Identify };

    // Becomes null by itself if the component is destroyed, and is set to null by Stop, so it is
    // tested before each use.
    QPointer<TBioGriaule> component;
    FpContext* context = nullptr;
    FpDevice* device = nullptr;
    QString sensor;
    bool opened = false;
    bool busy = false; // a call of the library is in flight (opening included)
    bool stopping = false;
    // Stays None while the device opens or closes, although busy is true then.
    TOperation running = TOperation::None;
    // A single place, not a queue: a later request replaces one that has not started.
    TOperation next = TOperation::None;
    std::vector<QByteArray> nextTemplates;
    GPtrArray* gallery = nullptr;  // the prints of the identification in flight
    std::vector<int> galleryIndex; // their index among the templates asked about
    // Exists during an enrolment or identification. Opening and closing run without one and cannot
    // be cut short.
    GCancellable* cancellable = nullptr;

    ~TState() {
        if (gallery) g_ptr_array_unref(gallery);
        if (cancellable) g_object_unref(cancellable);
        if (device) g_object_unref(device);
        if (context) g_object_unref(context);
    }

    // A reference for a call of the library; the callback takes it back.
    gpointer hold() { return new std::shared_ptr<TState>(shared_from_this()); }
    // Copies the reference and deletes the holder hold() made, so each holder must be taken
    // exactly once.
    static std::shared_ptr<TState> take(gpointer data) {
        std::unique_ptr<std::shared_ptr<TState>> held(static_cast<std::shared_ptr<TState>*>(data));
        return *held;
    }
    // Frees the holder given to a progress callback, which may run many times or not at all and so
    // cannot take it itself.
    static void release(gpointer data) { take(data); }

    bool reporting() const { return component && !stopping; }
    void log(const QString& text) {
        if (component) component->WriteLog(QStringLiteral("Sensor: ") + sensor + ". " + text);
    }

    // Later, on the main thread, while the component still listens.
    void later(std::function<void(TBioGriaule&)> work) {
        if (!component) return;
        QPointer<TBioGriaule> target = component;
        // A weak reference: the queued work must not keep the state alive, and it is dropped if
        // Stop comes before its turn.
        std::weak_ptr<TState> self = weak_from_this();
        QMetaObject::invokeMethod(
            component.data(),
            [target, self, work = std::move(work)] {
                const std::shared_ptr<TState> state = self.lock();
                if (target && state && state->reporting()) work(*target);
            },
            Qt::QueuedConnection);
    }

    void image(FpPrint* print) {
        FpImage* picture = print ? fp_print_get_image(print) : nullptr;
        if (!picture || !component) return;
        gsize length = 0;
        const guchar* pixels = fp_image_get_data(picture, &length);
        const unsigned width = fp_image_get_width(picture);
        const unsigned height = fp_image_get_height(picture);
        // The product is computed as gsize so that large dimensions do not wrap around in
        // unsigned; a buffer shorter than the image is not passed on.
        if (!pixels || length < gsize(width) * height) return;
        // From pixels per millimetre to pixels per inch: 19.685 × 25.4 = 499.999, which rounding
        // makes 500 where truncation would give 499.
        const int resolution = int(std::lround(fp_image_get_ppmm(picture) * 25.4));
        component->ImageCallback(sensor, width, height, pixels, resolution);
    }

    void startNext() {
        if (!opened || busy || stopping) return;
        // Emptied before the operation starts, so a request runs once even when identify returns
        // early without calling the library.
        const TOperation operation = std::exchange(next, TOperation::None);
        if (operation == TOperation::Enroll) enroll();
        if (operation == TOperation::Identify) identify(std::exchange(nextTemplates, {}));
    }

    // The common end of opening, enrolling and identifying. busy must be cleared first, since
    // close and startNext both return at once while it is set. After a failed opening neither does
    // anything, as opened is false.
    void afterCall() {
        busy = false;
        running = TOperation::None;
        if (cancellable) g_clear_object(&cancellable);
        if (stopping)
            close();
        else
            startNext();
    }

    // Ask for another operation: the one in flight is cancelled first.
    void ask(TOperation operation) {
        // Stored before the cancellation, because the cancelled call's afterCall is what starts
        // it. A request made while the device opens waits here too, until openedCallback reaches
        // afterCall.
        next = operation;
        if (running != TOperation::None && cancellable)
            g_cancellable_cancel(cancellable);
        else
            startNext();
    }

    void enroll() {
        busy = true;
        running = TOperation::Enroll;
        // A new one for each operation, since a cancelled GCancellable stays cancelled.
        cancellable = g_cancellable_new();
        // Created with a floating reference, which the enrolment takes over; it is not released
        // here.
        FpPrint* templatePrint = fp_print_new(device);
        fp_print_set_username(templatePrint, "quirel");
        // Two holders are passed: one for the progress callback, freed through release, and one
        // that enrolled takes.
        fp_device_enroll(device, templatePrint, cancellable, &TState::enrollProgress, hold(),
                         &TState::release, &TState::enrolled, hold());
    }

    // A touch of the finger during an operation: its image, or why it is to be repeated.
    static void scanned(gpointer data, FpPrint* print, const GError* error) {
        // Reads through the holder without taking it, as further touches will use the same one.
        TState& s = **static_cast<std::shared_ptr<TState>*>(data);
        if (!s.reporting()) return;
        s.image(print);
        if (error) s.log(QString::fromUtf8(error->message));
    }
    static void enrollProgress(FpDevice*, gint, FpPrint* print, gpointer data, GError* error) {
        scanned(data, print, error);
    }

    static void enrolled(GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<TState> s = take(data);
        GError* error = nullptr;
        FpPrint* print = fp_device_enroll_finish(FP_DEVICE(source), result, &error);
        QByteArray serialised;
        int code = 2; // a print the reader accepted
        if (print) {
            guchar* bytes = nullptr;
            gsize length = 0;
            // Serialising can fail after a good enrolment. It then sets error, so the component
            // gets an error code and an empty template instead of 2.
            if (fp_print_serialize(print, &bytes, &length, &error))
                serialised = QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length));
            g_free(bytes);
            g_object_unref(print);
        }
        if (error) code = codeOf(error);
        if (s->reporting() && !cancelled(error)) {
            if (error) s->log(QString::fromUtf8(error->message));
            s->component->Extracted(code, serialised);
        }
        if (error) g_error_free(error);
        // Must come last: if the component asks for another operation inside Extracted, busy is
        // still set, so the request waits in next and starts here.
        s->afterCall();
    }

    void identify(const std::vector<QByteArray>& templates) {
        if (!fp_device_has_feature(device, FP_DEVICE_FEATURE_IDENTIFY)) {
            log(QStringLiteral("o leitor só confere uma digital de cada vez; não identifica."));
            // Answered through the event loop, so the component does not get the result while it
            // is still inside its own call to Identify.
            later([](TBioGriaule& c) { c.Identified(kNotSupported, -1); });
            return;
        }
        gallery = g_ptr_array_new_with_free_func(g_object_unref);
        // Runs parallel to gallery, because templates that cannot be used are left out. With
        // templates 0, 1 and 2 where 1 belongs to another reader, it holds {0, 2}, and a match at
        // gallery position 1 is reported as template 2.
        galleryIndex.clear();
        for (size_t i = 0; i < templates.size(); ++i) {
            GError* error = nullptr;
            FpPrint* print =
                fp_print_deserialize(reinterpret_cast<const guchar*>(templates[i].constData()),
                                     gsize(templates[i].size()), &error);
            if (print && fp_print_compatible(print, device)) {
                // The array now owns the print and releases it when it is freed.
                g_ptr_array_add(gallery, print);
                galleryIndex.push_back(int(i));
            } else if (print) {
                g_object_unref(print); // a print of another reader
            } else {
                g_error_free(error);
            }
        }
        // Nothing to compare with, including an empty list of templates: the answer is no match,
        // without waiting for a finger.
        if (gallery->len == 0) {
            g_clear_pointer(&gallery, g_ptr_array_unref);
            later([](TBioGriaule& c) { c.Identified(0, -1); });
            return;
        }
        // Set after the early returns above, which start no call and so have no callback to clear
        // it.
        busy = true;
        running = TOperation::Identify;
        cancellable = g_cancellable_new();
        fp_device_identify(device, gallery, cancellable, &TState::matched, hold(), &TState::release,
                           &TState::identified, hold());
    }

    // Uses the scan's image alone; the match is reported once, by identified.
    static void matched(FpDevice*, FpPrint*, FpPrint* print, gpointer data, GError* error) {
        scanned(data, print, error);
    }

    static void identified(GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<TState> s = take(data);
        GError* error = nullptr;
        FpPrint* match = nullptr;
        FpPrint* print = nullptr;
        const bool done =
            fp_device_identify_finish(FP_DEVICE(source), result, &match, &print, &error);
        int index = -1;
        if (done && match && s->gallery)
            for (guint i = 0; i < s->gallery->len; ++i) {
                auto* candidate = static_cast<FpPrint*>(g_ptr_array_index(s->gallery, i));
                // The library may hand back the gallery's own object or another one with the same
                // content, so both are accepted.
                if (candidate == match || fp_print_equal(candidate, match)) {
                    index = s->galleryIndex[i];
                    break;
                }
            }
        if (s->reporting() && !cancelled(error)) {
            if (error) s->log(QString::fromUtf8(error->message));
            // A finished comparison gives 1 with the template's index, or 0 with -1; a failed one
            // gives its error code with -1.
            s->component->Identified(done ? (index >= 0 ? 1 : 0) : codeOf(error), index);
        }
        if (match) g_object_unref(match);
        if (print) g_object_unref(print);
        if (error) g_error_free(error);
        // Freed before afterCall, which may start an identification that puts a new gallery in
        // this field.
        g_clear_pointer(&s->gallery, g_ptr_array_unref);
        s->afterCall();
    }

    static void openedCallback(GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<TState> s = take(data);
        GError* error = nullptr;
        s->opened = fp_device_open_finish(FP_DEVICE(source), result, &error);
        if (s->component) {
            // Uses the sensor status codes of the other reader: 21 for plugged, 20 for unplugged.
            s->component->StatusCallback(s->sensor, s->opened ? 21 : 20);
            if (error) {
                s->log(QString::fromUtf8(error->message));
                s->component->WriteError(kNoReader);
            }
        }
        if (error) g_error_free(error);
        // Starts what was asked for during the opening, or closes the device if Stop came
        // meanwhile.
        s->afterCall();
    }

    void close() {
        if (!opened || busy) return;
        // Cleared before the call, so no operation starts on a closing device and a second close
        // returns at once.
        opened = false;
        busy = true;
        fp_device_close(device, nullptr, &TState::closed, hold());
    }

    static void closed(GObject* source, GAsyncResult* result, gpointer data) {
        const std::shared_ptr<TState> s = take(data);
        fp_device_close_finish(FP_DEVICE(source), result, nullptr);
        // The local reference is usually the last one by now, so the state and its device are
        // freed on return.
        s->busy = false;
    }
};

TLeitorFprint::TLeitorFprint() = default;

TLeitorFprint::~TLeitorFprint() {
    Stop();
}

int TLeitorFprint::Start(TBioGriaule& component) {
    // Without GLib's loop the library's callbacks would not be delivered, and the opening would
    // never finish.
    if (!glibLoop()) {
        component.WriteLog(QStringLiteral(
            "O leitor de digitais precisa do laço de eventos da GLib nesta linha de execução."));
        return kNotStarted;
    }
    auto state = std::make_shared<TState>();
    state->component = &component;
    state->context = fp_context_new();
    GPtrArray* devices = fp_context_get_devices(state->context);
    if (!devices || devices->len == 0) {
        component.WriteLog(QStringLiteral("Nenhum leitor de digitais foi encontrado."));
        return kNoReader;
    }
    // The array belongs to the context, so the state takes a reference of its own.
    state->device = FP_DEVICE(g_object_ref(g_ptr_array_index(devices, 0)));
    state->sensor = QString::fromUtf8(fp_device_get_name(state->device));
    // Marks the opening as a call in flight, so requests made before it ends wait in next.
    state->busy = true;
    // A return of 0 means that the opening has begun; a failure arrives later as status 20 and
    // WriteError.
    fp_device_open(state->device, nullptr, &TState::openedCallback, state->hold());
    m_state = std::move(state);
    return 0;
}

void TLeitorFprint::Stop() {
    if (!m_state) return;
    // Leaves m_state empty, so a second Stop, such as the destructor's, does nothing.
    const std::shared_ptr<TState> s = std::move(m_state);
    s->component = nullptr;
    s->stopping = true;
    s->next = TState::TOperation::None;
    // A call in flight is cancelled where possible, and its callback closes the device through
    // afterCall; an idle device is closed here.
    if (s->busy) {
        if (s->cancellable) g_cancellable_cancel(s->cancellable);
    } else {
        s->close();
    }
}

void TLeitorFprint::Enroll() {
    if (m_state) m_state->ask(TState::TOperation::Enroll);
}

void TLeitorFprint::Identify(const std::vector<QByteArray>& templates) {
    if (!m_state) return;
    // A copy, because the comparison may start after the caller's list is gone.
    m_state->nextTemplates = templates;
    m_state->ask(TState::TOperation::Identify);
}

void TLeitorFprint::Cancel() {
    if (!m_state) return;
    // Cleared before the cancellation, or the cancelled call's end would start the pending
    // request. The device stays open, unlike after Stop.
    m_state->next = TState::TOperation::None;
    m_state->nextTemplates.clear();
    if (m_state->running != TState::TOperation::None && m_state->cancellable)
        g_cancellable_cancel(m_state->cancellable);
}
