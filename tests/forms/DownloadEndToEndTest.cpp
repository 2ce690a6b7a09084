// Fonts, images and files sent by the download windows to virtual printers on loopback
// TCP ports, through the program's own printer libraries.
#include "FontDownload.h"
#include "FormDownloadFile_TSPL.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "FormTempletManage.h"
#include "VirtualPrinterFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QTimer>
#include <QtTest/QTest>

#include <memory>

namespace ppu::test {
namespace {

// Drives the download windows against a virtual printer process and checks two things: the message
// box the user sees and the state the printer reports back as JSON. A test selects a printer,
// queues a path for the recording file chooser, and only then clicks the button that asks for a
// file. Sending goes on in the event loop after the click returns, so the tests wait until the
// window no longer reports sending, or tick its progress by hand. Fault options given at selection
// make the printer misbehave, and the port is probed to see whether the window let go of it.
class DownloadEndToEndTest : public VirtualPrinterFixture<> {
protected:
    // A missing key, or one that holds something else, gives an empty array, so the wait
    // predicates can test for emptiness before the printer has anything to report. Static, so
    // lambdas without a capture can call it.
    static QJsonArray Array(const QJsonObject& state, const char* key)
    {
        return state.value(QLatin1String(key)).toArray();
    }
};

TEST_F(DownloadEndToEndTest, FontsReachThePrinterWholeIncludingAnExactMultipleOfThePacket)
{
    // 5000 bytes are four packets of 1024 and one of 904. 2048 bytes fill two packets exactly, so
    // a third, empty one has to end the font.
    for (int size : {5000, 2048}) {
        SCOPED_TRACE(testing::Message() << size << " bytes");
        VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Plover P58"));
        messages.Clear();
        const QByteArray font = Pattern(size);
        T_frmDownloadFont window(ctx);
        window.show();
        files.Queue({WriteFile(QStringLiteral("font.bin"), font)});
        Button(&window, "Button2")->click();
        // Set in both passes, so the result does not hang on the default of the box.
        Child<QCheckBox>(&window, "chkPrintAfterDL")->setChecked(size == 5000);
        Button(&window, "btnDownload")->click();
        // The click only starts the transfer. Waiting runs the event loop that carries it on, and
        // a stuck transfer fails after 30 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Sending(); }, 30000));
        EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));
        EXPECT_FALSE(PortOpen(LibraryKind::Esc));

        // The printer runs as a process of its own and may still be storing the font when the
        // window reports success, so its state is waited for.
        const QJsonObject state =
            printerProcess.WaitForState([](const QJsonObject& s) { return !Array(s, "fonts").isEmpty(); });
        // One font in the second pass too: the 5000-byte font of the first pass must not show up
        // there.
        ASSERT_EQ(Array(state, "fonts").size(), 1);
        const QJsonObject stored = Array(state, "fonts")[0].toObject();
        // The font travels as base64 inside the JSON. Comparing all its bytes also shows that the
        // empty last packet of the 2048-byte font added nothing.
        EXPECT_EQ(QByteArray::fromBase64(stored.value(QStringLiteral("data")).toString().toLatin1()), font);
        EXPECT_EQ(stored.value(QStringLiteral("packetSize")).toInt(), 1024);
        EXPECT_EQ(stored.value(QStringLiteral("packets")).toInt(), FontProtocol::PacketTotal(size, 1024));
        if (size == 5000) {
            const QJsonObject printed =
                printerProcess.WaitForState([](const QJsonObject& s) { return !Array(s, "jobs").isEmpty(); });
            // If the wait ran out the array is empty, and indexing it below needs an element, so
            // the test stops here.
            ASSERT_FALSE(Array(printed, "jobs").isEmpty());
            const QJsonArray texts = Array(Array(printed, "jobs")[0].toObject(), "texts");
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_EQ(texts[0].toObject().value(QStringLiteral("text")).toString(),
                      QStringLiteral("Print test text."));
        }
    }
}

