/*
 * Lets the user build a list of picture files, stores them in an ESC printer with one call and
 * then plays out a paced progress display. start() opens the port and arms a short timer;
 * timSendTimer() hands the paths to DefineNVImages() and starts the progress runner, whose end
 * leads to DLFinish(). buttonStops_ ties these steps together: it is true from start() until
 * DLFinish() or stop(), also after a failed define step, and means that the port is still to be
 * closed. The list widget itself holds the paths, so preview and download read the same text.
 */
#include "FormDownloadImages.h"

#include "DownloadCommon.h"
#include "QtServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

namespace ppu {
namespace {

// What the preview shows before the first picture: a framed landscape.
QPixmap PlaceholderPicture(const QSize& size)
{
    // The drawing is scaled from the width alone: the frame is a third of it, in 4:3 shape, and
    // centred. For a size of 246 x 120, w is 82 and h is 61, so the frame starts at (82, 30).
    QPixmap picture(size);
    picture.fill(QColor(0xF4, 0xF4, 0xF4));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = size.width() / 3;
    const int h = w * 3 / 4;
    const QRect frame(size.width() / 2 - w / 2, size.height() / 2 - h / 2, w, h);
    p.setPen(QPen(QColor(0x9A, 0x9A, 0x9A), 2));
    p.setBrush(Qt::white);
    p.drawRect(frame);
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    p.drawEllipse(QPoint(frame.right() - w / 4, frame.top() + h / 4), w / 10, w / 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xB0, 0xB0, 0xB0));
    // The outline stays a pixel or two inside the frame, so the hills do not paint over its
    // border.
    const QPoint hills[] = {{frame.left() + 2, frame.bottom() - 1},
                            {frame.left() + w / 3, frame.top() + h / 2},
                            {frame.left() + w / 2, frame.top() + h * 2 / 3},
                            {frame.left() + w * 3 / 4, frame.top() + h * 2 / 5},
                            {frame.right() - 1, frame.bottom() - 1}};
    p.drawPolygon(hills, static_cast<int>(std::size(hills)));
    return picture;
}

} // namespace

T_frmDownloadImages::T_frmDownloadImages(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmDownloadImages"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    // Only the width is fixed here, because start() and stop() change the height.
    setFixedWidth(ClientWidth);
    SetOuterHeight(this, CompactHeight);

    timSend_.setObjectName(QStringLiteral("timSend"));
    // One shot for each start(): the define step must not repeat by itself.
    timSend_.setSingleShot(true);
    connect(&timSend_, &QTimer::timeout, this, [this] { timSendTimer(); });
    progress_.Timer().setObjectName(QStringLiteral("timProgress"));
    connect(&progress_, &TransferRunner::ended, this, [this](TransferRunner::End end) { ended(end); });
}

T_frmDownloadImages::~T_frmDownloadImages() = default;

