#pragma once

// Puts the windows behind the core's user-interface hooks: message boxes, opening files,
// the keyboard's modifiers, the hourglass cursor and the splash window. Needs a
// QApplication.
void InstallWidgetUserInterface();