TEST_F(DownloadEndToEndTest, EveryPrinterFaultEndsInItsMessageAndNeverHangs)
{
    // Each row pairs a printer fault with the text key of the message it must lead to, and says
    // whether the window still holds the port afterwards.
    const struct {
        const char* fault;
        const char* key;
        bool stalled; // the port stays open until Stop
    } cases[] = {
        {"reject-font=1", "FormDownloadFont_ErrIO", true},
        {"bad-font-sum", "_Err_CheckSum", true},
        {"close-after=3000", "FormDownloadFont_ErrIO", true},
        {"silent", "FormDownloadFont_ErrIO", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Select(QStringLiteral("Plover P58"), {QStringLiteral("--fault"), QLatin1String(c.fault)});
        messages.Clear();
        T_frmDownloadFont window(ctx);
        window.show();
        // 6000 bytes make six packets, five full and one of 880 bytes, so the font does not end
        // with the first packet.
        files.Queue({WriteFile(QStringLiteral("font.bin"), Pattern(6000))});
        Button(&window, "Button2")->click();
        Button(&window, "btnDownload")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Sending(); }, 30000));
        // In this table a leading underscore marks a key of the global texts; the others are
        // looked up as window texts.
        const QString text = QLatin1String(c.key).startsWith(QLatin1Char('_')) ? Global(c.key) : Text(c.key);
        // A connection the printer closed says so on a second line.
        const QString box = OnlyBox();
        // Only the first line is compared, because a reason may follow on the second.
        EXPECT_EQ(box.section(u'\n', 0, 0), Error(text));
        // Comparing two booleans checks both directions: the closing is mentioned for close-after
        // and must not be mentioned for the other faults.
        EXPECT_EQ(box.contains(QStringLiteral("the printer closed the connection")),
                  QLatin1String(c.fault).startsWith(QLatin1String("close-after")))
            << box.toStdString();
        // A printer that never answers leaves the port closed at once. The other three faults
        // strike later and leave it open.
        EXPECT_EQ(PortOpen(LibraryKind::Esc), c.stalled);
        if (c.stalled) {
            // In the stalled state the same button means Stop. The port must be closed when the
            // click returns, so nothing is waited for.
            Button(&window, "btnDownload")->click();
            EXPECT_FALSE(PortOpen(LibraryKind::Esc));
        }
    }
}

TEST_F(DownloadEndToEndTest, AnImageIsStoredAndPrintedCentred)
{
    VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Plover P58"));
    T_frmDownloadImages window(ctx);
    window.show();
    files.Queue({WritePicture(QStringLiteral("logo.png"), 160, 80, QRect(0, 0, 160, 80))});
    Button(&window, "btnAdd")->click();
    // Index 1 is the centred entry.
    Child<QComboBox>(&window, "cmbAlign")->setCurrentIndex(1);
    Button(&window, "btnDownload")->click();
    // The images are handed to the library after the click has returned, so the pacing starts a
    // little later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.Progress().Running(); }, 10000)) << messages.boxes.size();
    // Ticking by hand finishes the pacing without waiting for its timer.
    while (window.Progress().Running())
        window.Progress().Tick();
    EXPECT_EQ(OnlyBox(), Information(Global("_DownloadSuccess")));

    // The picture is drawn after the receipt is printed; the dump names it once it is there.
    const QJsonObject state = printerProcess.WaitForState([](const QJsonObject& s) {
        const QJsonArray jobs = Array(s, "jobs");
        // A missing "open" also reads as false, so the name of the picture is asked for as well.
        return !jobs.isEmpty() && !jobs.last().toObject().value(QStringLiteral("open")).toBool() &&
               !jobs.last().toObject().value(QStringLiteral("png")).toString().isEmpty();
    });
    ASSERT_EQ(Array(state, "images").size(), 1);
    EXPECT_EQ(Array(state, "images")[0].toObject().value(QStringLiteral("widthDots")).toInt(), 160);
    ASSERT_FALSE(Array(state, "jobs").isEmpty());
    const QJsonObject job = Array(state, "jobs").last().toObject();
    ASSERT_EQ(Array(job, "images").size(), 1);
    // A picture 160 dots wide on a line of 384 leaves 224, half of it on the left: x is 112.
    EXPECT_EQ(Array(job, "images")[0].toObject().value(QStringLiteral("x")).toInt(), (384 - 160) / 2);

    // On paper: the black block sits in the middle of the 384-dot line.
    const QImage paper(printerProcess.OutputDir() + QLatin1Char('/') +
                       job.value(QStringLiteral("png")).toString().section(QLatin1Char('/'), -1));
    // The image is opened in the printer's output folder under the last part of the reported path.
    // It is null if it is missing or cannot be read.
    ASSERT_FALSE(paper.isNull()) << job.value(QStringLiteral("png")).toString().toStdString();
    // Rows of the block are dark over a long stretch; caption rows are not.
    int left = paper.width(), right = -1;
    for (int y = 0; y < paper.height(); ++y) {
        int dark = 0, first = -1, last = -1;
        for (int x = 0; x < paper.width(); ++x) {
            // Grey values from 64 up do not count, so light edge pixels do not widen the block.
            if (qGray(paper.pixel(x, y)) < 64) {
                ++dark;
                last = x;
                if (first < 0)
                    first = x;
            }
        }
        // A quarter of the line is 96 dots on a paper of 384. The block's 160 dots pass, and the
        // limit scales with the width of the image.
        if (dark > paper.width() / 4) {
            left = std::min(left, first);
            right = std::max(right, last);
        }
    }
    // If no row passed, right is still -1 and left still the paper width, and the sums below would
    // mean nothing.
    ASSERT_GE(right, 0) << "no block on the paper";
    // A block from 112 to 271 has its middle at (112 + 271 + 1) / 2 = 192, half of 384. The
    // tolerance of 0.02 is about 7 dots there.
    EXPECT_NEAR((left + right + 1) / 2.0 / paper.width(), 0.5, 0.02);
    // The width is scaled back to 384 dots, so an image of another resolution gives the same
    // figure: 271 - 112 + 1 = 160.
    EXPECT_NEAR((right - left + 1) * 384.0 / paper.width(), 160, 4);
}

