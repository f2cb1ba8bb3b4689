// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// Message boxes and questions, as the logic asks them. The program shows
// them in a QMessageBox, the command line prints them and tests script the
// answers: the logic never knows which.
namespace prompt {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, RecoverDiscardLater };
enum class Answer { Ok, Cancel, Yes, No, Retry, Recover, Discard, Later };

struct Message {
    QString text;
    // "" when the message has no title of its own: the box then shows the
    // program's name, as message boxes without a title always have.
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // The button that Enter presses; the first one when not set.
    std::optional<Answer> defaultAnswer;
};

// The answer a box gives when nobody is there to press a button: its
// default button, else its first.
Answer defaultAnswerOf(const Message &message);

} // namespace prompt

class Prompt {
public:
    virtual ~Prompt() = default;

    virtual prompt::Answer ask(const prompt::Message &message) = 0;

    // Shorthands for the usual one-button boxes.
    void error(const QString &text, const QString &title = {});
    void warning(const QString &text, const QString &title = {});
    void information(const QString &text, const QString &title = {});
    // A box with no icon at all.
    void plain(const QString &text, const QString &title = {});
    // A question with Yes and No; true for Yes.
    bool confirm(const QString &text, const QString &title);
};
