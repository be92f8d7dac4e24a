// A stand-in for the reader maker's library: the same entry points, one sensor "Falso0"
// plugged in as the capture starts, and a finger "placed" by the tests through
// LeitorFalsoColocaDedo, whose image reaches the program on a thread of the library's own.
// A template is a digest of the image: only the same image matches it. Built a second time
// without GrIdentify, as a library that lacks an entry point.
#include "Lib/Biometria/GrFinger.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::mutex lock;
TGrStatusCallback statusCallback = nullptr;
TGrFingerCallback fingerCallback = nullptr;
TGrImageCallback imageCallback = nullptr;
bool initialized = false;
unsigned char prepared[16];

// Eight bytes of FNV-1a over the pixels, then the width and the height.
void digest(const unsigned char* pixels, unsigned width, unsigned height, unsigned char* out) {
    uint64_t h = 1469598103934665603ull;
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i)
        h = (h ^ pixels[i]) * 1099511628211ull;
    std::memcpy(out, &h, 8);
    std::memcpy(out + 8, &width, 4);
    std::memcpy(out + 12, &height, 4);
}

void onThread(const std::function<void()>& work) {
    std::thread(work).join();
}
} // namespace

EXPORT int GrInitialize() {
    initialized = true;
    return 0;
}
EXPORT int GrFinalize() {
    initialized = false;
    return 0;
}
EXPORT int GrCapInitialize(TGrStatusCallback status) {
    if (!initialized) return -2;
    {
        std::lock_guard<std::mutex> l(lock);
        statusCallback = status;
    }
    onThread([] { statusCallback("Falso0", 21); });
    return 0;
}
EXPORT int GrCapFinalize() {
    std::lock_guard<std::mutex> l(lock);
    statusCallback = nullptr;
    fingerCallback = nullptr;
    imageCallback = nullptr;
    return 0;
}
EXPORT int GrCapStartCapture(const char* idSensor, TGrFingerCallback finger,
                             TGrImageCallback image) {
    if (std::strcmp(idSensor, "Falso0") != 0) return -204;
    std::lock_guard<std::mutex> l(lock);
    fingerCallback = finger;
    imageCallback = image;
    return 0;
}
EXPORT int GrCapStopCapture(const char* idSensor) {
    if (std::strcmp(idSensor, "Falso0") != 0) return -204;
    std::lock_guard<std::mutex> l(lock);
    fingerCallback = nullptr;
    imageCallback = nullptr;
    return 0;
}
EXPORT int GrCapRawImageToHandle(const unsigned char*, unsigned, unsigned, void*) {
    return 0;
}
EXPORT int GrBiometricDisplay(const unsigned char*, const unsigned char*, unsigned, unsigned, int,
                              unsigned char*, int) {
    return 0;
}
// A uniform image has nothing to extract.
EXPORT int GrExtract(const unsigned char* rawImage, unsigned width, unsigned height, int,
                     unsigned char* tpt, int* tptSize, int) {
    if (!rawImage || !tpt || !tptSize || *tptSize < 16) return -5;
    bool uniform = true;
    for (uint64_t i = 1; i < uint64_t(width) * height && uniform; ++i)
        uniform = rawImage[i] == rawImage[0];
    if (uniform) return -108;
    digest(rawImage, width, height, tpt);
    *tptSize = 16;
    return 2;
}
EXPORT int GrIdentifyPrepare(const unsigned char* tpt, int) {
    if (!tpt) return -5;
    std::memcpy(prepared, tpt, 16);
    return 0;
}
#ifndef LEITOR_INCOMPLETO
EXPORT int GrIdentify(const unsigned char* tpt, int tptSize, int* score, int) {
    const bool same = tptSize == 16 && std::memcmp(tpt, prepared, 16) == 0;
    if (score) *score = same ? 100 : 0;
    return same ? 1 : 0;
}
#endif
EXPORT int GrGetGrFingerVersion(unsigned char* major, unsigned char* minor) {
    *major = 4;
    *minor = 2;
    return 0;
}

// ---- What the tests do with the reader -----------------------------------------------------

// A finger on the sensor: the image callback runs on a thread of the library's own with the
// given pixels (which may be fewer than width × height claims: a faulty library).
EXPORT void LeitorFalsoColocaDedo(const unsigned char* pixels, unsigned width, unsigned height,
                                  int resolution) {
    onThread([=] {
        std::lock_guard<std::mutex> l(lock);
        if (fingerCallback) fingerCallback("Falso0", 11);
        if (imageCallback) imageCallback("Falso0", width, height, pixels, resolution);
        if (fingerCallback) fingerCallback("Falso0", 10);
    });
}

// Whether the sensor is capturing (the program started it and has not stopped it).
EXPORT int LeitorFalsoCapturando() {
    std::lock_guard<std::mutex> l(lock);
    return imageCallback != nullptr;
}
