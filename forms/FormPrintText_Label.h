#pragma once

#include "FormContext.h"
#include "TestTexts.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ppu {

class NumericBox;

// Prints a typed text on a TSPL label of a chosen size, one text line per typed line.
class T_frmPrintTextLabel : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 442;
    static constexpr int ClientHeight = 238;

    explicit T_frmPrintTextLabel(FormContext& ctx, QWidget* parent = nullptr);

    // The printer's paper width in millimetres, the widest label it takes; set by the
    // main window before the dialog is shown.
    QString PaperWidth = QStringLiteral("48");

    void FormShow();
    void InitLanguage();
    void btnPrintClick();
    void btnCloseClick();
    // Leaving a size field: a width above PaperWidth becomes PaperWidth, a height above
    // 210 becomes 210, then either below 10 becomes 10.
    void CheckValue(QLineEdit* field);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void arrangeSizeFields();

    FormContext& ctx_;
    NumericBox* widthBox_ = nullptr;
    NumericBox* heightBox_ = nullptr;

    QLabel* lblContent = nullptr;
    QPlainTextEdit* txtPrintText = nullptr;
    QLabel* lblPrintableWidth = nullptr;
    QLineEdit* txtPrintableWidth = nullptr;
    QLabel* lblMultiple1 = nullptr;
    QLabel* lblPrintableHeight = nullptr;
    QLineEdit* txtPrintableHeigh = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