void T_frmDownloadImages::buildControls()
{
    setWindowTitle(QStringLiteral("图片下载"));
    lblImagesList = Named(new QLabel(QStringLiteral("图片列表："), this), "lblImagesList");
    lblImagesList->setGeometry(8, 6, 248, 20);
    lstImagesList = Named(new QListWidget(this), "lstImagesList");
    lstImagesList->setGeometry(8, 28, 248, 122);
    btnAdd = Named(new QPushButton(QStringLiteral("添加"), this), "btnAdd");
    btnAdd->setGeometry(8, 156, 120, 28);
    btnDel = Named(new QPushButton(QStringLiteral("删除"), this), "btnDel");
    btnDel->setGeometry(136, 156, 120, 28);

    imgImage = Named(new QLabel(this), "imgImage");
    imgImage->setGeometry(264, 28, 248, 122);
    imgImage->setFrameShape(QFrame::StyledPanel);
    imgImage->setAlignment(Qt::AlignCenter);
    imgImage->setPixmap(PlaceholderPicture(imgImage->contentsRect().size()));

    chkPrintAfterDL = Named(new QCheckBox(QStringLiteral("下载完成后打印"), this), "chkPrintAfterDL");
    chkPrintAfterDL->setGeometry(264, 158, 150, 24);
    chkPrintAfterDL->setChecked(true);
    cmbAlign = Named(new QComboBox(this), "cmbAlign");
    cmbAlign->setGeometry(420, 157, 92, 26);

    btnDownload = Named(new QPushButton(QStringLiteral("下载"), this), "btnDownload");
    btnDownload->setGeometry(296, 190, 104, 28);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    btnClose->setGeometry(408, 190, 104, 28);

    // Below the compact height: shown while a download runs.
    proImages = Named(new QProgressBar(this), "proImages");
    proImages->setGeometry(8, 226, 324, 20);
    proImages->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a busy animation; 0 to 1 gives a still, empty bar.
    proImages->setRange(0, 1);
    proImages->setValue(0);
    lblImagesInfo = Named(new QLabel(this), "lblImagesInfo");
    // Room for the longest count ("255/255") in every language and font.
    lblImagesInfo->setGeometry(340, 226, 172, 20);

    MarkStopControl(btnDownload); // a Stop button while the images go out
    MarkStopControl(btnClose);

    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDel, &QPushButton::clicked, this, [this] { btnDelClick(); });
    // This signal also comes when the keyboard or setCurrentRow() moves the current row, not just
    // on a click.
    connect(lstImagesList, &QListWidget::currentRowChanged, this, [this] { lstImagesListClick(); });
    connect(btnDownload, &QPushButton::clicked, this, [this] { btnDownloadClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void T_frmDownloadImages::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow() for them would reset the chosen alignment.
    if (!event->spontaneous())
        FormShow();
}

void T_frmDownloadImages::FormShow()
{
    PrepareDownloadWindow(this, ctx_, false);
    // The frame is known once the window is shown; the heights count it.
    SetOuterHeight(this, buttonStops_ ? DownloadHeight : CompactHeight);
    // Emptied first, so that showing the window again does not double the entries. Their order
    // matters: DLFinish() passes the index on, 0 for left, 1 for centre and 2 for right.
    cmbAlign->clear();
    cmbAlign->addItem(ctx_.Global("_AlignLeft"));
    cmbAlign->addItem(ctx_.Global("_Center"));
    cmbAlign->addItem(ctx_.Global("_AlignRight"));
    cmbAlign->setCurrentIndex(0);
    InitLanguage();
}

void T_frmDownloadImages::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormDownloadImages_Cpation")));
    lblImagesList->setText(t.TextOf(QStringLiteral("FormDownloadImages_lblImagesList")));
    btnAdd->setText(t.TextOf(QStringLiteral("FormDownloadImages_btnAdd")));
    btnDel->setText(t.TextOf(QStringLiteral("FormDownloadImages_btnDel")));
    chkPrintAfterDL->setText(t.TextOf(QStringLiteral("FormDownloadImages_chkPrintAfterDL")));
    StartCaption = t.TextOf(QStringLiteral("FormDownloadImages_btnDownload"));
    StopCaption = t.TextOf(QStringLiteral("FormDownloadImages_btnDownload1"));
    ImagesInfoTemplate = t.TextOf(QStringLiteral("FormDownloadImages_lblImagesInfo"));
    PrintInfoTemplate = t.TextOf(QStringLiteral("FormDownloadImages_PrintImageInfo"));
    // The caption follows the current state, so setting the texts anew during a download keeps the
    // Stop caption.
    btnDownload->setText(buttonStops_ ? StopCaption : StartCaption);
    btnClose->setText(ctx_.Global("_Close"));
    // Comes last, because the widths it works out depend on the check box caption set above.
    arrangePrintRow();
}

void T_frmDownloadImages::arrangePrintRow()
{
    // The check box takes what its caption needs; the alignment list the rest of the row.
    constexpr int RowRight = 512;
    constexpr int Gap = 6;
    constexpr int MinimumListWidth = 84;
    // With the check box at x = 264, its width is capped at 512 - 84 - 6 - 264 = 158. A caption
    // that wants 200 gets 158, and the list starts at 428 with its minimum of 84; one that wants
    // 100 leaves the list 142, from 370 to 512.
    const int wanted = chkPrintAfterDL->sizeHint().width();
    const int width = std::min(wanted, RowRight - MinimumListWidth - Gap - chkPrintAfterDL->x());
    chkPrintAfterDL->resize(width, chkPrintAfterDL->height());
    const int listLeft = chkPrintAfterDL->x() + width + Gap;
    cmbAlign->setGeometry(listLeft, cmbAlign->y(), RowRight - listLeft, cmbAlign->height());
}

