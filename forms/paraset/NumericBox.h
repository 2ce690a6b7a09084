#pragma once

#include "NumericInput.h"

#include <QObject>

class QLineEdit;
class QWidget;

namespace ppu {

class MessageBoxService;
class TextStore;

// Makes a line edit a numeric box of a parameter form or dialog: typed characters pass
// the key filter (CheckImportNumber) and leaving the box applies its limits (CheckValue).
// Enter applies them too before the dialog's default button sees the key, so that the
// value an action uses has always met the box's rule, however the user left the box.
// Escape and the editing shortcuts (select all, copy, undo) are no typed characters and
// keep their usual meaning. A box without a number reports the conversion error in an
// error box that names the box, and keeps its text.
class NumericBox : public QObject {
    Q_OBJECT
public:
    static NumericBox* Attach(QLineEdit* box, const NumericRule& rule, MessageBoxService& messages,
                              const TextStore& texts);

    // CheckImportNumber: true when the typed character is dropped.
    bool CheckImportNumber(QChar typed) const;
    // CheckValue: applies the limits to the box's text. False when the text is no number
    // (reported; with takeFocus the box then takes the focus, its text selected, for the
    // user to mend it).
    bool CheckValue(bool takeFocus = false);

    // The caption of a control (the label whose buddy it is), without its mnemonic; empty
    // when no label names it.
    static QString CaptionOf(const QWidget* control);
    // A refusal that names the control: its caption, then the reason.
    static QString NamedRefusal(const QWidget* control, const QString& reason);
    // Refuses a control's value: the control takes the focus with its text selected, then
    // an error box names it and says why.
    static void Refuse(QWidget* control, const QString& reason, MessageBoxService& messages,
                       const TextStore& texts);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NumericBox(QLineEdit* box, const NumericRule& rule, MessageBoxService& messages, const TextStore& texts);

    QLineEdit* box_;
    NumericRule rule_;
    MessageBoxService& messages_;
    const TextStore& texts_;
};

} // namespace ppu
