// Stopping a transfer while the window really waits: the program's own pause (a local
// event loop), the program's libraries and a virtual printer on loopback TCP. The stop
// arrives as the window system delivers it, queued behind the wait, so a wait that held
// user input back would keep the transfer going.
#include "FormCommandTest.h"
#include "FormDownloadFile_TSPL.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "QtServices.h"
#include "VirtualPrinterFixture.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>
#include <qpa/qwindowsysteminterface.h>

#include <functional>
#include <memory>

namespace ppu::test {
namespace {

using Async = QWindowSystemInterface::AsynchronousDelivery;

// The three ways a user stops a transfer.
enum class Way { StopButton, Escape, CloseButton, TitleBarClose };

const char* NameOf(Way way)
{
    switch (way) {
    case Way::StopButton:
        return "Stop";
    case Way::Escape:
        return "Escape";
    case Way::CloseButton:
        return "Close";
    case Way::TitleBarClose:
        return "title bar";
    }
    return "?";
}

// A click as the window system reports it: queued, delivered by the event loop.
void QueueClick(QWidget* button)
{
    QWindow* window = button->window()->windowHandle();
    const QPointF local = button->mapTo(button->window(), button->rect().center());
    const QPointF global = button->mapToGlobal(button->rect().center());
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

void QueueStop(QWidget* window, QWidget* stopButton, Way way)
{
    switch (way) {
    case Way::StopButton:
        QueueClick(stopButton);
        return;
    case Way::CloseButton:
        QueueClick(window->findChild<QWidget*>(QStringLiteral("btnClose")));
        return;
    case Way::Escape:
        QWindowSystemInterface::handleKeyEvent<Async>(window->windowHandle(), QEvent::KeyPress,
                                                      Qt::Key_Escape, Qt::NoModifier);
        QWindowSystemInterface::handleKeyEvent<Async>(window->windowHandle(), QEvent::KeyRelease,
                                                      Qt::Key_Escape, Qt::NoModifier);
        return;
    case Way::TitleBarClose:
        QWindowSystemInterface::handleCloseEvent<Async>(window->windowHandle());
        return;
    }
}

class StopEndToEndTest : public VirtualPrinterFixture<EventLoopPause> {
protected:
    // Watches the window from a timer, which also fires inside the window's own waits;
    // once `ready` holds, the stop is queued the way `way` gives it. True when the
    // transfer ended within the bound (far shorter than the wait it interrupts).
    bool StopWhen(QWidget* window, QWidget* stopButton, Way way, const std::function<bool()>& ready,
                  const std::function<bool()>& running, int boundMs)
    {
        stopQueued.invalidate();
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!ready())
                return;
            watch.stop();
            stopQueued.start();
            QueueStop(window, stopButton, way);
        });
        watch.start();
        const bool ended = QTest::qWaitFor([&] { return stopQueued.isValid() && !running(); }, boundMs);
        watch.stop();
        return ended;
    }

    void ExpectCutShortAndClosed(LibraryKind kind)
    {
        EXPECT_EQ(OnlyBox(), Error(Text("_DownloadCutShort")));
        EXPECT_FALSE(PortOpen(kind));
    }

    QElapsedTimer stopQueued;
    static constexpr Way Ways[] = {Way::StopButton, Way::Escape, Way::CloseButton, Way::TitleBarClose};
};

// The printer writes the first packet to flash for 14 s and the window waits that long:
// each way of stopping ends the wait, and the printer receives no packet after the first.
TEST_F(StopEndToEndTest, AFontDownloadStopsDuringThePrintersFlashWait)
{
    const QString font = WriteFile(QStringLiteral("font.bin"), Pattern(300 * 1024));
    for (Way way : Ways) {
        SCOPED_TRACE(NameOf(way));
        VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Plover P58"));
        messages.Clear();
        T_frmDownloadFont window(ctx);
        window.show();
        files.Queue({font});
        Button(&window, "Button2")->click();
        Button(&window, "btnDownload")->click();
        ASSERT_TRUE(window.Sending());
        const bool ended = StopWhen(
            &window, Button(&window, "btnDownload"), way,
            [&] { return !LabelText(&window, "lblWaitInfo").isEmpty(); }, [&] { return window.Sending(); },
            5000);
        ASSERT_TRUE(ended) << "still sending " << stopQueued.elapsed() << " ms after the stop";
        ExpectCutShortAndClosed(LibraryKind::Esc);
        EXPECT_EQ(Button(&window, "btnDownload")->text(), Text("FormDownloadFont_btnDownload"));
        EXPECT_EQ(window.isVisible(), way == Way::StopButton);

        printerProcess.Stop();
        EXPECT_EQ(Counter(printerProcess.State(), "fontPackets"), 1);
    }
}

