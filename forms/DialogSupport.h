#pragma once

#include "AnsiCodePage.h" // CharacterRefusedText

#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QWidget;

class QAbstractButton;

namespace ppu {

struct FormContext;
class TextStore;

// Gives a control the object name it is known by (the tests and the language keys use it).
template <typename T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Sizes a caption to its text and centres it on the height of the field it names; it
// keeps its left edge.
void CentreOnField(QLabel* label, const QWidget* field);

// The text of a multi-line edit with carriage return and line feed between lines, as
// the printers and the command pages expect them.
QString CrLfText(const QPlainTextEdit* edit);
// Shows such a text in a multi-line edit.
void SetCrLfText(QPlainTextEdit* edit, const QString& text);

// A multi-line edit of a dialog in which Tab and Shift+Tab move the focus on, as in every
// other control, and Ctrl+Tab types a tab: a tab typed by mistake would go to the printer.
void TabMovesFocus(QPlainTextEdit* edit);

// Which code page command texts are sent in, and why: for the user to see.
QString TextEncodingText(const TextStore& texts);

// The window icon, the language's captions (initLanguage) and its font, as every dialog
// shows itself. Returns false after reporting a failure; the dialog stays up.
bool ShowDialog(QWidget* dialog, const FormContext& ctx, const std::function<void()>& initLanguage);

// Runs a handler step; a failure it throws (a field that holds no number) is shown in an
// error box and ends the step. False when it failed.
bool RunReported(const FormContext& ctx, const std::function<void()>& step);

// Connects a button that starts an exchange with the printer: the button is disabled
// while its exchange runs, and a double click on it counts as one click (a
// configuration page is printed once).
void ConnectAction(QAbstractButton* button, const std::function<void()>& action);

} // namespace ppu
