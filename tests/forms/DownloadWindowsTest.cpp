// The download windows and the template manager on the offscreen platform, over
// scripted printer libraries.
#include "ByteText.h"
#include "DownloadCommon.h"
#include "DownloadFixture.h"
#include "FontDownload.h"
#include "FormDownloadFile_TSPL.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "FormTempletManage.h"
#include "ParameterExchange.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QTimer>
#include <QtTest/QTest>

namespace ppu::test {
namespace {

using Kind = RecordingMessageBoxService::Kind;

// Builds the 12-byte answer to one packet: its first 8 bytes, the status, a zero, and the 16-bit
// sum of those ten bytes with the low byte first. A sum of 0x0234 is sent as 34 02. Status 0
// accepts the packet, and the failure test uses 2 to reject it. The packet must hold at least 8
// bytes, or the ten to be summed are not there.
QByteArray AckFor(const QByteArray& packet, int status = 0)
{
    QByteArray ack = packet.left(8);
    ack.append(static_cast<char>(status));
    ack.append('\0');
    // Taken before the sum itself is appended, so it covers bytes 0 to 9 and lands in bytes 10 and
    // 11.
    const quint16 sum = ByteSum16(ack, 10);
    ack.append(static_cast<char>(sum & 0xFF));
    ack.append(static_cast<char>(sum >> 8));
    return ack;
}

// The font window over a fake library. Answers are queued in esc before the download starts and
// are used up in order, so a test scripts the whole conversation first: the reply to the start
// request, then one acknowledgement per packet. What the window sent is read afterwards from the
// recorded calls.
class FontWindowTest : public DownloadFixture<FakeLibraries> {
protected:
    void SetUp() override
    {
        printer.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1:9101"));
        window.show();
    }

    // Picks the font through "..." and scripts the printer's good answers.
    void PickFont(const QByteArray& font, bool answer = true)
    {
        // The chooser must have its path before the click, which asks for it at once.
        files.Queue({WriteFile(QStringLiteral("font.bin"), font)});
        Button(&window, "Button2")->click();
        // The caller then scripts the answers itself, as the failure cases do.
        if (!answer)
            return;
        esc.Answer("OK");
        // For 5120 bytes this runs six times. The sixth packet is built from mid(5120, 1024),
        // which is empty, and so acknowledges the packet that ends the font.
        for (int i = 0; i < FontProtocol::PacketTotal(font.size(), 1024); ++i)
            esc.Answer(AckFor(FontProtocol::Packet(i, font.mid(i * 1024, 1024), 1024)));
    }
    // Runs the event loop, which lets the window's timer send the packets, and gives up after 5
    // seconds.
    bool WaitUntilIdle()
    {
        return QTest::qWaitFor([&] { return !window.Sending(); }, 5000);
    }
    QString DownloadCaption() { return Button(&window, "btnDownload")->text(); }

    T_frmDownloadFont window{ctx};
};

TEST_F(FontWindowTest, SendsTheFontWithProgressAndSaysSoWhileThePrinterWritesFlash)
{
    EXPECT_EQ(window.windowTitle(), Text("FormDownloadFont_Caption"));
    EXPECT_EQ(DownloadCaption(), Text("FormDownloadFont_btnDownload"));
    EXPECT_EQ(Button(&window, "btnClose")->text(), Global("_Close"));
    // Exactly five packets of 1024, so the empty last packet is part of what is tested.
    const QByteArray font = Pattern(5120);
    PickFont(font);
    EXPECT_EQ(Child<QLineEdit>(&window, "txtFileName")->text(), ProgramDir() + QStringLiteral("font.bin"));
    Child<QCheckBox>(&window, "chkPrintAfterDL")->setChecked(true);

    QStringList duringFlash;
    // Called from inside the window's wait, so the labels are read in the middle of the transfer.
    // Other waits are passed over by their length.
    pause.during = [&](int ms) {
        if (ms == FontProtocol::FirstPacketWaitMs)
            duringFlash << LabelText(&window, "lblWaitInfo") << LabelText(&window, "lblProgressInfo")
                        << QString::number(Child<QProgressBar>(&window, "proDLFont")->value());
    };
    Button(&window, "btnDownload")->click();
    // The caption changes before the event loop has run, since the click only starts the transfer.
    EXPECT_EQ(DownloadCaption(), Text("FormDownloadFont_btnDownload1"));
    ASSERT_TRUE(WaitUntilIdle());

    // 5120 bytes in 1024-byte packets (LM-58 is in the catalogue's 1024 list): five full
    // ones and the empty one that ends the font, which adds nothing to the KB sent.
    const QString progress = Text("FormDownloadFont_lblProgressInfo");
    // Exactly three strings, so the long wait came once, after the first packet: 1 of 5 KB sent
    // and the bar at 1.
    EXPECT_EQ(duringFlash, (QStringList{Text("FormDownloadFont_FlashWait"),
                                        FontProtocol::ProgressText(progress, 5, 1), QStringLiteral("1")}));
    EXPECT_EQ(LabelText(&window, "lblWaitInfo"), QString());
    EXPECT_EQ(LabelText(&window, "lblProgressInfo"), FontProtocol::ProgressText(progress, 5, 5));
    // The bar counts packets and reaches 6 with the empty one, while the text beside it counts KB
    // and stops at 5.
    EXPECT_EQ(Child<QProgressBar>(&window, "proDLFont")->value(), 6);
    EXPECT_EQ(Child<QProgressBar>(&window, "proDLFont")->maximum(), 6);
    EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));
    EXPECT_EQ(DownloadCaption(), Text("FormDownloadFont_btnDownload"));
    // One write for the start request and six for the packets.
    EXPECT_EQ(esc.Writes().size(), 1 + 6);
    // The test text needs the port, so it has to be printed before the port is closed.
    EXPECT_EQ(esc.Functions().mid(esc.calls.size() - 2), (QStringList{"PrtPrintTextSA", "PrtPortClose"}));
    EXPECT_EQ(printer.ActivePrinter.LastResult, 0);
}