void T_frmDownloadImages::updatePrintAfterDownload()
{
    // Only a single image is printed after its download.
    const bool single = lstImagesList->count() <= 1;
    // This overrides the user's choice: going down to one picture or none ticks the box again, and
    // a second picture clears and locks it.
    chkPrintAfterDL->setChecked(single);
    chkPrintAfterDL->setEnabled(single);
}

void T_frmDownloadImages::btnAddClick()
{
    const TextStore& t = ctx_.texts;
    // Pictures first; every file as the second choice.
    const QString filter =
        t.TextOf(QStringLiteral("FormDownloadImages_FilterImages")).arg(PicturePatterns()) +
        QStringLiteral(";;") + t.TextOf(QStringLiteral("_Filter_AllFiles"));
    const QString path = ctx_.files.OpenFile(lblImagesList->text(), filter);
    if (path.isEmpty())
        return;
    // A file the library cannot read as a picture would only fail the whole download.
    const QString problem = PictureProblem(path);
    if (!problem.isEmpty()) {
        ctx_.ShowError(t.TextOf(QStringLiteral("_Err_NotAnImage")).arg(path, problem));
        return;
    }
    lstImagesList->addItem(path);
    lstImagesList->setCurrentRow(lstImagesList->count() - 1); // previews it
    // Not called for the first picture, so a tick the user removed beforehand stays removed.
    if (lstImagesList->count() > 1)
        updatePrintAfterDownload();
}

void T_frmDownloadImages::btnDelClick()
{
    const int row = lstImagesList->currentRow();
    if (row >= 0) {
        // The preview keeps what it shows.
        const QSignalBlocker quiet(lstImagesList);
        // takeItem() hands the item over to the caller, which has to delete it.
        delete lstImagesList->takeItem(row);
    }
    // Runs even when no row was selected; the count is then unchanged, but the box is still set
    // anew.
    updatePrintAfterDownload();
}

void T_frmDownloadImages::lstImagesListClick()
{
    const QListWidgetItem* item = lstImagesList->currentItem();
    if (item == nullptr)
        return;
    const QString path = item->text();
    // GIF pictures are downloaded but not previewed (the exact, lower-case ending).
    if (path.endsWith(QStringLiteral(".gif"), Qt::CaseSensitive))
        return;
    QImageReader reader(path);
    // Must be set before read(): it applies the orientation stored in the file, so that photos
    // taken sideways appear upright.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    // The file was readable when it was added but can have changed since. The old preview then
    // stays.
    if (image.isNull()) {
        ShowFileUnreadable(ctx_, path, reader.errorString());
        return;
    }
    QPixmap picture = QPixmap::fromImage(image);
    const QSize room = imgImage->contentsRect().size();
    // Larger pictures are shrunk with their proportions kept; smaller ones are shown at their own
    // size. In a room of 246 x 120, a picture of 800 x 600 becomes 160 x 120.
    if (picture.width() > room.width() || picture.height() > room.height())
        picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    imgImage->setPixmap(picture);
}

void T_frmDownloadImages::btnDownloadClick()
{
    if (buttonStops_)
        stop();
    else
        start();
}

void T_frmDownloadImages::btnCloseClick()
{
    reject();
}

void T_frmDownloadImages::showStopping(bool stops)
{
    // The flag and the caption change together, since the flag decides what the next press of the
    // button and done() will do.
    buttonStops_ = stops;
    btnDownload->setText(stops ? StopCaption : StartCaption);
}

