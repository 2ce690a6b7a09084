#pragma once

#include "FontDownload.h"
#include "FormContext.h"
#include "TransferRunner.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ppu {

// Sends a font file to an ESC printer in acknowledged packets, with progress; the same
// button starts and stops. The printer writes the font to flash after the first packet
// and keeps the window waiting for about 14 seconds: the window says so and keeps
// repainting meanwhile; Stop, Close and Escape end that wait at once.
class T_frmDownloadFont : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 448;
    static constexpr int ClientHeight = 226;

    explicit T_frmDownloadFont(FormContext& ctx, QWidget* parent = nullptr);
    ~T_frmDownloadFont() override;

    void FormShow();
    void InitLanguage();
    void Button2Click();
    void btnDownloadClick();
    void btnCloseClick();

    // Paces the packets (its timer is timSend); tests may tick it by hand.
    TransferRunner& Runner() { return runner_; }
    const FontDownload& Transfer() const { return download_; }
    bool Sending() const { return runner_.Running(); }

    QString StartCaption;
    QString StopCaption;
    QString ProgressTemplate;
    QString ErrIOText;
    QString FlashWaitText;

    // Every way of closing (Close, the title-bar button, Escape) ends here: a transfer
    // under way is stopped and reported as cut short, and the port is closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void start();
    void stop();
    void packetWritten(int packetsSent, int waitMs);
    void ended(TransferRunner::End end);
    void showFault(FontFault fault, const ExchangeOutcome& outcome);
    void showStopping(bool stops);

    FormContext& ctx_;
    FontDownload download_;
    TransferRunner runner_;
    bool buttonStops_ = false; // sending, or stalled after a failed packet

    QLabel* lblSelectFile = nullptr;
    QLineEdit* txtFileName = nullptr;
    QToolButton* Button2 = nullptr;
    QCheckBox* chkPrintAfterDL = nullptr;
    QProgressBar* proDLFont = nullptr;
    QLabel* lblProgressInfo = nullptr;
    QLabel* lblWaitInfo = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