// All rows use the same window, one after another, so each also shows that a new download can be
// started after the failure before it.
TEST_F(FontWindowTest, EachFailureShowsItsMessageAndLeavesThePortAsTheUserCanGoOn)
{
    const QByteArray font = Pattern(3000);
    // The bad acknowledgements are made from the real first packet, so they differ from a good one
    // only in the status or the sum.
    const QByteArray first = FontProtocol::Packet(0, font.left(1024), 1024);
    enum Script { Missing, Empty, OpenFails, NoOk, RejectedPacket, WrongSum };
    // The texts are put together before the loop clears anything, with the library's error text as
    // it stands at that moment.
    const struct {
        Script script;
        QString box;
        bool stalled; // the button still stops and the port is open
    } cases[] = {
        {Missing, Error(ProgramDir() + QStringLiteral("x.absent") + Global("_Err_FileNotExist")), false},
        {Empty, Error(Text("_Err_FileEmpty").arg(ProgramDir() + QStringLiteral("font.bin"))), false},
        {OpenFails, Error(Global("_Err_OpenPort") + u'\n' + esc.lastError), false}, // with the port's reason
        {NoOk, Error(Text("FormDownloadFont_ErrIO")), false},
        {RejectedPacket, Error(Text("FormDownloadFont_ErrIO")), true},
        {WrongSum, Error(Global("_Err_CheckSum")), true},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        SCOPED_TRACE(testing::Message() << "row " << row);
        messages.Clear();
        // A row may leave answers unread: when the port does not open, nobody fetches the "OK".
        // Left in the queue, it would be taken for the reply in the next row.
        esc.answers.clear();
        esc.results.clear();
        esc.Clear();
        if (c.script == Missing) {
            // Typed into the field directly, since the file does not exist and the chooser is not
            // what is tested.
            Child<QLineEdit>(&window, "txtFileName")->setText(ProgramDir() + QStringLiteral("x.absent"));
        } else if (c.script == Empty) {
            PickFont(QByteArray(), false);
        } else {
            PickFont(font, false);
            // This answers the start request. The two packet failures need it to be good, so that
            // the transfer gets as far as the first packet.
            esc.Answer(c.script == NoOk ? "NO" : "OK");
        }
        if (c.script == OpenFails)
            esc.Script(QStringLiteral("PrtPortOpenW"), {12});
        if (c.script == RejectedPacket)
            esc.Answer(AckFor(first, 2));
        if (c.script == WrongSum) {
            QByteArray ack = AckFor(first);
            // Byte 10 is the low byte of the sum. Adding one makes the sum wrong while the status
            // still says the packet was accepted.
            ack[10] = static_cast<char>(ack[10] + 1);
            esc.Answer(ack);
        }
        Button(&window, "btnDownload")->click();
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(OnlyBox(), c.box);
        if (c.script == Missing || c.script == Empty) {
            EXPECT_TRUE(esc.calls.empty()) << "nothing is sent, not even the start request";
        }
        // Only the refused start closes the port by itself. In the first three rows it was never
        // opened, and in the last two it stays open until Stop.
        EXPECT_EQ(esc.Count(QStringLiteral("PrtPortClose")), c.script == NoOk ? 1 : 0);
        EXPECT_EQ(DownloadCaption(),
                  Text(c.stalled ? "FormDownloadFont_btnDownload1" : "FormDownloadFont_btnDownload"));
        if (c.stalled) {
            // Stop closes the port, and the next start begins again.
            Button(&window, "btnDownload")->click();
            // The call log was emptied at the top of the row, so this one close is the one Stop
            // made.
            EXPECT_EQ(esc.Count(QStringLiteral("PrtPortClose")), 1);
            EXPECT_EQ(DownloadCaption(), Text("FormDownloadFont_btnDownload"));
        }
    }
}

