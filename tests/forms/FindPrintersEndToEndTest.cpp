// "Find printers" of the printer editor against virtual printers bound to loopback
// addresses: found with their models, the listed one marked, the chosen ones added.
#include "FormFindPrinters.h"
#include "FormMain_Mobile.h"
#include "FormPrinterManage.h"
#include "NetworkDiscovery.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

// Drives the printer finder, once through the whole chain of windows and once on its own. The
// first test puts two simulators on different loopback addresses with the same port, lists one of
// them, and opens the editor and the finder by clicks. Those dialogs hold up the code that opens
// them, so the steps inside each are queued as zero-delay timers before the click. Afterwards the
// table rows, the list file and the main window are compared. The second test creates the finder
// directly to check a refused range and a cancelled scan.
class FindPrintersTest : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    void SetUp() override
    {
        const QString program = dir.path() + QLatin1Char('/');
        CopyDeliveredData(program);
        env.ProgramDir = program;
    }
    QString ListPath() const { return env.ProgramDir + QStringLiteral("files/PrinterList.txt"); }
    QByteArray ReadList() const
    {
        QFile file(ListPath());
        // Opened without text mode, so the "\r\n" endings are compared as they are on disk. A file
        // that cannot be opened reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The cells of a row of the finder's table, joined by '|'.
    static QString Row(QTableWidget* table, int row)
    {
        QStringList cells;
        // A cell without an item becomes an empty string, so each column keeps its place between
        // the separators.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return cells.join(u'|');
    }

    QTemporaryDir dir;
    std::unique_ptr<T_frmMain_Mobile> window;
};

