/*
 * Fills a UserInterface::Box for a question or a notice and shows it through
 * UserInterface::ShowBox, whose answer is returned for questions and dropped for notices.
 */
#include "platform/Messages.h"

// An answer other than Yes counts as no; with no box handler installed the result is defaultYes.
bool Confirm(const QString& text, bool defaultYes, bool warning) {
    UserInterface::Box box;
    box.text = text;
    box.icon = warning ? UserInterface::Icon::Warning : UserInterface::Icon::Question;
    box.buttons = UserInterface::Buttons::YesNo;
    box.defaultAnswer = defaultYes ? UserInterface::Answer::Yes : UserInterface::Answer::No;
    return UserInterface::ShowBox(box) == UserInterface::Answer::Yes;
}

// With no box handler installed the answer is Cancel, neither Yes nor No.
UserInterface::Answer ConfirmCancel(const QString& text) {
    UserInterface::Box box;
    box.text = text;
    box.icon = UserInterface::Icon::Warning;
    box.buttons = UserInterface::Buttons::YesNoCancel;
    box.defaultAnswer = UserInterface::Answer::Cancel;
    return UserInterface::ShowBox(box);
}

namespace {
// The box keeps its default Ok button and Ok answer, so there is no choice to report.
void showPlain(const QString& text, UserInterface::Icon icon) {
    UserInterface::Box box;
    box.text = text;
    box.icon = icon;
    UserInterface::ShowBox(box);
}
} // namespace

void ShowInformation(const QString& text) {
    showPlain(text, UserInterface::Icon::Information);
}
void ShowWarning(const QString& text) {
    showPlain(text, UserInterface::Icon::Warning);
}
void ShowError(const QString& text) {
    showPlain(text, UserInterface::Icon::Error);
}