TEST_F(FontWindowTest, ClosingInAnyWayStopsTheTransferClosesThePortAndSaysItWasCutShort)
{
    // 8000 bytes are seven full packets and one of 832, so most of the font is still to come when
    // the window is closed.
    const QByteArray font = Pattern(8000);
    enum How { CloseButton, Escape, TitleBarDuringFlashWait };
    // Every way gets a dialog of its own, because the one before has been closed.
    for (How how : {CloseButton, Escape, TitleBarDuringFlashWait}) {
        SCOPED_TRACE(testing::Message() << "way " << how);
        T_frmDownloadFont dialog(ctx);
        dialog.show();
        messages.Clear();
        esc.answers.clear();
        esc.Clear();
        files.Queue({WriteFile(QStringLiteral("font.bin"), font)});
        Button(&dialog, "Button2")->click();
        esc.Answer("OK");
        for (int i = 0; i < 8; ++i)
            esc.Answer(AckFor(FontProtocol::Packet(i, font.mid(i * 1024, 1024), 1024)));
        // Closes the dialog while it is still inside its own tick, the hardest moment: when the
        // wait returns, the rest of that tick must not send or report anything more.
        pause.during = [&](int ms) {
            if (how == TitleBarDuringFlashWait && ms == FontProtocol::FirstPacketWaitMs)
                dialog.close();
        };
        Button(&dialog, "btnDownload")->click();
        if (how != TitleBarDuringFlashWait) {
            // Ticks are made by hand and no events run in between, so exactly two packets are out.
            dialog.Runner().Tick(); // two packets have gone when the user closes
            dialog.Runner().Tick();
            if (how == CloseButton)
                Button(&dialog, "btnClose")->click();
            else
                QTest::keyClick(&dialog, Qt::Key_Escape);
        } else {
            // This single tick sends the first packet and then waits, and the dialog is closed
            // during that wait.
            dialog.Runner().Tick();
        }
        // The callback refers to this pass's dialog and must be gone before the dialog is.
        pause.during = nullptr;
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.Sending());
        EXPECT_FALSE(dialog.Runner().Timer().isActive());
        EXPECT_EQ(OnlyBox(), Error(Text("_DownloadCutShort")));
        EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
        // The start request and two packets make 3 writes. Closed during the wait after the first
        // packet, it is 2.
        EXPECT_EQ(esc.Writes().size(), how == TitleBarDuringFlashWait ? 2 : 3) << "no packet after the close";
        QCoreApplication::processEvents(); // a pending tick would send the next packet now
        EXPECT_EQ(esc.Writes().size(), how == TitleBarDuringFlashWait ? 2 : 3);
    }
    pause.during = nullptr;
}

// The images window over a fake library. A download has two stages: a short timer hands the
// pictures to the library in one call, then the progress counts them off tick by tick. Tests wait
// for the first stage and drive the second by hand, which makes the number of ticks exact.
class ImagesWindowTest : public DownloadFixture<FakeLibraries> {
protected:
    void SetUp() override
    {
        printer.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1:9101"));
        window.show();
    }
    void Add(const QString& path)
    {
        files.Queue({path});
        Button(&window, "btnAdd")->click();
    }
    QCheckBox* PrintAfter() { return Child<QCheckBox>(&window, "chkPrintAfterDL"); }
    // The cache key changes when another pixmap is shown, so equal keys mean the preview was left
    // alone.
    qint64 Preview() { return Child<QLabel>(&window, "imgImage")->pixmap().cacheKey(); }
    // Starts the download and lets the define step run.
    void StartDownload()
    {
        Button(&window, "btnDownload")->click();
        // Either the pacing has begun, or the send timer has stopped without it because the
        // library refused the pictures. Waiting for the first alone would run into the time limit
        // in the failing case.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window.Progress().Running() || !window.SendTimer().isActive(); }, 5000));
    }

    T_frmDownloadImages window{ctx};
};

