#pragma once

// The entry points of the reader maker's library, as this program calls them. The library
// is loaded at run time by name; every function below must be exported under its name.
// Results: 0 or more is success (GrExtract: the quality 0, 1 or 2; GrIdentify: 1 for a
// match), negative values are the library's error codes.
//
// The capture callbacks may be called on the library's own threads.
extern "C" {

// A sensor's status: 21 plugged, 20 unplugged.
using TGrStatusCallback = void (*)(const char* idSensor, int event);
// A finger on a sensor: 11 placed, 10 removed.
using TGrFingerCallback = void (*)(const char* idSensor, int event);
// An image of a sensor: width × height bytes of 8-bit grey, row by row; the resolution in
// pixels per inch. The pixels belong to the library and live only during the call.
using TGrImageCallback = void (*)(const char* idSensor, unsigned width, unsigned height,
                                  const unsigned char* rawImage, int resolution);

using TGrInitialize = int (*)();
using TGrFinalize = int (*)();
using TGrCapInitialize = int (*)(TGrStatusCallback status);
using TGrCapFinalize = int (*)();
using TGrCapStartCapture = int (*)(const char* idSensor, TGrFingerCallback finger,
                                   TGrImageCallback image);
using TGrCapStopCapture = int (*)(const char* idSensor);
// Converts an image into the platform's bitmap; the image is drawn here from its pixels, so
// the function is only required to be present.
using TGrCapRawImageToHandle = int (*)(const unsigned char* rawImage, unsigned width,
                                       unsigned height, void* handle);
// Draws an image with the minutiae of a template over it into rgb (width × height × 3 bytes).
using TGrBiometricDisplay = int (*)(const unsigned char* tpt, const unsigned char* rawImage,
                                    unsigned width, unsigned height, int resolution,
                                    unsigned char* rgb, int context);
// Extracts a template from an image into tpt; tptSize holds the buffer's size and receives
// the template's.
using TGrExtract = int (*)(const unsigned char* rawImage, unsigned width, unsigned height,
                           int resolution, unsigned char* tpt, int* tptSize, int context);
using TGrIdentifyPrepare = int (*)(const unsigned char* tpt, int context);
// Compares a stored template with the prepared one: 1 a match, 0 none.
using TGrIdentify = int (*)(const unsigned char* tpt, int tptSize, int* score, int context);
using TGrGetGrFingerVersion = int (*)(unsigned char* major, unsigned char* minor);
}