TEST_F(FindPrintersTest, FindsVirtualPrintersOnLoopbackAndAddsTheChosenWithTheirModels)
{
    VirtualPrinterProcess plover, kite;
    ASSERT_TRUE(plover.Start({"--family", "Plover", "--listen", "127.0.0.2:0"})) << qPrintable(plover.Log());
    const int port = plover.Port();
    // Takes over the port the system chose for the first printer, because the finder searches a
    // range of addresses on a single port.
    ASSERT_TRUE(kite.Start({"--family", "Kite", "--listen", QStringLiteral("127.0.0.3:%1").arg(port)}))
        << qPrintable(kite.Log());
    const QByteArray listed = QStringLiteral("Plover P58|NET|NET,127.0.0.2:%1\r\n").arg(port).toUtf8();
    QFile file(ListPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(listed);
    file.close();

    window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
    window->show();
    ASSERT_TRUE(messages.boxes.isEmpty());
    T_frmPrinterManage* editor = window->PrinterEditor();
    // A USB printer on this machine, as the device tree would show it.
    editor->SetLocalPrinterSource([](const CatalogueMatch& match) {
        FoundPrinter usb{"USB", "USB", match.Find("Egret E4").Model, "TSPL", "Egret E4", "USB 0483:5743", {}};
        return QList<FoundPrinter>{usb};
    });

    // Filled inside the timer callbacks and checked after them. A failed ASSERT there leaves just
    // the lambda, and searched then stays false.
    bool searched = false;
    QStringList rows;
    // Context object of both timers: once it is destroyed, a pending callback no longer runs. It
    // is declared after the locals they capture, so it goes first.
    QObject scope;
    // Queued before the click on btnAddPrinter further down, so that it runs while the editor is
    // open.
    QTimer::singleShot(0, &scope, [&] {
        ASSERT_TRUE(editor->isVisible());
        // The same arrangement one level deeper: queued before btnFindPrinters is clicked, it runs
        // while the finder is open.
        QTimer::singleShot(0, &scope, [&] {
            T_frmFindPrinters* finder = editor->PrinterFinder();
            ASSERT_TRUE(finder->isVisible());
            finder->findChild<QLineEdit*>("txtRange")->setText("127.0.0.0/24");
            finder->findChild<QSpinBox*>("spnPort")->setValue(port);
            // Created before the click, so the spy is connected before the scan can end.
            QSignalSpy ended(finder, &T_frmFindPrinters::searchEnded);
            finder->findChild<QAbstractButton*>("btnSearch")->click();
            EXPECT_TRUE(finder->Scanning());
            searched = ended.wait(20000);
            auto* table = finder->findChild<QTableWidget*>("tblFound");
            for (int row = 0; row < table->rowCount(); ++row)
                rows << Row(table, row);
            // The USB printer is not wanted this time; the listed one cannot be chosen.
            if (table->rowCount() == 3) {
                EXPECT_EQ(table->item(0, 0)->checkState(), Qt::Checked);
                table->item(0, 0)->setCheckState(Qt::Unchecked);
                EXPECT_FALSE(table->item(1, 0)->flags() & Qt::ItemIsUserCheckable);
            }
            finder->findChild<QAbstractButton*>("btnAdd")->click();
            // Of three rows the USB one was unchecked and the listed one cannot be checked, which
            // leaves the Kite.
            EXPECT_EQ(finder->AddedCount, 1);
            finder->findChild<QAbstractButton*>("btnClose")->click();
        });
        editor->findChild<QAbstractButton*>("btnFindPrinters")->click();
    });
    window->findChild<QAbstractButton*>("btnAddPrinter")->click();

    ASSERT_TRUE(searched);
    const QString net = QStringLiteral("NET,127.0.0.%1:") + QString::number(port);
    EXPECT_EQ(rows, (QStringList{"USB|Egret E4|TSPL||USB 0483:5743|",
                                 net.arg(2) + "|Plover P58|ESC|Ready||in the list",
                                 net.arg(3) + "|Kite Z4|ZPL|Ready||"}));
    // The old content must stay unchanged with one line appended, so neither the USB printer nor a
    // second Plover entry may appear.
    EXPECT_EQ(ReadList(), listed + "Kite Z4|NET|" + net.arg(3).toUtf8() + "\r\n");
    // The editor closed as after OK: the main window shows the new entry, selected.
    EXPECT_FALSE(editor->isVisible());
    auto* list = window->findChild<QTreeView*>("lvPrinterList");
    // Fatal, because row 1 is read next.
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Kite Z4");
    EXPECT_EQ(printer.ActivePrinter.PrinterName, QStringLiteral("Kite Z4"));
    EXPECT_TRUE(messages.boxes.isEmpty());
}

TEST_F(FindPrintersTest, ARangeItCannotTakeIsRefusedAndCancelEndsAScan)
{
    window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
    window->show();
    // The local source returns nothing, so whatever Found() held would come from the network.
    // show() returns at once, so no timers are needed here.
    T_frmFindPrinters finder(ctx, window.get(), [](const CatalogueMatch&) { return QList<FoundPrinter>{}; });
    finder.show();
    auto* range = finder.findChild<QLineEdit*>("txtRange");
    // A /8 range spans 2^24 = 16777216 addresses, far above the limit of 65534 named in the
    // message.
    range->setText("127.0.0.0/8");
    finder.btnSearchClick();
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_EQ(messages.Last().text, "127.0.0.0/8 holds more than 65534 addresses.");
    EXPECT_FALSE(finder.Scanning());

    // A responder that never answers holds the scan for its whole limit; Cancel ends it.
    QTcpServer silent;
    // Port 0 lets the system pick a free one. Listening is enough for a connection to be made, but
    // nothing here ever sends a reply.
    ASSERT_TRUE(silent.listen(QHostAddress("127.0.0.2"), 0));
    range->setText("127.0.0.2");
    finder.findChild<QSpinBox*>("spnPort")->setValue(silent.serverPort());
    QSignalSpy ended(&finder, &T_frmFindPrinters::searchEnded);
    finder.btnSearchClick();
    ASSERT_TRUE(finder.Scanning());
    finder.findChild<QAbstractButton*>("btnCancel")->click();
    // The spy counts a signal that arrives during the wait, so the end has to be reported from the
    // event loop after the click. The wait is no longer than the limit for one host, which ties
    // the end to Cancel and not to that limit running out.
    EXPECT_TRUE(ended.wait(ScanOptions{}.HostLimitMs));
    EXPECT_FALSE(finder.Scanning());
    EXPECT_TRUE(finder.Found().isEmpty());
    EXPECT_TRUE(finder.findChild<QLabel*>("lblStatus")->text().endsWith("The scan was cancelled."));
}

} // namespace
} // namespace ppu::test