TEST_F(ImagesWindowTest, TheListPreviewsPicturesButNotGifsAndPrintsOnlyASingleImage)
{
    EXPECT_EQ(window.windowTitle(), Text("FormDownloadImages_Cpation"));
    // Printing is on while the list is still empty.
    EXPECT_TRUE(PrintAfter()->isChecked());
    auto* align = Child<QComboBox>(&window, "cmbAlign");
    ASSERT_EQ(align->count(), 3);
    EXPECT_EQ(align->itemText(1), Global("_Center"));
    EXPECT_EQ(align->currentIndex(), 0);

    // The picture shown before anything is added, kept to tell it from a real preview.
    const qint64 placeholder = Preview();
    Add(WritePicture(QStringLiteral("a.png"), 40, 20));
    const qint64 first = Preview();
    EXPECT_NE(first, placeholder);
    EXPECT_TRUE(PrintAfter()->isChecked() && PrintAfter()->isEnabled());

    Add(WritePicture(QStringLiteral("b.gif"), 30, 30)); // lower-case ending: never previewed
    EXPECT_EQ(Preview(), first);
    // With two images in the list the box is cleared and disabled, as only a single image can be
    // printed afterwards.
    EXPECT_FALSE(PrintAfter()->isChecked() || PrintAfter()->isEnabled());
    Add(WritePicture(QStringLiteral("c.GIF"), 30, 30)); // other letters: the reader tries it
    EXPECT_NE(Preview(), first);
    Add(WritePicture(QStringLiteral("d.bmp"), 600, 600));
    EXPECT_LE(Child<QLabel>(&window, "imgImage")->pixmap().width(),
              Child<QLabel>(&window, "imgImage")->contentsRect().width())
        << "large pictures shrink to fit";
    EXPECT_TRUE(messages.boxes.isEmpty());

    auto* list = Child<QListWidget>(&window, "lstImagesList");
    // The list holds four images, so 3, 2, 1 and 0 are left in turn. Printing comes back on and is
    // checked again when one is left, and stays so for none.
    for (int left = 3; left >= 0; --left) {
        list->setCurrentRow(0);
        // Read after the row is selected and before the deletion, so only a change made by the
        // deletion itself would show.
        const qint64 shown = Preview();
        Button(&window, "btnDel")->click();
        EXPECT_EQ(list->count(), left);
        EXPECT_EQ(PrintAfter()->isChecked(), left <= 1) << left;
        EXPECT_EQ(PrintAfter()->isEnabled(), left <= 1) << left;
        EXPECT_EQ(Preview(), shown) << "deleting leaves the preview";
    }
}

TEST_F(ImagesWindowTest, AFileThatIsNoPictureIsRefusedWhenAddedAndNeverEntersTheList)
{
    QByteArray cutPng;
    {
        QFile whole(WritePicture(QStringLiteral("whole.png"), 64, 64, QRect(8, 8, 20, 20)));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        cutPng = whole.readAll();
        // Half of the file keeps the start of the PNG, so a check of the header alone would let it
        // in.
        cutPng.truncate(cutPng.size() / 2); // the header reads, the picture does not
    }
    // Text under a picture's name, no bytes at all, a picture cut short and an ordinary text file.
    // What the file holds decides, not its ending.
    const QString paths[] = {
        WriteFile(QStringLiteral("broken.png"), "not a picture"),
        WriteFile(QStringLiteral("empty.bmp"), QByteArray()),
        WriteFile(QStringLiteral("cut.png"), cutPng),
        WriteFile(QStringLiteral("notes.txt"), "plain text\n"),
    };
    auto* list = Child<QListWidget>(&window, "lstImagesList");
    const QString refusal = Text("_Err_NotAnImage");
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        messages.Clear();
        Add(path);
        EXPECT_EQ(list->count(), 0);
        ASSERT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, Kind::Error);
        // The name, then the reader's reason.
        const QString prefix = refusal.left(refusal.indexOf(QStringLiteral("%2"))).arg(path);
        EXPECT_TRUE(messages.Last().text.startsWith(prefix)) << messages.Last().text.toStdString();
        EXPECT_GT(messages.Last().text.size(), prefix.size()) << "the reason is given";
    }

    // The chooser offers pictures first and every file second.
    const QString filter = files.filters.last();
    const QStringList choices = filter.split(QStringLiteral(";;"));
    // Qt separates the entries of a file filter with two semicolons.
    ASSERT_EQ(choices.size(), 2) << filter.toStdString();
    for (const char* pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.gif"})
        EXPECT_TRUE(choices[0].contains(QLatin1String(pattern))) << pattern;
    EXPECT_TRUE(choices[1].endsWith(QStringLiteral("(*)"))) << choices[1].toStdString();

    // A picture still goes in, and the download hands over only what the list holds.
    messages.Clear();
    const QString picture = WritePicture(QStringLiteral("logo.png"), 32, 16);
    Add(picture);
    ASSERT_EQ(list->count(), 1);
    StartDownload();
    // The last call is the one that hands over the images, and the four refused paths are not in
    // it.
    EXPECT_EQ(esc.calls.back().paths, QStringList{picture});
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(ImagesWindowTest, OneImageIsPacedOverFourTicksThenPrintedAlignedAndThePortClosed)
{
    const QString picture = WritePicture(QStringLiteral("logo.png"), 64, 32);
    Add(picture);
    Child<QComboBox>(&window, "cmbAlign")->setCurrentIndex(1);
    StartDownload();
    // The window is taller while a download runs and goes back to its compact height afterwards.
    EXPECT_EQ(OuterHeight(&window), T_frmDownloadImages::DownloadHeight);
    EXPECT_EQ(Button(&window, "btnDownload")->text(), Text("FormDownloadImages_btnDownload1"));
    ASSERT_TRUE(window.Progress().Running());
    // The pictures have already gone to the library before the first tick. The ticks only show
    // progress until the closing steps.
    EXPECT_EQ(esc.Functions(),
              (QStringList{"PrtPrinterCreatorW", "PrtPortOpenW", "PrtDefineNVImageCompatibleW"}));
    EXPECT_EQ(esc.calls.back().paths, QStringList{picture});
    EXPECT_EQ(esc.calls.back().mode, 1);

    const QString info = Text("FormDownloadImages_lblImagesInfo");
    QStringList shown;
    // The box is checked before each tick, so success is not announced until the fourth. The count
    // also stays at 0 of 1 until then.
    for (int tick = 1; tick <= 4; ++tick) {
        EXPECT_TRUE(messages.boxes.isEmpty()) << "tick " << tick;
        window.Progress().Tick();
        shown << LabelText(&window, "lblImagesInfo");
    }
    EXPECT_EQ(shown, (QStringList{ImagesInfoText(info, 0, 1), ImagesInfoText(info, 0, 1),
                                  ImagesInfoText(info, 0, 1), ImagesInfoText(info, 1, 1)}));
    EXPECT_FALSE(window.Progress().Running());
    // The first three calls were checked above. The alignment has to be set before the caption and
    // the image it applies to, and the port is closed last.
    EXPECT_EQ(esc.Functions().mid(3),
              (QStringList{"PrtSetAlign", "PrtWriteData", "PrtPrintNVImageCompatible", "PrtPortClose"}));
    // The alignment sent is the index of the entry chosen in the box.
    EXPECT_EQ(esc.calls[3].number, 1);
    // The {1} in the caption is replaced by the number of the image, and the line feed ends the
    // line on paper.
    EXPECT_EQ(esc.calls[4].bytes, ReplaceFirst(Text("FormDownloadImages_PrintImageInfo"),
                                               QStringLiteral("{1}"), QStringLiteral("1"))
                                          .toLatin1() +
                                      '\n');
    EXPECT_EQ(esc.calls[5].number, 1);
    EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));
    EXPECT_EQ(Button(&window, "btnDownload")->text(), Text("FormDownloadImages_btnDownload"));
}

