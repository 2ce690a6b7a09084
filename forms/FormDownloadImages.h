#pragma once

#include "FormContext.h"
#include "ImageDownload.h"
#include "TransferRunner.h"

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace ppu {

// Stores a list of pictures as NV images in an ESC printer, shows the printer's pace
// while it stores them, and can print the one stored image with an alignment.
class T_frmDownloadImages : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 520;
    // Outer heights: the progress row shows only while a download runs.
    static constexpr int CompactHeight = 253;
    static constexpr int DownloadHeight = 283;
    static constexpr int DefineDelayMs = 10;

    explicit T_frmDownloadImages(FormContext& ctx, QWidget* parent = nullptr);
    ~T_frmDownloadImages() override;

    void FormShow();
    void InitLanguage();
    void btnAddClick();
    void btnDelClick();
    void lstImagesListClick();
    void btnDownloadClick();
    void btnCloseClick();
    // The define step, 10 ms after the start (timSend).
    void timSendTimer();
    // The end of the paced progress: print when asked for, close the port, report.
    void DLFinish();

    // Paces the progress display (its timer is timProgress); tests may tick it by hand.
    TransferRunner& Progress() { return progress_; }
    QTimer& SendTimer() { return timSend_; }
    const ImageProgressPacer& Pacer() const { return pacer_; }

    QString StartCaption;
    QString StopCaption;
    QString ImagesInfoTemplate;
    QString PrintInfoTemplate;

    // Every way of closing ends here: a download under way is stopped and reported as
    // cut short, and the port is closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void start();
    void stop();
    void showStopping(bool stops);
    void updatePrintAfterDownload();
    void arrangePrintRow();
    TransferStep progressTick();
    void ended(TransferRunner::End end);
    bool downloading() const { return timSend_.isActive() || progress_.Running(); }

    FormContext& ctx_;
    ImageProgressPacer pacer_;
    QTimer timSend_;
    TransferRunner progress_;
    bool buttonStops_ = false;

    QLabel* lblImagesList = nullptr;
    QListWidget* lstImagesList = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QLabel* imgImage = nullptr;
    QCheckBox* chkPrintAfterDL = nullptr;
    QComboBox* cmbAlign = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnClose = nullptr;
    QProgressBar* proImages = nullptr;
    QLabel* lblImagesInfo = nullptr;
};

} // namespace ppu
