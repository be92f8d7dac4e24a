#pragma once

// A request to end the program, raised by a stop signal. The waits and loops that can last
// (a database held by another program, a printer that does not answer, a long backlog) ask
// for it and give up, so that the program answers a stop within moments in any state.
namespace StopRequest {

// Safe to call from a signal handler.
void Raise() noexcept;
bool Raised() noexcept;
// Withdraws the request (a test that raised one).
void Clear() noexcept;

} // namespace StopRequest