TEST_F(DownloadEndToEndTest, TheTemplateManagerMirrorsBothMemoriesThroughDownloadRunAndDelete)
{
    VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Egret E4"));
    // The first line names the file to store, so the window can send it without asking for a name.
    const QString program =
        WriteFile(QStringLiteral("demo.bas"), "\"DEMO.BAS\"\r\nSIZE 40 mm,20 mm\r\nCLS\r\n"
                                              "TEXT 10,10,\"3\",0,1,1,\"Hi\"\r\nPRINT 1\r\nEOP\r\n");
    // The name and the length form a header. Only the 3000 bytes after it are the content, which
    // the check on the stored file relies on.
    const QString data = WriteFile(QStringLiteral("data.txt"), "\"DATA.TXT\",3000," + Pattern(3000));
    T_frmTempletManage window(ctx);
    window.show();
    auto names = [&] {
        QStringList list;
        auto* view = Child<QListWidget>(&window, "lstImagesList");
        for (int i = 0; i < view->count(); ++i)
            list << view->item(i)->text();
        return list;
    };
    // The click opens a modal dialog and does not return until that closes, so the work inside is
    // scheduled first and runs in the dialog's own event loop. Path is captured by reference and
    // lives until then.
    auto download = [&](const QString& path) {
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<T_frmDownloadFile_TSPL*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            files.Queue({path});
            Button(dialog, "btnAdd")->click();
            Button(dialog, "btnDownload")->click();
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Sending(); }, 10000));
            // Ends the modal loop. Without it the click on the manager's button would never
            // return.
            dialog->close();
        });
        Button(&window, "btnDownload")->click();
    };
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user, so the signal is sent by hand.
    auto choose = [&](int index) {
        auto* combo = Child<QComboBox>(&window, "cmbTempletSavePosition");
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    };
    const QString space = Text("FormTempletManage_lblSpaceInfo");
    EXPECT_TRUE(names().isEmpty());
    EXPECT_EQ(LabelText(&window, "lblSpaceInfo"), SpaceText(space, {4 * 1024 * 1024, 4 * 1024 * 1024}));

    download(program);
    EXPECT_EQ(names(), QStringList{"DEMO.BAS"});
    choose(1);
    download(data);
    EXPECT_EQ(names(), QStringList{"DATA.TXT"});
    // Free space comes first, then the total: 524288 - 3000 = 521288 bytes of 524288.
    EXPECT_EQ(LabelText(&window, "lblSpaceInfo"), SpaceText(space, {512 * 1024 - 3000, 512 * 1024}));
    // No wait is needed: the manager has just listed DATA.TXT from the printer's own answer.
    QJsonObject state = printerProcess.State();
    ASSERT_EQ(Array(state, "files").size(), 2);
    // The order of the files in the state is not relied on; each is recognised by its name.
    for (const QJsonValue& f : Array(state, "files")) {
        const QJsonObject file = f.toObject();
        if (file.value(QStringLiteral("name")).toString() == QLatin1String("DATA.TXT")) {
            EXPECT_EQ(file.value(QStringLiteral("memory")).toString(), QStringLiteral("dram"));
            EXPECT_EQ(QByteArray::fromBase64(file.value(QStringLiteral("data")).toString().toLatin1()),
                      Pattern(3000));
        } else {
            EXPECT_EQ(file.value(QStringLiteral("memory")).toString(), QStringLiteral("flash"));
        }
    }

    // Run the program in flash: a label comes out.
    choose(0);
    Child<QListWidget>(&window, "lstImagesList")->setCurrentRow(0);
    Button(&window, "btnPrint")->click();
    // Running a program brings nothing back to the window, so the counter in the printer is what
    // shows it happened.
    state = printerProcess.WaitForState([](const QJsonObject& s) { return Counter(s, "programsRun") > 0; });
    EXPECT_EQ(Counter(state, "programsRun"), 1);

    // Delete the DRAM file, then everything.
    choose(1);
    Child<QListWidget>(&window, "lstImagesList")->setCurrentRow(0);
    Button(&window, "btnDelCurrent")->click();
    EXPECT_TRUE(names().isEmpty());
    choose(0);
    // Deleting in one memory must leave the file in the other alone.
    EXPECT_EQ(names(), QStringList{"DEMO.BAS"});
    Button(&window, "btnDelAll")->click();
    EXPECT_TRUE(names().isEmpty());
    EXPECT_TRUE(Array(printerProcess.State(), "files").isEmpty());
    EXPECT_EQ(messages.Count(RecordingMessageBoxService::Kind::Information), 2); // the two downloads
    EXPECT_EQ(messages.Count(RecordingMessageBoxService::Kind::Confirm), 2);     // the two deletions
    EXPECT_EQ(messages.Count(RecordingMessageBoxService::Kind::Error), 0);
    window.close();
    // The manager keeps the port for as long as it is open, and closing it must give it back.
    EXPECT_FALSE(PortOpen(LibraryKind::Tspl));
}