TEST_F(ImagesWindowTest, ThreeImagesAreCountedOverTenTicksAndNothingIsPrinted)
{
    for (const char* name : {"1.png", "2.png", "3.png"})
        Add(WritePicture(QLatin1String(name), 16, 16));
    StartDownload();
    int ticks = 0;
    QStringList shown;
    // The limit of 50 turns a progress that never ends into a failed test instead of a hang.
    while (window.Progress().Running() && ticks < 50) {
        window.Progress().Tick();
        ++ticks;
        // A text is noted only when it differs from the one before, which leaves one entry for
        // each count.
        if (shown.isEmpty() || shown.last() != LabelText(&window, "lblImagesInfo"))
            shown << LabelText(&window, "lblImagesInfo");
    }
    const QString info = Text("FormDownloadImages_lblImagesInfo");
    // Three ticks per image and one to finish: 3 * 3 + 1 = 10, as 3 * 1 + 1 = 4 for the single
    // image above.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(shown, (QStringList{ImagesInfoText(info, 0, 3), ImagesInfoText(info, 1, 3),
                                  ImagesInfoText(info, 2, 3), ImagesInfoText(info, 3, 3)}));
    // More than one image switches printing off, so neither the alignment nor the print call is
    // made.
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrintNVImageCompatible")), 0);
    EXPECT_EQ(esc.Count(QStringLiteral("PrtSetAlign")), 0);
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));
}

TEST_F(ImagesWindowTest, StopEmptyListFailedDefineAndClosingEachEndAsTheUserExpects)
{
    // An empty list sends nothing.
    Button(&window, "btnDownload")->click();
    EXPECT_EQ(OnlyBox(), Error(Text("FormDownloadImages_ErrEmptyList")));
    // The list is checked before the port is touched.
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPortOpenW")), 0);

    // Stop while pacing: no print, no success, port closed, compact again, and the
    // user told that the printer may hold only part of the images.
    Add(WritePicture(QStringLiteral("a.png"), 16, 16));
    messages.Clear();
    StartDownload();
    window.Progress().Tick();
    // While the images are paced the button means Stop.
    Button(&window, "btnDownload")->click();
    EXPECT_FALSE(window.Progress().Running());
    EXPECT_EQ(OnlyBox(), Error(Text("_DownloadCutShort")));
    messages.Clear();
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
    EXPECT_EQ(OuterHeight(&window), T_frmDownloadImages::CompactHeight);
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPrintNVImageCompatible")), 0);

    // The library refuses the pictures: the button stops, the port stays open until then.
    esc.Script(QStringLiteral("PrtDefineNVImageCompatibleW"), {40});
    // Empties the recorded calls but leaves the scripted failure in place, so the closes below are
    // counted from zero.
    esc.Clear();
    StartDownload();
    // StartDownload returns here because the send timer has stopped; the pacing never began.
    EXPECT_EQ(OnlyBox(), Error(Global("_Err_WriteData") + u'\n' + esc.lastError));
    EXPECT_FALSE(window.Progress().Running());
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPortClose")), 0);
    EXPECT_EQ(Button(&window, "btnDownload")->text(), Text("FormDownloadImages_btnDownload1"));
    // The failure left the port open, and this click is what closes it.
    Button(&window, "btnDownload")->click();
    EXPECT_EQ(esc.Count(QStringLiteral("PrtPortClose")), 1);

    // Closing while the printer is pacing stops it and says so.
    messages.Clear();
    // The one scripted failure is used up, so the images are accepted this time and the pacing
    // starts.
    StartDownload();
    window.Progress().Tick();
    window.close();
    EXPECT_FALSE(window.Progress().Running());
    // A timer left running would tick in a window that is already closed.
    EXPECT_FALSE(window.Progress().Timer().isActive());
    EXPECT_EQ(OnlyBox(), Error(Text("_DownloadCutShort")));
    EXPECT_EQ(esc.Functions().last(), QStringLiteral("PrtPortClose"));
}