// The images are handed over, and the window counts them out while the printer stores
// them, a second at a time.
TEST_F(StopEndToEndTest, AnImageDownloadStopsWhileThePrinterStoresTheImages)
{
    const QString first = WritePicture(QStringLiteral("a.png"), 120, 80, {10, 10, 40, 20});
    const QString second = WritePicture(QStringLiteral("b.png"), 120, 80, {50, 30, 20, 20});
    for (Way way : Ways) {
        SCOPED_TRACE(NameOf(way));
        Select(QStringLiteral("Plover P58"));
        messages.Clear();
        T_frmDownloadImages window(ctx);
        window.show();
        files.Queue({first});
        Button(&window, "btnAdd")->click();
        files.Queue({second});
        Button(&window, "btnAdd")->click();
        Button(&window, "btnDownload")->click();
        const bool ended = StopWhen(
            &window, Button(&window, "btnDownload"), way, [&] { return window.Progress().Running(); },
            [&] { return window.Progress().Running(); }, 3000);
        ASSERT_TRUE(ended);
        ExpectCutShortAndClosed(LibraryKind::Esc);
    }
}

// Files go out in short turns with the window's events between them.
TEST_F(StopEndToEndTest, AFileDownloadStopsBetweenItsPieces)
{
    const QByteArray content = "\"BIG.PRN\",8000000," + Pattern(8000000);
    const QString path = WriteFile(QStringLiteral("big.prn"), content);
    for (Way way : Ways) {
        SCOPED_TRACE(NameOf(way));
        VirtualPrinterProcess& printerProcess = Select(QStringLiteral("Egret E4"));
        messages.Clear();
        T_frmDownloadFile_TSPL window(ctx);
        window.show();
        files.Queue({path});
        Button(&window, "btnAdd")->click();
        Button(&window, "btnDownload")->click();
        auto* progress = Child<QProgressBar>(&window, "proDownload");
        const bool ended = StopWhen(
            &window, Button(&window, "btnDownload"), way, [&] { return progress->value() > 0; },
            [&] { return window.Sending(); }, 5000);
        ASSERT_TRUE(ended);
        ExpectCutShortAndClosed(LibraryKind::Tspl);
        printerProcess.Stop();
        EXPECT_LT(Counter(printerProcess.State(), "bytesReceived"), content.size());
    }
}

// A repeated console send with its answer read after each send: the stop lands in the
// wait for an answer or in the interval between sends, and no send follows it.
TEST_F(StopEndToEndTest, AConsoleRepeatStopsInItsWaits)
{
    for (Way way : Ways) {
        SCOPED_TRACE(NameOf(way));
        Select(QStringLiteral("Plover P58"));
        messages.Clear();
        T_frmCommandTest window(ctx);
        window.show();
        Child<QPlainTextEdit>(&window, "RE1")->setPlainText(QStringLiteral("10 04 01"));
        Child<QCheckBox>(&window, "chkRecycle")->setChecked(true);
        Child<QCheckBox>(&window, "chkSendAndRead")->setChecked(true);
        Child<QLineEdit>(&window, "txtSleepTime")->setText(QStringLiteral("300"));
        Button(&window, "btnSend")->click();
        ASSERT_TRUE(window.Repeating());
        const bool ended = StopWhen(
            &window, Button(&window, "btnSend"), way, [&] { return window.Console.LoopCount >= 2; },
            [&] { return window.Repeating(); }, 3000);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(window.SendRunner().Timer().isActive());
        EXPECT_FALSE(PortOpen(LibraryKind::Esc));
        EXPECT_TRUE(messages.boxes.isEmpty());
    }
}

} // namespace
} // namespace ppu::test
