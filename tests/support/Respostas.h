#pragma once

#include "platform/UserInterface.h"

#include <QStringList>
#include <deque>

// The boxes the windows show, collected instead of shown: each is answered from the queue,
// else with its default answer.
inline UserInterface::BoxHandler Answering(QStringList& boxes,
                                           std::deque<UserInterface::Answer>& answers) {
    return [&boxes, &answers](const UserInterface::Box& box) {
        boxes << box.text;
        if (answers.empty()) return box.defaultAnswer;
        const UserInterface::Answer a = answers.front();
        answers.pop_front();
        return a;
    };
}

// Every question answered yes, every notice with OK; the boxes collected.
inline UserInterface::BoxHandler AnsweringYes(QStringList& boxes) {
    return [&boxes](const UserInterface::Box& box) {
        boxes << box.text;
        return box.defaultAnswer == UserInterface::Answer::Ok ? box.defaultAnswer
                                                              : UserInterface::Answer::Yes;
    };
}