TEST_F(DownloadEndToEndTest, APlainProgramIsStoredUnderItsOwnNameAndNotRunAsCommands)
{
    VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Egret E4"));
    // No line names a file here. Sent as it stands, this text would be carried out as commands and
    // print a label.
    const QByteArray program = "SIZE 40 mm,20 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"Plain\"\r\nPRINT 1\r\n";
    const QString path = WriteFile(QStringLiteral("plain.bas"), program);
    T_frmTempletManage window(ctx);
    window.show();
    // Scheduled before the click below, which blocks until the dialog is closed.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<T_frmDownloadFile_TSPL*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        files.Queue({path});
        Button(dialog, "btnAdd")->click();
        Button(dialog, "btnDownload")->click(); // the question is answered with OK
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Sending(); }, 10000));
        dialog->close();
    });
    Button(&window, "btnDownload")->click();
    ASSERT_EQ(messages.Count(RecordingMessageBoxService::Kind::Confirm), 1);
    EXPECT_EQ(messages.Count(RecordingMessageBoxService::Kind::Information), 1);
    EXPECT_EQ(messages.Count(RecordingMessageBoxService::Kind::Error), 0);
    auto* list = Child<QListWidget>(&window, "lstImagesList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("PLAIN.BAS"));
    const QJsonObject state = printerProcess.State();
    ASSERT_EQ(Array(state, "files").size(), 1);
    const QJsonObject file = Array(state, "files").first().toObject();
    EXPECT_EQ(file.value(QStringLiteral("name")).toString(), QStringLiteral("PLAIN.BAS"));
    // The name given to the printer must not leak into the content: the stored bytes equal the
    // file on disk.
    EXPECT_EQ(QByteArray::fromBase64(file.value(QStringLiteral("data")).toString().toLatin1()), program);
    EXPECT_TRUE(Array(state, "jobs").isEmpty()) << "the program was run instead of stored";
    window.close();
}

TEST_F(DownloadEndToEndTest, AFileDownloadCutByThePrinterOrAPrinterThatNeverAnswersIsReported)
{
    Select(QStringLiteral("Egret E4"), {QStringLiteral("--fault"), QStringLiteral("close-after=2000")});
    T_frmDownloadFile_TSPL dialog(ctx);
    dialog.show();
    // The content is far larger than the limit in the fault, so the printer drops the connection
    // while data is still going out.
    files.Queue({WriteFile(QStringLiteral("big.prn"), "\"BIG.PRN\",400000," + Pattern(400000))});
    Button(&dialog, "btnAdd")->click();
    Button(&dialog, "btnDownload")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Sending(); }, 30000));
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().kind, RecordingMessageBoxService::Kind::Error);
    // The text after the colon depends on the failure, so only the fixed start is compared.
    EXPECT_TRUE(messages.Last().text.startsWith(Global("_Err_WriteData") + QLatin1Char(':')))
        << messages.Last().text.toStdString();
    // Unlike the font window, this dialog goes straight back to a state in which the download can
    // be started again.
    EXPECT_TRUE(Button(&dialog, "btnDownload")->isEnabled());

    Select(QStringLiteral("Egret E4"), {QStringLiteral("--fault"), QStringLiteral("silent")});
    messages.Clear();
    T_frmTempletManage window(ctx);
    window.show();
    // Showing the manager already reads the memory. The failed read must give one box in all,
    // though a refresh asks for both the names and the space.
    EXPECT_EQ(OnlyBox(), Error(Global("_Err_ReadData")));
    EXPECT_EQ(Child<QListWidget>(&window, "lstImagesList")->count(), 0);
}

} // namespace
} // namespace ppu::test
