#pragma once

#include <QCoreApplication>
#include <exception>
#include <utility>

// The application's handler of the errors that reach an event: the error's message in a
// box (a line in the log without a display); a silent abort shows nothing. It never
// raises, so nothing crosses the event loop.
void HandleApplicationError(std::exception_ptr error) noexcept;

// Runs the work of an event (a slot, a timer, a menu click); what it raises goes to the
// application's handler.
template <class Work> void RunGuarded(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (...) {
        HandleApplicationError(std::current_exception());
    }
}

// An application object (QCoreApplication or QApplication) whose delivery of events ends
// in the application's handler.
template <class Application> class TGuardedApplication : public Application {
public:
    using Application::Application;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Application::notify(receiver, event);
        } catch (...) {
            HandleApplicationError(std::current_exception());
            return false;
        }
    }
};
