#pragma once

#include "FormContext.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace ppu {

// Sets the selected printer's character code page with one command: ESC t with the
// page's number, or a CPCL job naming the page for the printers of the CPCL list. The
// port stays open while the dialog is shown, for any number of settings.
class T_frmSetCodepage : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 340;
    static constexpr int ClientHeight = 132;

    explicit T_frmSetCodepage(FormContext& ctx, QWidget* parent = nullptr);

    void FormShow();
    void InitLanguage();
    void btnSetClick();
    void btnCloseClick();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void arrangeCaptions();

    FormContext& ctx_;
    bool closed_ = true; // until shown

    QLabel* lblCodepage = nullptr;
    QComboBox* cmbCodepage = nullptr;
    QLabel* lblTextEncoding = nullptr;
    QPushButton* btnSet = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
