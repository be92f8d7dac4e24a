#pragma once

#include "Lib/Biometria/BioGriaule.h"
#include "Lib/Biometria/GrFinger.h"

#include <QByteArray>
#include <QLibrary>
#include <QObject>

// The reader maker's library, loaded at run time by its file name. The library reports to
// functions without a context of their own, so one such reader runs at a time in a process.
// Templates are extracted, and fingers identified, on the main thread from the images the
// component took.
class TLeitorGrFinger : public TLeitorDeDigitais {
public:
    explicit TLeitorGrFinger(QString libraryName);
    ~TLeitorGrFinger() override;

    int Start(TBioGriaule& component) override;
    void Stop() override;
    void Enroll() override;
    void Identify(const std::vector<QByteArray>& templates) override;
    void Cancel() override;
    void ImageTaken(const TRawImage& image) override;

    // The largest template the library may write.
    static constexpr int TemplateBytes = 10000;

private:
    struct TEntries {
        TGrInitialize GrInitialize;
        TGrFinalize GrFinalize;
        TGrCapInitialize GrCapInitialize;
        TGrCapFinalize GrCapFinalize;
        TGrCapStartCapture GrCapStartCapture;
        TGrCapStopCapture GrCapStopCapture;
        TGrCapRawImageToHandle GrCapRawImageToHandle;
        TGrBiometricDisplay GrBiometricDisplay;
        TGrExtract GrExtract;
        TGrIdentifyPrepare GrIdentifyPrepare;
        TGrIdentify GrIdentify;
        TGrGetGrFingerVersion GrGetGrFingerVersion;
    };
    enum class TArmed { None, Enroll, Identify };

    static void statusCallback(const char* idSensor, int event);
    static void fingerCallback(const char* idSensor, int event);
    static void imageCallback(const char* idSensor, unsigned width, unsigned height,
                              const unsigned char* rawImage, int resolution);
    bool resolve();
    void sensorStatus(const QByteArray& sensor, int event);
    int extract(const TRawImage& image, QByteArray& data);
    void identify(const TRawImage& image);

    QLibrary m_library;
    TEntries m_gr{};
    TBioGriaule* m_component = nullptr;
    TArmed m_armed = TArmed::None;
    std::vector<QByteArray> m_templates;
    QList<QByteArray> m_capturing;
    // What the library's callbacks hand to the main thread dies with the reader.
    QObject m_context;
};
