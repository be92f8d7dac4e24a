#pragma once

// The poll interval of the service as a fraction of a day. On its first call in the
// process it reads this computer's setting "TERMINAL" \ "Timer" (seconds, default 3); a
// value below 1 or above 12 becomes 3. The value is then kept for the process.
double TerminalTimer();
// The same interval in whole seconds.
int TerminalTimerSeconds();
// Forgets the value read, so that the next call reads the setting again (a new session).
void ForgetTerminalTimer();