// The template manager over a fake library. It reads the printer's memory as soon as it is shown
// and again after most actions, so a test must queue the answers to a refresh before the step that
// causes it. That is why SetUp does not show the window.
class TemplatesWindowTest : public DownloadFixture<FakeLibraries> {
protected:
    void SetUp() override
    {
        printer.ActivatePrinter(QStringLiteral("Egret E4"), QStringLiteral("NET,127.0.0.1:9110"));
        tspl.Clear();
    }
    // The printer's answers to one refresh: the names and 16 space bytes.
    void AnswerRefresh(const QByteArray& names, const QByteArray& space = Space())
    {
        // The window asks for the names first and the space second, and the answers are used up in
        // that order.
        tspl.Answer(names);
        tspl.Answer(space);
    }
    // Four 32-bit numbers, low byte first: free and total flash, then free and total DRAM. The
    // free DRAM of 102400 bytes is 0x00019000 and goes out as 00 90 01 00.
    static QByteArray Space()
    {
        QByteArray bytes;
        for (qint32 v : {1024 * 1024, 4 * 1024 * 1024, 100 * 1024, 512 * 1024})
            for (int i = 0; i < 4; ++i)
                bytes.append(static_cast<char>((v >> (8 * i)) & 0xFF));
        return bytes;
    }
    QStringList Names()
    {
        QStringList names;
        auto* list = Child<QListWidget>(&window, "lstImagesList");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    void Select(int row) { Child<QListWidget>(&window, "lstImagesList")->setCurrentRow(row); }
    void ChoosePosition(int index)
    {
        auto* combo = Child<QComboBox>(&window, "cmbTempletSavePosition");
        combo->setCurrentIndex(index);
        // Setting the index does not emit activated, so the signal that stands for the user's
        // choice is sent here.
        emit combo->activated(index);
    }

    T_frmTempletManage window{ctx};
};

TEST_F(TemplatesWindowTest, ShowsTheMemoryAndRefreshesAfterEveryActionButPrint)
{
    AnswerRefresh("A.BAS,B.BAS,LOGO.PCX\r");
    window.show();
    EXPECT_EQ(window.windowTitle(), Text("FormTempletManage_Caption"));
    // The names come separated by commas and ended by a carriage return, which must not stick to
    // the last one.
    EXPECT_EQ(Names(), (QStringList{"A.BAS", "B.BAS", "LOGO.PCX"}));
    const QString space = Text("FormTempletManage_lblSpaceInfo");
    EXPECT_EQ(LabelText(&window, "lblSpaceInfo"), SpaceText(space, {1024 * 1024, 4 * 1024 * 1024}));
    // F asks for the files in flash, the memory chosen at the start. The space request names no
    // memory, since its answer covers both.
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"ZZZFILES F\r\n", "ZZZFILESSIZE\r\n"}));
    EXPECT_TRUE(messages.boxes.isEmpty());

    // DRAM, then delete X.BAS there.
    AnswerRefresh("X.BAS\r");
    ChoosePosition(1);
    // The second pair of the same 16 bytes: 100 KB free of 512 KB.
    EXPECT_EQ(LabelText(&window, "lblSpaceInfo"), SpaceText(space, {100 * 1024, 512 * 1024}));
    // Drops the writes of the refresh just made, so the list below starts with the deletion.
    tspl.Clear();
    Select(0);
    // A lone carriage return stands for a memory without files.
    AnswerRefresh("\r");
    Button(&window, "btnDelCurrent")->click();
    // For DRAM the deletion carries no memory letter, while the file list is asked for with N.
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"KILL \"X.BAS\"\r\n", "ZZZFILES N\r\n", "ZZZFILESSIZE\r\n"}));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, Kind::Confirm);
    EXPECT_EQ(messages.Last().title, Global("_MSG_Title_Warn"));
    EXPECT_EQ(messages.Last().text, Text("FormTempletManage_DelCurrentTip"));
    EXPECT_TRUE(Names().isEmpty());
    // An empty list disables the two buttons that delete everything. Deleting the current file
    // stays possible and reports a missing selection itself.
    EXPECT_FALSE(Button(&window, "btnDelPosiAll")->isEnabled());
    EXPECT_FALSE(Button(&window, "btnDelAll")->isEnabled());
    EXPECT_TRUE(Button(&window, "btnDelCurrent")->isEnabled());

    // A cancelled question deletes nothing but still refreshes.
    AnswerRefresh("A.BAS\r");
    // The previous answer left the list empty and btnDelAll disabled. A file in flash makes it
    // usable again.
    ChoosePosition(0);
    tspl.Clear();
    messages.ConfirmAnswer = false;
    // Queued a second time, as the change of memory used up the answers above.
    AnswerRefresh("A.BAS\r");
    Button(&window, "btnDelAll")->click();
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"ZZZFILES F\r\n", "ZZZFILESSIZE\r\n"}));

    // Print runs the selected file and reads nothing back.
    messages.ConfirmAnswer = true;
    // The refresh filled the list anew, so the row has to be selected again.
    Select(0);
    tspl.Clear();
    Button(&window, "btnPrint")->click();
    // No answers are queued here, and one write in all shows that no refresh followed.
    EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"RUN \"A.BAS\"\r\n"}));

    tspl.Clear();
    AnswerRefresh("A.BAS\r"); // as if the printer still held it: the next button stays usable
    Button(&window, "btnDelPosiAll")->click();
    // With flash chosen, only the files there are deleted.
    EXPECT_EQ(tspl.Writes().value(0), "KILL F,\"*\"\r\n");
    tspl.Clear();
    AnswerRefresh("\r");
    Button(&window, "btnDelAll")->click();
    // Both memories are cleared in one write, whichever is chosen in the box.
    EXPECT_EQ(tspl.Writes().value(0), "KILL \"*\"\r\nKILL F,\"*\"\r\n");

    window.close();
    EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));
}

