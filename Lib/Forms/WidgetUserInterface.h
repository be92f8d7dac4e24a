#pragma once

// Puts the windows behind the core's user-interface hooks: message boxes, opening files,
// the keyboard's modifiers, the hourglass cursor, the splash window and the structure
// synchronisation the start-up offers. Needs a QApplication.
void InstallWidgetUserInterface();

// Qt's own texts (standard buttons, dialogs) in Brazilian Portuguese, from the translations
// installed with Qt; false when they are not installed (the texts stay in English).
bool InstallQtTranslations();
