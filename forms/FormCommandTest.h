#pragma once

#include "ConsoleCommands.h"
#include "FormContext.h"
#include "ReceiveArea.h"
#include "TransferRunner.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ppu {

// The command console: five pages of commands, each plain text or hexadecimal byte
// values, sent to the printer once or repeatedly, with the answers shown in
// hexadecimal. It talks through the ESC library whatever the printer's language.
class T_frmCommandTest : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 819;
    static constexpr int ClientHeight = 517;
    static constexpr int PageCount = 5;
    static constexpr int HintTipMs = 3000;

    explicit T_frmCommandTest(FormContext& ctx, QWidget* parent = nullptr);
    ~T_frmCommandTest() override;

    // The console's traffic and its state (PortOpen, LoopCount, SendBuffer, ReadLength).
    CommandConsole Console;
    QString PageText; // the current page's text, line breaks as CR LF
    QString TimesSuffix;
    QString SendCaption;
    QString LoopStopCaption;

    void InitLanguage();
    void FormShow();
    void FormClose();
    void btnLoadFileClick();
    void CommandChange();
    void tabCommandPagesChange();
    void btnSendClick();
    void timSendTimer();
    void timHintTipTimer();
    void btnReadDataClick();
    void btnClearCurTabClick();
    void btnClearAllTabClick();
    void btnCloseClick();

    // The repeated send's pacing (its timer is timSend) and the tip's timer.
    TransferRunner& SendRunner() { return *timSend; }
    QTimer& HintTipTimer() { return *timHintTip; }
    // The receive box's bookkeeping: what it shows, whether older answers were dropped.
    const ReceiveArea& Received() const { return *receive_; }
    bool Repeating() const;

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    void buildControls();
    void arrangeCaptions();
    QPlainTextEdit* currentPage() const;
    // The bytes of the current page as the mode reads them; false after telling why not.
    bool buildSendBuffer();
    void showAnswer(const QByteArray& answer);
    void stopRepeating();

    FormContext& ctx_;
    bool closed_ = true; // until shown

    QLineEdit* txtLoadFileName = nullptr;
    QPushButton* btnLoadFile = nullptr;
    QTabWidget* tabCommandPages = nullptr;
    QPlainTextEdit* pages_[PageCount] = {};
    QLabel* lblReadData = nullptr;
    QPlainTextEdit* txtReadData = nullptr;
    QLabel* lblReadDropped = nullptr;
    std::unique_ptr<ReceiveArea> receive_;
    QPushButton* btnReadData = nullptr;
    QGroupBox* gpbDataType = nullptr;
    QRadioButton* rdoChar = nullptr;
    QRadioButton* rdoHex = nullptr;
    QCheckBox* chkRecycle = nullptr;
    QLabel* lblRecycleTimes = nullptr;
    QLabel* lblRecycleTerTime = nullptr;
    QLineEdit* txtSleepTime = nullptr;
    QLabel* Label4 = nullptr;
    QCheckBox* chkSendAndRead = nullptr;
    QLabel* lblReadDataLen = nullptr;
    QLineEdit* txtReadLen = nullptr;
    QLabel* lblSendTip = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnClearCurTab = nullptr;
    QPushButton* btnClearAllTab = nullptr;
    QPushButton* btnClose = nullptr;
    QTimer* timHintTip = nullptr;
    TransferRunner* timSend = nullptr;
};

} // namespace ppu