TEST_F(TemplatesWindowTest, NoSelectionAShortSpaceAnswerAndAClosedPortAreReported)
{
    AnswerRefresh("A.BAS\r");
    window.show();
    messages.Clear();
    tspl.Clear();
    // Nothing is written without a selection, not even the requests of a refresh.
    for (const char* button : {"btnDelCurrent", "btnPrint"}) {
        SCOPED_TRACE(button);
        messages.Clear();
        Button(&window, button)->click();
        EXPECT_EQ(OnlyBox(), Error(Text("FormTempletManage_ErrNoSelection")));
        EXPECT_TRUE(tspl.Writes().isEmpty());
    }

    messages.Clear();
    const QString before = LabelText(&window, "lblSpaceInfo");
    // One byte short of the 16 the window needs.
    AnswerRefresh("A.BAS\r", QByteArray(15, '\x01'));
    Button(&window, "btnRefresh")->click();
    EXPECT_EQ(OnlyBox(), Error(Global("_Err_ReadData")));
    // A short answer must not be shown in part: the label keeps the figures of the last good
    // refresh.
    EXPECT_EQ(LabelText(&window, "lblSpaceInfo"), before);

    messages.Clear();
    tspl.Script(QStringLiteral("PrtPortOpenW"), {12});
    AnswerRefresh("A.BAS\r");
    Button(&window, "btnRefresh")->click();
    // More boxes may follow the failed open, so only the first is compared. It gives the library's
    // code after a colon and its reason on the next line.
    ASSERT_GE(messages.boxes.size(), 1);
    EXPECT_EQ(messages.boxes[0].text, Global("_Err_OpenPort") + QStringLiteral(":12\n") + tspl.lastError);
}

TEST_F(TemplatesWindowTest, TheDownloadDialogSendsToTheChosenMemoryWithItsButtonsHeldMeanwhile)
{
    AnswerRefresh("\r");
    window.show();
    AnswerRefresh("\r");
    ChoosePosition(1);
    const QString file = WriteFile(QStringLiteral("demo.prn"), "\"DEMO.PRN\",3000," + Pattern(3000));
    // The check inside the callback can only leave the callback. This flag tells the test itself
    // whether the dialog was found and the rest was run.
    bool shown = false;
    QList<bool> enabledWhileSending;
    QString stopCaption;
    // Scheduled before the click that opens the dialog, because that click blocks until the dialog
    // is closed.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<T_frmDownloadFile_TSPL*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = true;
        // The memory chosen in the manager is passed on to the dialog.
        EXPECT_TRUE(dialog->DownloadToDram);
        EXPECT_EQ(dialog->windowTitle(), Text("FormDownloadFile_TSPL_Cpation"));
        files.Queue({file});
        Button(dialog, "btnAdd")->click();
        tspl.Clear();
        Button(dialog, "btnDownload")->click();
        // Read straight after the click, before the event loop can finish the download and release
        // the buttons.
        for (const char* name : {"btnAdd", "btnDel", "btnDownload"})
            enabledWhileSending << Button(dialog, name)->isEnabled();
        stopCaption = Button(dialog, "btnDownload")->text();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Sending(); }, 5000));
        EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));
        EXPECT_TRUE(Button(dialog, "btnDownload")->isEnabled());
        // Closing the dialog makes the manager refresh, so the answers must be waiting by then.
        AnswerRefresh("DEMO.PRN\r");
        dialog->close();
    });
    Button(&window, "btnDownload")->click();
    ASSERT_TRUE(shown);
    // The list waits; the start button stops the download meanwhile.
    EXPECT_EQ(enabledWhileSending, (QList<bool>{false, false, true}));
    EXPECT_EQ(stopCaption, Text("FormDownloadFile_TSPL_btnDownload1"));
    const QList<QByteArray> writes = tspl.Writes();
    // At least the command, one piece of the file and the two requests of the refresh.
    ASSERT_GE(writes.size(), 4);
    // No memory letter follows, which means DRAM; for flash the command goes on with F and a
    // comma.
    EXPECT_EQ(writes[0], "DOWNLOAD ");
    // The header and content are 16 + 3000 bytes, so the first piece is a full 1024.
    EXPECT_EQ(writes[1].size(), 1024);
    // All writes but the two of the refresh, joined: how the file was divided does not matter, its
    // bytes do.
    EXPECT_EQ(writes.mid(0, writes.size() - 2).join(), "DOWNLOAD \"DEMO.PRN\",3000," + Pattern(3000));
    EXPECT_EQ(writes.mid(writes.size() - 2), (QList<QByteArray>{"ZZZFILES N\r\n", "ZZZFILESSIZE\r\n"}));
    EXPECT_EQ(Names(), QStringList{"DEMO.PRN"});
    EXPECT_EQ(tspl.Count(QStringLiteral("PrtPortClose")), 0) << "the manager's port stays open";
}

