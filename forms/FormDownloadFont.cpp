#include "FormDownloadFont.h"

#include "DownloadCommon.h"
#include "QtServices.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace ppu {

T_frmDownloadFont::T_frmDownloadFont(FormContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), download_(ctx.printer)
{
    setObjectName(QStringLiteral("frmDownloadFont"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);

    runner_.Timer().setObjectName(QStringLiteral("timSend"));
    download_.PacketWritten = [this](int packetsSent, int waitMs) { packetWritten(packetsSent, waitMs); };
    // The wait for the printer is over once a packet step has ended.
    connect(&runner_, &TransferRunner::progress, lblWaitInfo, &QLabel::clear);
    connect(&runner_, &TransferRunner::ended, this, [this](TransferRunner::End end) { ended(end); });
}

T_frmDownloadFont::~T_frmDownloadFont() = default;

void T_frmDownloadFont::buildControls()
{
    setWindowTitle(QStringLiteral("字库下载"));
    lblSelectFile = Named(new QLabel(QStringLiteral("选择字库文件："), this), "lblSelectFile");
    lblSelectFile->setGeometry(16, 14, 416, 20);
    txtFileName = Named(new QLineEdit(this), "txtFileName");
    txtFileName->setGeometry(16, 38, 368, 26);
    // A narrow button beside the field: a tool button has no minimum push-button width.
    Button2 = Named(new QToolButton(this), "Button2");
    Button2->setText(QStringLiteral("..."));
    Button2->setGeometry(392, 37, 40, 28);
    chkPrintAfterDL = Named(new QCheckBox(QStringLiteral("下载完成后打印测试文本"), this), "chkPrintAfterDL");
    chkPrintAfterDL->setGeometry(16, 72, 416, 22);
    proDLFont = Named(new QProgressBar(this), "proDLFont");
    proDLFont->setGeometry(16, 102, 416, 20);
    proDLFont->setRange(0, 1);
    proDLFont->setValue(0);
    proDLFont->setTextVisible(false);
    lblProgressInfo = Named(new QLabel(this), "lblProgressInfo");
    lblProgressInfo->setGeometry(16, 128, 416, 20);
    // Says what the printer is doing while the window waits for it.
    lblWaitInfo = Named(new QLabel(this), "lblWaitInfo");
    lblWaitInfo->setGeometry(16, 150, 416, 20);
    btnDownload = Named(new QPushButton(QStringLiteral("下载"), this), "btnDownload");
    btnDownload->setGeometry(216, 184, 104, 30);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    btnClose->setGeometry(328, 184, 104, 30);
    btnDownload->setDefault(true);

    MarkStopControl(btnDownload); // a Stop button while the font goes out
    MarkStopControl(btnClose);

    connect(Button2, &QToolButton::clicked, this, [this] { Button2Click(); });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void T_frmDownloadFont::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void T_frmDownloadFont::FormShow()
{
    InitLanguage();
    PrepareDownloadWindow(this, ctx_, true);
}

void T_frmDownloadFont::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormDownloadFont_Caption")));
    lblSelectFile->setText(t.TextOf(QStringLiteral("FormDownloadFont_lblSelectFile")));
    chkPrintAfterDL->setText(t.TextOf(QStringLiteral("FormDownloadFont_chkPrintAfterDL")));
    StartCaption = t.TextOf(QStringLiteral("FormDownloadFont_btnDownload"));
    StopCaption = t.TextOf(QStringLiteral("FormDownloadFont_btnDownload1"));
    ProgressTemplate = t.TextOf(QStringLiteral("FormDownloadFont_lblProgressInfo"));
    ErrIOText = t.TextOf(QStringLiteral("FormDownloadFont_ErrIO"));
    FlashWaitText = t.TextOf(QStringLiteral("FormDownloadFont_FlashWait"));
    btnDownload->setText(buttonStops_ ? StopCaption : StartCaption);
    btnClose->setText(ctx_.Global("_Close"));
}

void T_frmDownloadFont::Button2Click()
{
    const QString path = ctx_.files.OpenFile(lblSelectFile->text(), QString());
    if (!path.isEmpty())
        txtFileName->setText(path);
}

void T_frmDownloadFont::btnDownloadClick()
{
    // The button stops while a transfer runs or after a packet failed.
    if (buttonStops_)
        stop();
    else
        start();
}

void T_frmDownloadFont::btnCloseClick()
{
    reject();
}

void T_frmDownloadFont::start()
{
    const QString path = txtFileName->text();
    const FontDownload::StartResult result = download_.Start(path);
    if (!result.created.Ok())
        ctx_.ShowOutcome(result.created);
    switch (result.fault) {
    case FontFault::None:
        break;
    case FontFault::FileMissing:
        ShowFileMissing(ctx_, path);
        return;
    case FontFault::FileEmpty:
        ShowFileEmpty(ctx_, path);
        return;
    case FontFault::Printer:
        if (result.outcome.step == ExchangeStep::OpenPort) {
            ctx_.ShowOutcome(result.outcome, CodeInMessage::Left);
            return;
        }
        break;
    case FontFault::Stopped: // stopped while the printer answered the request; the port is closed
        ShowTransferCutShort(ctx_);
        return;
    case FontFault::FileUnreadable:
        break;
    }
    if (result.fault != FontFault::None) {
        // An unreadable file, or the printer did not take the request.
        showFault(result.fault, result.outcome);
        return;
    }
    showStopping(true);
    proDLFont->setRange(0, std::max(1, download_.PacketTotal()));
    proDLFont->setValue(0);
    runner_.Start([this] { return download_.SendPacket(); }, FontProtocol::TickMs, &ctx_.pause);
}

void T_frmDownloadFont::packetWritten(int packetsSent, int waitMs)
{
    proDLFont->setValue(std::min(packetsSent, proDLFont->maximum()));
    lblProgressInfo->setText(
        FontProtocol::ProgressText(ProgressTemplate, download_.TotalKB(), download_.SentKB(packetsSent)));
    if (waitMs >= FontProtocol::FirstPacketWaitMs)
        lblWaitInfo->setText(FlashWaitText);
}

void T_frmDownloadFont::stop()
{
    if (runner_.Running()) {
        runner_.Cancel(); // ended(Cancelled) closes the port
        return;
    }
    download_.Stop();
    showStopping(false);
}

void T_frmDownloadFont::ended(TransferRunner::End end)
{
    lblWaitInfo->clear();
    switch (end) {
    case TransferRunner::End::Finished:
        download_.Complete(chkPrintAfterDL->isChecked());
        showStopping(false);
        ctx_.ShowInformation(ctx_.Global("_DownloadSuccess"));
        return;
    case TransferRunner::End::Cancelled:
        // Stop, Escape or the window's close: the port is closed first, then the user is
        // told that the printer holds only part of the font.
        download_.Stop();
        showStopping(false);
        ShowTransferCutShort(ctx_);
        return;
    case TransferRunner::End::Failed:
        // The button keeps stopping: the port stays open until the user stops or closes.
        showFault(download_.LastFault(), download_.LastOutcome());
        return;
    }
}

void T_frmDownloadFont::showStopping(bool stops)
{
    buttonStops_ = stops;
    btnDownload->setText(stops ? StopCaption : StartCaption);
}

void T_frmDownloadFont::showFault(FontFault fault, const ExchangeOutcome& outcome)
{
    if (fault == FontFault::FileUnreadable) {
        ShowFileUnreadable(ctx_, download_.Path(), download_.FileError());
        return;
    }
    if (outcome.step == ExchangeStep::BadChecksum) {
        ctx_.ShowOutcome(outcome);
        return;
    }
    // A port failure says what went wrong (the library's words); an answer that was
    // wrong needs no more.
    ctx_.ShowError(ErrIOText, outcome.description);
}

void T_frmDownloadFont::done(int result)
{
    if (runner_.Running())
        runner_.Cancel(); // a packet in flight completes first; ended() then reports
    else
        download_.Stop();
    QDialog::done(result);
}

} // namespace ppu
