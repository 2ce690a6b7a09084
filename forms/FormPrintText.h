#pragma once

#include "FormContext.h"
#include "TestTexts.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ppu {

// Tells the user why a test text was not printed; nothing when it was. An open failure
// names its code as openCode says.
void ReportTestText(const FormContext& ctx, const TestTextResult& result, CodeInMessage openCode);

// Prints a typed text in the smallest job of the selected printer's own language (ESC,
// CPCL or ZPL), so that the technician sees the printer receive and render characters.
class T_frmPrintText : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 442;
    static constexpr int ClientHeight = 230;

    explicit T_frmPrintText(FormContext& ctx, QWidget* parent = nullptr);

    void FormShow();
    void InitLanguage();
    void btnPrintClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    FormContext& ctx_;
    QLabel* lblContent = nullptr;
    QPlainTextEdit* txtPrintText = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
