#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the user a yes-or-no question in a message box named `name`, owned by `parent`.
bool AskUser(QWidget* parent, const QString& name, const QString& text);

// How the window gets the user's answers to its questions; tests put in their own.
struct TFormAnswers {
    // Whether to go on, as the question's text asks.
    std::function<bool(QWidget* parent, const QString& name, const QString& text)> Confirm =
        AskUser;
    // Asked when a save finds rows that failed; the text names them and why. True saves the
    // others without them, false saves nothing. Empty: the window's own message box.
    std::function<bool(const QString& text)> LeaveOutFailed{};
};
