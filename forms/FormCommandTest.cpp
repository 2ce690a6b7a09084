/*
 * A modal console that sends the command page in front to the printer, as text or as hexadecimal
 * bytes, and shows what comes back. Each send copies the page into PageText, turns that into
 * Console.SendBuffer and leaves the port to Console, which opens it on demand. A send goes out
 * once, with an answer read if asked for, or repeats through timSend until it is cancelled.
 * Showing the window resets the state that FormClose later tears down, and closing by any route
 * passes through FormClose.
 */
#include "FormCommandTest.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "ConversionError.h"
#include "DialogSupport.h"
#include "QtServices.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>

namespace ppu {
namespace {

constexpr int Margin = 8;
constexpr int Gap = 6;
constexpr int RightX = 580; // the settings column
// The width left between the settings column's left edge and the right margin, so a wider client
// area widens this column.
constexpr int RightWidth = T_frmCommandTest::ClientWidth - Margin - RightX;
constexpr int NumberWidth = 70;
constexpr int FieldHeight = 24;
constexpr int HexBytesPerLine = 16; // as files and answers are shown

// Builds both the command pages and the receive area, so hexadecimal looks the same in each.
QPlainTextEdit* commandEdit(QWidget* parent, const char* name)
{
    auto* edit = Named(new QPlainTextEdit(parent), name);
    // Hexadecimal columns line up in a fixed-width font.
    edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

} // namespace

T_frmCommandTest::T_frmCommandTest(FormContext& ctx, QWidget* parent)
    : QDialog(parent), Console(ctx.printer), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmCommandTest"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);
    // Needs the controls of buildControls. FormShow runs it again, since translated captions have
    // other widths.
    arrangeCaptions();
}

// Covers a window destroyed without passing through done(); after a normal close the call does
// nothing.
T_frmCommandTest::~T_frmCommandTest()
{
    FormClose();
}

// Creates the controls with built-in captions, which InitLanguage replaces when the window is
// shown. Signals are connected last, so that adding the first tab or checking rdoHex here does not
// already run a handler.
void T_frmCommandTest::buildControls()
{
    setWindowTitle(QStringLiteral("打印机测试"));

    txtLoadFileName = Named(new QLineEdit(this), "txtLoadFileName");
    txtLoadFileName->setReadOnly(true);
    txtLoadFileName->setGeometry(Margin, 10, 440, 26);
    btnLoadFile = Named(new QPushButton(QStringLiteral("载入文件"), this), "btnLoadFile");
    btnLoadFile->setGeometry(456, 8, 112, 30);

    tabCommandPages = Named(new QTabWidget(this), "tabCommandPages");
    tabCommandPages->setGeometry(Margin, 44, 560, 262);
    // Object names of the pages; the list has to hold PageCount entries, while the tabs themselves
    // are numbered from 1.
    static const char* const pageNames[PageCount] = {"RE1", "RE2", "RE3", "RE4", "RE5"};
    for (int i = 0; i < PageCount; ++i) {
        pages_[i] = commandEdit(tabCommandPages, pageNames[i]);
        tabCommandPages->addTab(pages_[i], QString::number(i + 1));
    }

    lblReadData = Named(new QLabel(QStringLiteral("数据接收区："), this), "lblReadData");
    lblReadData->move(Margin, 318);
    btnReadData = Named(new QPushButton(QStringLiteral("读取"), this), "btnReadData");
    btnReadData->setGeometry(456, 312, 112, 30);
    txtReadData = commandEdit(this, "txtReadData");
    txtReadData->setReadOnly(true);
    txtReadData->setGeometry(Margin, 348, 560, ClientHeight - Margin - 348);
    lblReadDropped =
        Named(new QLabel(QStringLiteral("（较早的数据已丢弃，只显示最新的 1 MiB）"), this), "lblReadDropped");
    // Works on the two controls made just above, so it has to be created after them.
    receive_ = std::make_unique<ReceiveArea>(txtReadData, lblReadDropped);

    gpbDataType = Named(new QGroupBox(QStringLiteral("数据类别"), this), "gpbDataType");
    gpbDataType->setGeometry(RightX, 40, RightWidth, 58);
    rdoChar = Named(new QRadioButton(QStringLiteral("文本"), gpbDataType), "rdoChar");
    rdoChar->setGeometry(12, 24, 100, 24);
    rdoHex = Named(new QRadioButton(QStringLiteral("十六进制"), gpbDataType), "rdoHex");
    rdoHex->setGeometry(116, 24, RightWidth - 116 - 8, 24);
    rdoHex->setChecked(true);

    chkRecycle = Named(new QCheckBox(QStringLiteral("循环发送"), this), "chkRecycle");
    chkRecycle->setGeometry(RightX, 108, 130, 24);
    lblRecycleTimes = Named(new QLabel(QStringLiteral("0次"), this), "lblRecycleTimes");
    lblRecycleTimes->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblRecycleTimes->setGeometry(RightX + 130, 108, RightWidth - 130, 24);

    lblRecycleTerTime = Named(new QLabel(QStringLiteral("循环间隔："), this), "lblRecycleTerTime");
    lblRecycleTerTime->move(RightX, 142);
    // This field and txtReadLen are free text; what is typed is checked only when it is used, by
    // DecimalOrThrow.
    txtSleepTime = Named(new QLineEdit(QStringLiteral("1000"), this), "txtSleepTime");
    txtSleepTime->setGeometry(RightX + 100, 140, NumberWidth, FieldHeight);
    Label4 = Named(new QLabel(QStringLiteral("ms"), this), "Label4");

    chkSendAndRead = Named(new QCheckBox(QStringLiteral("发送并接收数据"), this), "chkSendAndRead");
    chkSendAndRead->setGeometry(RightX, 176, RightWidth, 24);
    lblReadDataLen = Named(new QLabel(QStringLiteral("接收数据长度："), this), "lblReadDataLen");
    lblReadDataLen->move(RightX, 210);
    txtReadLen = Named(new QLineEdit(QStringLiteral("256"), this), "txtReadLen");
    txtReadLen->setGeometry(RightX + 100, 208, NumberWidth, FieldHeight);

    lblSendTip = Named(new QLabel(QStringLiteral("发送成功！"), this), "lblSendTip");
    lblSendTip->setGeometry(RightX, 240, RightWidth, 20);
    lblSendTip->setVisible(false);
    btnSend = Named(new QPushButton(QStringLiteral("发送"), this), "btnSend");
    MarkStopControl(btnSend); // takes clicks while the window waits for the printer
    btnSend->setGeometry(RightX, 264, RightWidth, 40);
    btnSend->setDefault(true);
    btnClearCurTab = Named(new QPushButton(QStringLiteral("清空当前页"), this), "btnClearCurTab");
    btnClearCurTab->setGeometry(RightX, 316, RightWidth, 32);
    btnClearAllTab = Named(new QPushButton(QStringLiteral("清空所有"), this), "btnClearAllTab");
    btnClearAllTab->setGeometry(RightX, 354, RightWidth, 32);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(RightX + (RightWidth + Gap) / 2, ClientHeight - Margin - 32, (RightWidth - Gap) / 2,
                          32);

    // A repeating timer that its own handler stops, so it acts once for each successful send.
    timHintTip = Named(new QTimer(this), "timHintTip");
    timHintTip->setInterval(HintTipMs);
    timSend = Named(new TransferRunner(this), "timSend");

    connect(btnLoadFile, &QPushButton::clicked, this, [this] { btnLoadFileClick(); });
    connect(tabCommandPages, &QTabWidget::currentChanged, this, [this] { tabCommandPagesChange(); });
    // The two radio buttons exclude each other, so one signal covers a switch either way.
    // Connecting rdoChar as well would convert the page twice.
    connect(rdoHex, &QRadioButton::toggled, this, [this] { CommandChange(); });
    connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
    connect(btnReadData, &QPushButton::clicked, this, [this] { btnReadDataClick(); });
    connect(btnClearCurTab, &QPushButton::clicked, this, [this] { btnClearCurTabClick(); });
    connect(btnClearAllTab, &QPushButton::clicked, this, [this] { btnClearAllTabClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(timHintTip, &QTimer::timeout, this, [this] { timHintTipTimer(); });
}

void T_frmCommandTest::arrangeCaptions()
{
    // The number fields start where the longer of their captions ends.
    lblRecycleTerTime->adjustSize();
    lblReadDataLen->adjustSize();
    // With captions 72 and 90 pixels wide, the fields start at 580 + 90 + 6 = 676 and the unit
    // label at 676 + 70 + 6 = 752.
    const int fieldX = RightX + std::max(lblRecycleTerTime->width(), lblReadDataLen->width()) + Gap;
    for (QLineEdit* field : {txtSleepTime, txtReadLen})
        field->move(fieldX, field->y());
    CentreOnField(lblRecycleTerTime, txtSleepTime);
    CentreOnField(lblReadDataLen, txtReadLen);
    Label4->move(fieldX + NumberWidth + Gap, Label4->y());
    CentreOnField(Label4, txtSleepTime);

    // The count shares its row with the check box.
    chkRecycle->adjustSize();
    chkRecycle->resize(chkRecycle->width(), FieldHeight);
    const int countX = RightX + chkRecycle->width() + Gap;
    // The count takes what the check box leaves of the column, up to the same right edge, where
    // its text is aligned.
    lblRecycleTimes->setGeometry(countX, chkRecycle->y(), RightX + RightWidth - countX, FieldHeight);

    // The read button stays at the right end of the receive area's caption row.
    lblReadData->adjustSize();
    CentreOnField(lblReadData, btnReadData);
    // The notice that older answers were dropped follows the caption.
    const int noticeX = lblReadData->x() + lblReadData->width() + Gap;
    lblReadDropped->move(noticeX, lblReadDropped->y());
    CentreOnField(lblReadDropped, btnReadData);
    // Cut so that a long translation ends a gap before the read button: a notice starting at x 94
    // gets at most 456 - 6 - 94 = 356 pixels.
    lblReadDropped->resize(std::min(lblReadDropped->width(), btnReadData->x() - Gap - noticeX),
                           lblReadDropped->height());
}

void T_frmCommandTest::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reset the console in the middle of its work.
    if (!event->spontaneous())
        FormShow();
}

void T_frmCommandTest::FormShow()
{
    // Arms FormClose again, so the same window can be shown and closed more than once.
    closed_ = false;
    // Has to come before InitLanguage, which writes the count into its label.
    Console.LoopCount = 0;
    Console.PortOpen = false;
    ShowDialog(this, ctx_, [this] { InitLanguage(); });
    arrangeCaptions();
    // A failure is shown but leaves the window open, so pages can still be loaded and edited.
    if (const ExchangeOutcome made = Console.CreatePrinter(); !made.Ok())
        ctx_.ShowOutcome(made);
    currentPage()->setFocus();
}

void T_frmCommandTest::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    // These three texts are kept because handlers need them later: the suffix with every new
    // count, the captions when btnSend changes between sending and stopping.
    TimesSuffix = t.TextOf(QStringLiteral("FormCommandTest_lblRecycleTimes"));
    SendCaption = t.TextOf(QStringLiteral("FormCommandTest_btnSend1"));
    LoopStopCaption = t.TextOf(QStringLiteral("FormCommandTest_btnSend2"));
    setWindowTitle(t.TextOf(QStringLiteral("FormCommandTest_Caption")));
    btnLoadFile->setText(t.TextOf(QStringLiteral("FormCommandTest_btnLoadFilee")));
    lblReadData->setText(t.TextOf(QStringLiteral("FormCommandTest_lblReadData")));
    lblReadDropped->setText(t.TextOf(QStringLiteral("FormCommandTest_lblReadDropped")));
    btnReadData->setText(t.TextOf(QStringLiteral("FormCommandTest_btnReadData")));
    gpbDataType->setTitle(t.TextOf(QStringLiteral("FormCommandTest_gpbDataType")));
    rdoChar->setText(t.TextOf(QStringLiteral("FormCommandTest_rdoChar")));
    rdoHex->setText(t.TextOf(QStringLiteral("FormCommandTest_rdoHex")));
    chkRecycle->setText(t.TextOf(QStringLiteral("FormCommandTest_chkRecycle")));
    lblRecycleTimes->setText(QString::number(Console.LoopCount) + TimesSuffix);
    lblRecycleTerTime->setText(t.TextOf(QStringLiteral("FormCommandTest_lblRecycleTerTime")));
    chkSendAndRead->setText(t.TextOf(QStringLiteral("FormCommandTest_chkSendAndRead")));
    lblReadDataLen->setText(t.TextOf(QStringLiteral("FormCommandTest_lblReadDataLen")));
    lblSendTip->setText(t.TextOf(QStringLiteral("FormCommandTest_lblSendTip")));
    btnSend->setText(Repeating() ? LoopStopCaption : SendCaption);
    btnClearCurTab->setText(t.TextOf(QStringLiteral("FormCommandTest_btnClearCurTab")));
    btnClearAllTab->setText(t.TextOf(QStringLiteral("FormCommandTest_btnClearAllTab")));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
}

QPlainTextEdit* T_frmCommandTest::currentPage() const
{
    // QTabWidget gives -1 when no tab is current; the clamp turns that into the first page, so the
    // index stays within the array.
    return pages_[std::clamp(tabCommandPages->currentIndex(), 0, PageCount - 1)];
}

bool T_frmCommandTest::Repeating() const
{
    return timSend->Running();
}

void T_frmCommandTest::tabCommandPagesChange()
{
    // PageText is a copy with carriage return and line feed between lines. Sending and converting
    // work on this copy, so it has to be refreshed before either.
    PageText = CrLfText(currentPage());
}

// Runs after rdoHex has changed, so its state tells the form the page should have now: checked
// turns text into hexadecimal, unchecked turns hexadecimal back. Only the page in front is
// converted.
void T_frmCommandTest::CommandChange()
{
    tabCommandPagesChange();
    const QString trimmed = TrimText(PageText);
    SetCrLfText(currentPage(),
                rdoHex->isChecked() ? TextToHex(trimmed, HexBytesPerLine) : HexToText(trimmed));
}

// Encodes PageText the way the radio buttons say. Console.SendBuffer is replaced only on success;
// on false the user has already been told why, and the caller just stops.
bool T_frmCommandTest::buildSendBuffer()
{
    if (rdoChar->isChecked()) {
        const AnsiCodePage::Encoded encoded = AnsiCodePage::EncodeChecked(PageText);
        if (!encoded.Ok()) {
            ctx_.ShowError(CharacterRefusedText(ctx_.texts, encoded.failed));
            return false;
        }
        Console.SendBuffer = encoded.bytes;
        return true;
    }
    const SendBytes bytes = CreateSendByteArray(PageText);
    if (!bytes.Ok()) {
        // Half a command is worse than none: nothing goes out after a bad token.
        ctx_.ShowError(bytes.ErrorText());
        return false;
    }
    Console.SendBuffer = bytes.bytes;
    return true;
}

// The one button both starts and stops. While a repeat runs, a click ends it and sends nothing;
// otherwise the port is opened, the page encoded, and the page sent once or repeatedly.
void T_frmCommandTest::btnSendClick()
{
    if (Repeating()) {
        stopRepeating();
        return;
    }
    if (const ExchangeOutcome opened = Console.OpenOnDemand(); !opened.Ok()) {
        ctx_.ShowOutcome(opened);
        return;
    }
    // A field that holds no number throws inside this step and ends in an error box. The returns
    // below leave only the step, which then counts as done.
    RunReported(ctx_, [this] {
        tabCommandPagesChange();
        // Set before the two ways part, so the repeated and the single send work with the same
        // length.
        Console.ReadLength = DecimalOrThrow(txtReadLen->text());
        if (!buildSendBuffer())
            return;

        if (chkRecycle->isChecked()) {
            const int interval = DecimalOrThrow(txtSleepTime->text());
            // The interval is checked before the caption changes, so a refused one leaves the
            // button as it was.
            if (!CommandConsole::RepeatSends(interval)) {
                ctx_.ShowError(ctx_.texts.TextOf(QStringLiteral("FormCommandTest_ErrRepeatInterval")));
                return;
            }
            btnSend->setText(LoopStopCaption);
            // A send every interval, however long each send and its answer took.
            timSend->Start(
                [this] {
                    timSendTimer();
                    // The step reports Going each time and so never ends the run itself; the run
                    // is cancelled by stopRepeating or FormClose. The count is read after
                    // timSendTimer, so it includes this send.
                    return TransferStep::Going(Console.LoopCount, 0);
                },
                interval, &ctx_.pause, TransferRunner::Pace::Period);
            return;
        }

        if (const ExchangeOutcome sent = Console.Send(); !sent.Ok()) {
            // A page the printer did not take is told, and no answer is waited for.
            ctx_.ShowOutcome(sent, CodeInMessage::Left);
            return;
        }
        // Shown before the answer is read, because the read may take a while and the send has
        // already succeeded.
        lblSendTip->setVisible(true);
        timHintTip->start();
        if (chkSendAndRead->isChecked()) {
            const QByteArray answer = Console.ReadAnswer();
            // btnClose takes clicks during the wait, so the window may be closed by now; without
            // this check an error box about a missing answer would follow the close.
            if (ctx_.pause.Interrupted()) // closed while it waited for the answer
                return;
            if (answer.isEmpty())
                ctx_.ShowError(ctx_.Global("_Err_ReadData"));
            else
                showAnswer(answer);
        }
    });
}

// One round of the repeat. Unlike the single send, a round without an answer raises no error box,
// which would otherwise come up again at every interval.
void T_frmCommandTest::timSendTimer()
{
    const QByteArray answer = Console.RepeatStep(chkSendAndRead->isChecked());
    lblRecycleTimes->setText(QString::number(Console.LoopCount) + TimesSuffix);
    if (!answer.isEmpty())
        showAnswer(answer);
}

void T_frmCommandTest::stopRepeating()
{
    btnSend->setText(SendCaption);
    // Cancelled before the port is closed, so that no further round is started on a closed port.
    timSend->Cancel();
    Console.Close();
}

void T_frmCommandTest::timHintTipTimer()
{
    timHintTip->stop();
    lblSendTip->setVisible(false);
}

// Reads without sending. The length is taken from the field at each click, and an empty answer
// leaves the receive area unchanged.
void T_frmCommandTest::btnReadDataClick()
{
    if (const ExchangeOutcome opened = Console.OpenOnDemand(); !opened.Ok()) {
        ctx_.ShowOutcome(opened);
        return;
    }
    RunReported(ctx_, [this] {
        Console.ReadLength = DecimalOrThrow(txtReadLen->text());
        const QByteArray answer = Console.ReadAndClose();
        if (!answer.isEmpty())
            showAnswer(answer);
    });
}

// The single send, the repeat and the read button all hand their answers over here, so they
// collect in one receive area.
void T_frmCommandTest::showAnswer(const QByteArray& answer)
{
    receive_->Append(answer);
}

void T_frmCommandTest::btnLoadFileClick()
{
    const QString path = ctx_.files.OpenFile(btnLoadFile->text(), QString());
    if (path.isEmpty())
        return;
    txtLoadFileName->setText(path);
    // The page is written with the editor's own line breaks: a file of megabytes is shown
    // without a pass that replaces them.
    const LoadedPage page = LoadPageFile(path, rdoHex->isChecked(), u"\n");
    // On failure the page keeps what it held, although the file's name already stands in the field
    // above it.
    if (!page.Ok()) {
        ctx_.ShowError(ctx_.Global("_Err_ReadFile").arg(path, page.error));
        return;
    }
    // The hexadecimal choice was passed to the loader, so the text already has the form the radio
    // buttons show and needs no conversion here.
    currentPage()->setPlainText(page.text);
}

void T_frmCommandTest::btnClearCurTabClick()
{
    currentPage()->clear();
    // The receive area is shared by all pages, so clearing a single page empties it too.
    receive_->Clear();
}

void T_frmCommandTest::btnClearAllTabClick()
{
    for (QPlainTextEdit* page : pages_)
        page->clear();
    receive_->Clear();
}

void T_frmCommandTest::btnCloseClick()
{
    // QDialog::reject calls done(), so this button, Escape and the title bar all take the same way
    // out.
    reject();
}

void T_frmCommandTest::done(int result)
{
    // The repeat and the port are ended while the dialog is still up, before QDialog::done hides
    // it and ends exec.
    FormClose();
    QDialog::done(result);
}

void T_frmCommandTest::FormClose()
{
    // Closing calls this from done() and the destructor calls it again; the flag makes the second
    // call return at once.
    if (closed_)
        return;
    closed_ = true;
    // The runner goes before the port here too, as in stopRepeating. The caption is put back in
    // case the window closes in the middle of a repeat.
    timSend->Cancel();
    btnSend->setText(SendCaption);
    timHintTip->stop();
    Console.Close();
}

} // namespace ppu
