/*
 * Lets the user collect files in a list and sends them to the printer's DRAM or flash as one
 * transfer. The download button turns the rows into entries, opens a sender over them and gives
 * the runner a step that calls it; the runner's progress signal moves the bar, and its ended
 * signal restores the controls and reports the result. The same button cancels while the runner is
 * busy, and closing the window does so too. InitLanguage() must come before a transfer, since it
 * loads the two captions the button swaps between.
 */
#include "FormDownloadFile_TSPL.h"

#include "DownloadCommon.h"
#include "QtServices.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>

namespace ppu {
namespace {

// The progress bar counts KB, so that files of any size fit its range.
int KiB(qint64 bytes)
{
    // Rounds up, so a started KB counts: 0 bytes give 0, 1 and 1024 bytes give 1, and 1025 give 2.
    return static_cast<int>((bytes + 1023) / 1024);
}

} // namespace

T_frmDownloadFile_TSPL::T_frmDownloadFile_TSPL(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmDownloadFile_TSPL"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);
    connect(&runner_, &TransferRunner::progress, this,
            [this](qint64 done, qint64) { proDownload->setValue(KiB(done)); });
    connect(&runner_, &TransferRunner::ended, this, [this](TransferRunner::End end) { ended(end); });
}

T_frmDownloadFile_TSPL::~T_frmDownloadFile_TSPL() = default;

void T_frmDownloadFile_TSPL::buildControls()
{
    setWindowTitle(QStringLiteral("文件下载"));
    lblImagesList = Named(new QLabel(QStringLiteral("文件列表："), this), "lblImagesList");
    lblImagesList->setGeometry(12, 8, 376, 20);
    lstTempletsList = Named(new QListWidget(this), "lstTempletsList");
    lstTempletsList->setGeometry(12, 30, 376, 170);
    proDownload = Named(new QProgressBar(this), "proDownload");
    proDownload->setGeometry(12, 210, 376, 18);
    proDownload->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a busy animation, so the idle bar gets 0 to 1.
    proDownload->setRange(0, 1);
    proDownload->setValue(0);
    btnAdd = Named(new QPushButton(QStringLiteral("添加"), this), "btnAdd");
    btnDel = Named(new QPushButton(QStringLiteral("删除"), this), "btnDel");
    btnDownload = Named(new QPushButton(QStringLiteral("下载"), this), "btnDownload");
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    // Steps of 96 put the buttons at 12, 108, 204 and 300; the last one ends at 388, flush with
    // the list's right edge (12 + 376).
    int left = 12;
    for (QPushButton* b : {btnAdd, btnDel, btnDownload, btnClose}) {
        b->setGeometry(left, 240, 88, 30);
        left += 96;
    }
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    MarkStopControl(btnDownload); // a Stop button while the files go out
    MarkStopControl(btnClose);
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void T_frmDownloadFile_TSPL::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored,
    // and need no new set-up.
    if (!event->spontaneous())
        FormShow();
}

void T_frmDownloadFile_TSPL::FormShow()
{
    InitLanguage();
    PrepareDownloadWindow(this, ctx_, true);
}

void T_frmDownloadFile_TSPL::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormDownloadFile_TSPL_Cpation")));
    lblImagesList->setText(t.TextOf(QStringLiteral("FormDownloadFile_TSPL_lblImagesList")));
    btnAdd->setText(t.TextOf(QStringLiteral("FormDownloadFile_TSPL_btnAdd")));
    btnDel->setText(t.TextOf(QStringLiteral("FormDownloadFile_TSPL_btnDel")));
    StartCaption = t.TextOf(QStringLiteral("FormDownloadFile_TSPL_btnDownload"));
    StopCaption = t.TextOf(QStringLiteral("FormDownloadFile_TSPL_btnDownload1"));
    btnDownload->setText(runner_.Running() ? StopCaption : StartCaption);
    btnClose->setText(ctx_.Global("_Close"));
}

void T_frmDownloadFile_TSPL::btnAddClick()
{
    const QString path = ctx_.files.OpenFile(lblImagesList->text(), QString());
    if (path.isEmpty())
        return;
    lstTempletsList->addItem(path);
    // Selecting the new row makes the delete button act on the file just added.
    lstTempletsList->setCurrentRow(lstTempletsList->count() - 1);
}

