#pragma once

#include "FormContext.h"
#include "NumericInput.h"
#include "ParameterLayout.h"
#include "WidgetControls.h"

#include <QByteArray>
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ppu {

// What every parameter form shares: it reads the printer's parameter block when it is
// shown, shows it in its controls by its layout table, and writes the edited block back
// on Set. A form adds its controls (named as in its table), its table and its captions.
class ParameterForm : public QDialog {
    Q_OBJECT
public:
    ~ParameterForm() override = default;

    const ParameterLayout& Layout() const { return layout_; }
    // The block as the form holds it: empty before the show, 256 bytes after it.
    const QByteArray& Block() const { return block_; }
    // True once the printer's block was read and checked.
    bool BlockRead() const { return blockRead_; }

    // The shared handlers.
    void FormShow();
    void SplitSetting();
    void ReplacePrintSetting();
    void btnSetClick();
    void btnCloseClick();

protected:
    ParameterForm(FormContext& ctx, LibraryKind library, const ParameterLayout& layout);

    void showEvent(QShowEvent* event) override;

    // Sets the captions: the shared keys here, a form's own keys in its override, which
    // calls this first.
    virtual void InitLanguage();
    // Steps a form runs after its captions and lists and before the read; returning
    // false ends the show handler there, leaving the block unread.
    virtual bool BeforeRead() { return true; }

    // Sets the caption of the control with that object name (label, button, check box,
    // group box).
    void SetCaption(const QString& control, const QString& text);
    // A line edit named `name` that filters keys and applies `rule` when it is left.
    QLineEdit* NewNumericBox(const QString& name, const NumericRule& rule = {});

    QString Global(const char* key) const;

    FormContext& ctx_;
    QPushButton* btnSet;
    QPushButton* btnClose;

private:
    void centreOnScreen();

    LibraryKind library_;
    const ParameterLayout& layout_;
    WidgetControls controls_;
    QByteArray block_;
    bool blockRead_ = false;
    QString readFailure_;
    bool shown_ = false;
};

} // namespace ppu