void T_frmDownloadImages::start()
{
    // Storing no images would only empty the printer's image memory.
    if (lstImagesList->count() == 0) {
        ctx_.ShowError(ctx_.texts.TextOf(QStringLiteral("FormDownloadImages_ErrEmptyList")));
        return;
    }
    PrinterLink& link = ctx_.printer;
    // The window's state has not been touched yet, so after a failed open it is still ready for
    // another try.
    if (link.OpenPort(LibraryKind::Esc, link.ActivePrinter.PortString) != 0) {
        ctx_.ShowOutcome(link.LastOutcome(), CodeInMessage::Left);
        return;
    }
    // A new pacer for each run, so that counts from the run before do not carry over.
    pacer_ = ImageProgressPacer(lstImagesList->count());
    showStopping(true);
    SetOuterHeight(this, DownloadHeight);
    proImages->setRange(0, pacer_.ImageTotal);
    proImages->setValue(0);
    // The define call runs on the window's own thread. Going back to the event loop first gives
    // the Stop caption and the progress row a chance to be painted before it.
    timSend_.start(DefineDelayMs);
}

void T_frmDownloadImages::timSendTimer()
{
    // Matters when the step is called by hand while the timer is still pending; without it the
    // step would run a second time.
    timSend_.stop();
    QStringList paths;
    for (int i = 0; i < lstImagesList->count(); ++i)
        paths << lstImagesList->item(i)->text();
    // The paths go out in list order. After a failure neither timer runs, so downloading() is
    // false and a later stop() closes the port without reporting a cut-short transfer on top of
    // this error.
    if (DefineNVImages(ctx_.printer, paths) != 0) {
        // The button stays a stop button; the port stays open until it is pressed.
        ctx_.ShowOutcome(ctx_.printer.LastOutcome(), CodeInMessage::Left);
        return;
    }
    // The pacer learns that the define call is over before the runner can make its first tick.
    pacer_.DefineReturned();
    progress_.Start([this] { return progressTick(); }, ImageProgressPacer::TickMs, &ctx_.pause);
}

// The count comes from the pacer, which was given just the number of images, so it is a paced
// figure and not an answer read from the printer.
TransferStep T_frmDownloadImages::progressTick()
{
    const ImageProgressPacer::Tick tick = pacer_.OnTick();
    if (tick.advanced) {
        // QProgressBar ignores values outside its range, so a count below zero is shown as 0.
        proImages->setValue(std::max(0, pacer_.ImagesDone));
        lblImagesInfo->setText(ImagesInfoText(ImagesInfoTemplate, pacer_.ImagesDone, pacer_.ImageTotal));
    }
    if (tick.finished)
        return TransferStep::Finished(pacer_.ImageTotal);
    return TransferStep::Going(pacer_.ImagesDone, pacer_.ImageTotal);
}

void T_frmDownloadImages::ended(TransferRunner::End end)
{
    // A cancelled pacing was stopped by stop(), which tidies up.
    if (end == TransferRunner::End::Finished)
        DLFinish();
}

void T_frmDownloadImages::DLFinish()
{
    PrinterLink& link = ctx_.printer;
    // Printing needs the port, so it comes before ClosePort(). The tick is read only now, so the
    // user can still change it while the download runs.
    if (chkPrintAfterDL->isChecked())
        PrintStoredImages(link, cmbAlign->currentIndex(), pacer_.ImageTotal, pacer_.ImagesDone,
                          PrintInfoTemplate);
    link.ClosePort(LibraryKind::Esc);
    // Reset before the message is shown: from here on done() finds no transfer to stop.
    showStopping(false);
    ctx_.ShowInformation(ctx_.Global("_DownloadSuccess"));
}

void T_frmDownloadImages::stop()
{
    // Asked first, because the answer comes from the two timers that the next lines stop.
    const bool wasDownloading = downloading();
    timSend_.stop();
    progress_.Cancel();
    PrinterLink& link = ctx_.printer;
    link.ClosePort(LibraryKind::Esc);
    showStopping(false);
    SetOuterHeight(this, CompactHeight);
    // Stop, Escape or the window's close, the port closed first.
    if (wasDownloading)
        ShowTransferCutShort(ctx_);
}

void T_frmDownloadImages::done(int result)
{
    // Tests the button state and not downloading(), so a port left open by a failed define step is
    // closed as well.
    if (buttonStops_)
        stop();
    QDialog::done(result);
}

} // namespace ppu