void T_frmDownloadFile_TSPL::btnDelClick()
{
    // The row is -1 when there is no current item. takeItem() hands the item over to its caller,
    // so it has to be deleted here.
    const int row = lstTempletsList->currentRow();
    if (row >= 0)
        delete lstTempletsList->takeItem(row);
}

void T_frmDownloadFile_TSPL::btnCloseClick()
{
    reject();
}

void T_frmDownloadFile_TSPL::setSending(bool sending)
{
    // One download at a time: the list waits until this one has ended, and the start
    // button stops it meanwhile.
    btnAdd->setEnabled(!sending);
    btnDel->setEnabled(!sending);
    btnDownload->setText(sending ? StopCaption : StartCaption);
}

void T_frmDownloadFile_TSPL::btnDownloadClick()
{
    if (runner_.Running()) {
        runner_.Cancel(); // ended(Cancelled) closes the port and says so
        return;
    }
    // A file that does not name itself would be taken by the printer as commands and
    // stored nowhere: it goes under its own name, or nothing is sent. Every question
    // comes before the first byte.
    QList<TsplFileSender::Entry> entries;
    for (int i = 0; i < lstTempletsList->count(); ++i) {
        // The row's text is the path itself, so a path listed twice makes two entries. storeAs
        // stays empty unless the file turns out to be plain.
        TsplFileSender::Entry entry{lstTempletsList->item(i)->text(), {}};
        if (TsplPreparedFiles::FormOfFile(entry.path) == TsplPreparedFiles::FileForm::Plain) {
            entry.storeAs = TsplPreparedFiles::StoredName(entry.path);
            // Both values go into one arg() call: with two chained calls, a "%2" inside the path
            // would be replaced by the stored name.
            const QString question = ctx_.texts.TextOf(QStringLiteral("FormDownloadFile_TSPL_AskStoreAs"))
                                         .arg(entry.path, entry.storeAs);
            if (!ctx_.messages.Confirm(ctx_.Global("_MSG_Title_Warn"), question))
                return;
        }
        entries << entry;
    }
    // The old sender can be replaced here because the runner is idle, so no step is still using
    // it.
    transfer_ = std::make_unique<TsplFileSender>(
        ctx_.printer, DownloadToDram ? TsplMemory::Dram : TsplMemory::Flash, entries);
    if (!transfer_->Open()) {
        if (transfer_->LastFault() == TsplFileSender::Fault::Printer)
            ctx_.ShowOutcome(transfer_->Outcome(), CodeInMessage::Left);
        else
            ShowFileUnreadable(ctx_, transfer_->FailedPath(), transfer_->FileError());
        return;
    }
    setSending(true);
    // A total of 2500 bytes gives a maximum of 3; the floor of 1 keeps a total of 0 from bringing
    // up the busy animation.
    proDownload->setRange(0, std::max(1, KiB(transfer_->TotalBytes())));
    proDownload->setValue(0);
    runner_.Start([this] { return transfer_->SendFor(TsplFileSender::TurnMs, TsplFileSender::TurnPieces); },
                  0, &ctx_.pause);
}

void T_frmDownloadFile_TSPL::ended(TransferRunner::End end)
{
    // Comes before the result is reported, so the window behind a message box is already back in
    // its start state.
    setSending(false);
    switch (end) {
    case TransferRunner::End::Finished:
        // Fills the bar even if the total was 0 bytes and progress never left 0 of 1.
        proDownload->setValue(proDownload->maximum());
        ctx_.ShowInformation(ctx_.Global("_DownloadSuccess"));
        return;
    case TransferRunner::End::Failed:
        if (transfer_->LastFault() == TsplFileSender::Fault::FileUnreadable)
            ShowFileUnreadable(ctx_, transfer_->FailedPath(), transfer_->FileError());
        else
            ctx_.ShowOutcome(transfer_->Outcome());
        return;
    case TransferRunner::End::Cancelled:
        // The printer holds a file cut off in the middle of its command: closing the
        // port ends that command before the manager talks to the printer again.
        ctx_.printer.ClosePort(LibraryKind::Tspl);
        ShowTransferCutShort(ctx_);
        return;
    }
}

void T_frmDownloadFile_TSPL::done(int result)
{
    // Cancelling comes before QDialog::done(), which hides the window and ends a modal exec().
    runner_.Cancel();
    QDialog::done(result);
}

} // namespace ppu