TEST_F(TemplatesWindowTest, AFileThatNamesNoFileIsStoredUnderItsOwnNameOnlyWhenTheUserSaysSo)
{
    const QByteArray program = "SIZE 40 mm,20 mm\r\nCLS\r\nPRINT 1\r\n";
    const QString plain = WriteFile(QStringLiteral("label one.bas"), program);
    // Carries its own name and length, so no question is asked about it.
    const QString prepared = WriteFile(QStringLiteral("ready.prn"), "\"READY.PRN\",3,abc");
    const QString ask = Text("FormDownloadFile_TSPL_AskStoreAs");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "stored" : "cancelled");
        T_frmDownloadFile_TSPL dialog(ctx);
        dialog.show();
        // Added before the plain file, so a cancelled question would expose a window that starts
        // sending before it has asked about the whole list.
        files.Queue({prepared});
        Button(&dialog, "btnAdd")->click();
        files.Queue({plain});
        Button(&dialog, "btnAdd")->click();
        messages.Clear();
        tspl.Clear();
        messages.ConfirmAnswer = yes;
        Button(&dialog, "btnDownload")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Sending(); }, 5000));
        ASSERT_GE(messages.boxes.size(), 1);
        EXPECT_EQ(messages.boxes[0].kind, Kind::Confirm) << "asked about the plain file only";
        // The proposed name is in capitals, has an underscore for the space and is cut to eight
        // letters before the dot: "label one" becomes LABEL_ON.
        EXPECT_EQ(messages.boxes[0].text, ask.arg(plain, QStringLiteral("LABEL_ON.BAS")));
        if (!yes) {
            EXPECT_EQ(messages.boxes.size(), 1);
            EXPECT_TRUE(tspl.calls.empty()) << "nothing is sent, not even the prepared file before it";
            continue;
        }
        EXPECT_EQ(messages.Last().text, Global("_DownloadSuccess"));
        // The prepared file goes out unchanged after the command. The plain one gets a header made
        // for it, with its length: 18 + 5 + 9 = 32 bytes.
        EXPECT_EQ(tspl.Writes(), (QList<QByteArray>{"DOWNLOAD F,", "\"READY.PRN\",3,abc",
                                                    "DOWNLOAD F,\"LABEL_ON.BAS\",32,", program}));
    }
    messages.ConfirmAnswer = true;
}

TEST_F(TemplatesWindowTest, ClosingTheDownloadDialogMidwayStopsItAndClosesThePort)
{
    T_frmDownloadFile_TSPL dialog(ctx);
    dialog.show();
    files.Queue({WriteFile(QStringLiteral("big.prn"), "\"BIG.PRN\",200000," + Pattern(200000))});
    Button(&dialog, "btnAdd")->click();
    Button(&dialog, "btnDownload")->click();
    // Ticking by hand leaves the transfer at a known point, two turns in.
    dialog.Runner().Tick();
    dialog.Runner().Tick();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.Sending());
    const qsizetype writes = tspl.Writes().size();
    EXPECT_GE(writes, 2);
    // A turn sends at most TurnPieces pieces, so two turns set the upper limit.
    EXPECT_LE(writes, 2 * TsplFileSender::TurnPieces) << "the rest of the file is not sent";
    // Opened without the manager, the dialog has its own port to close, unlike the one above that
    // leaves the manager's port open.
    EXPECT_EQ(tspl.Functions().last(), QStringLiteral("PrtPortClose"));
    EXPECT_EQ(OnlyBox(), Error(Text("_DownloadCutShort")));
}

} // namespace
} // namespace ppu::test
