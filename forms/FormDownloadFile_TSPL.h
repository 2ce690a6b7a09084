#pragma once

#include "FormContext.h"
#include "TransferRunner.h"
#include "TsplFiles.h"

#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace ppu {

// Sends prepared TSPL files (each holding the rest of its download command) to the
// memory chosen in the template manager, in 1024-byte pieces with the window alive
// between them. It borrows the manager's open port and leaves it open.
class T_frmDownloadFile_TSPL : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 400;
    static constexpr int ClientHeight = 284;

    explicit T_frmDownloadFile_TSPL(FormContext& ctx, QWidget* parent = nullptr);
    ~T_frmDownloadFile_TSPL() override;

    // Set by the template manager before showing: DRAM rather than flash.
    bool DownloadToDram = false;

    void FormShow();
    void InitLanguage();
    void btnAddClick();
    void btnDelClick();
    void btnDownloadClick();
    void btnCloseClick();

    // Paces the pieces; tests may tick it by hand.
    TransferRunner& Runner() { return runner_; }
    bool Sending() const { return runner_.Running(); }

    // Every way of closing ends here: a download under way is stopped, the port closed
    // and the download reported as cut short.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setSending(bool sending);
    void ended(TransferRunner::End end);

    FormContext& ctx_;
    TransferRunner runner_;
    std::unique_ptr<TsplFileSender> transfer_;
    QString StartCaption;
    QString StopCaption;

    QLabel* lblImagesList = nullptr;
    QListWidget* lstTempletsList = nullptr;
    QProgressBar* proDownload = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
