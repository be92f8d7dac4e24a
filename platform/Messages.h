#pragma once

#include "platform/UserInterface.h"

#include <QString>

// The message boxes of the system, under the application's title. Without a display a box
// is a line in the log and takes its default answer.
bool Confirm(const QString& text, bool defaultYes = false, bool warning = false);
UserInterface::Answer ConfirmCancel(const QString& text);
void ShowInformation(const QString& text);
void ShowWarning(const QString& text);
void ShowError(const QString& text);
