#pragma once

#include "NumericInput.h"

#include <QObject>

class QLineEdit;

namespace ppu {

class MessageBoxService;
class TextStore;

// Makes a line edit a numeric box of a parameter form: typed characters pass the key
// filter (CheckImportNumber) and leaving the box applies its limits (CheckValue). A box
// left without a number reports the conversion error in an error box and keeps its text.
class NumericBox : public QObject {
    Q_OBJECT
public:
    static NumericBox* Attach(QLineEdit* box, const NumericRule& rule, MessageBoxService& messages,
                              const TextStore& texts);

    // CheckImportNumber: true when the typed character is dropped.
    bool CheckImportNumber(QChar typed) const;
    // CheckValue: applies the limits to the box's text.
    void CheckValue();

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
