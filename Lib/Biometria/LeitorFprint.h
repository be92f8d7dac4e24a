#pragma once

#include "Lib/Biometria/BioGriaule.h"

#include <memory>

// The platform's reader library (libfprint): the first reader it finds. Its operations run on
// the GLib main context, which the application's event loop runs on the main thread; they
// capture the finger themselves, so ExtractTemplate enrolls the next finger (as many touches
// as the reader asks for) and Identify compares the next finger with the stored templates
// (readers that only verify one template at a time answer -107). A template is the reader
// library's serialised print.
class TLeitorFprint : public TLeitorDeDigitais {
public:
    TLeitorFprint();
    ~TLeitorFprint() override;

    int Start(TBioGriaule& component) override;
    void Stop() override;
    void Enroll() override;
    void Identify(const std::vector<QByteArray>& templates) override;
    void Cancel() override;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};
