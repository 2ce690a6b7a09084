// The main window, the printer editor and the download windows with the delivered
// language file: in every
// language each caption is set, fits its control, and no two controls overlap.
#include "FontDownload.h"
#include "FormCommandTest.h"
#include "FormContext.h"
#include "FormDownloadFile_TSPL.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "FormFindPrinters.h"
#include "FormMain_Mobile.h"
#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "FormPrinterManage.h"
#include "FormSetCodepage.h"
#include "FormTempletManage.h"
#include "ImageDownload.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ppu::test {
namespace {

QString Describe(const QWidget* w)
{
    // The class name, such as "QLabel", lets a message point at a widget that has no name.
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// Checks every visible named control below top.
void ExpectTidy(QWidget* top)
{
    const QList<QWidget*> all = top->findChildren<QWidget*>();
    for (QWidget* w : all) {
        // Unnamed widgets are left out, and so is what sits on a hidden panel: isVisibleTo asks
        // whether w would show along with top. Panels that share one place and are shown in turn
        // therefore do not count as overlapping.
        if (w->objectName().isEmpty() || !w->isVisibleTo(top))
            continue;
        const std::string name = Describe(w).toStdString();
        const QFontMetrics fm(w->font());
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            EXPECT_FALSE(b->text().isEmpty()) << name;
            // The hint includes the frame or check mark beside the text, so this asks for more
            // room than the text alone.
            EXPECT_LE(b->sizeHint().width(), b->width()) << name << ": " << b->text().toStdString();
            // Height is judged by the font and not by the hint: a button lower than its hint
            // passes as long as a line of text fits.
            EXPECT_LE(fm.height(), b->height()) << name;
        } else if (auto* l = qobject_cast<QLabel*>(w); l && l->pixmap().isNull()) {
            EXPECT_FALSE(l->text().isEmpty()) << name;
            // A wrapping label is measured by the height it needs at its present width, one that
            // does not wrap by the width of its text.
            if (l->wordWrap())
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << name;
            else
                EXPECT_LE(l->sizeHint().width(), l->width()) << name << ": " << l->text().toStdString();
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            EXPECT_FALSE(g->title().isEmpty()) << name;
            // Asks for 16 pixels beyond the title: one 84 wide needs a box of at least 100.
            EXPECT_LE(fm.horizontalAdvance(g->title()) + 16, g->width()) << name;
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            // The whole list is measured, not just the current entry, with 28 pixels added: an
            // entry 72 wide needs a box of at least 100.
            for (int i = 0; i < c->count(); ++i)
                EXPECT_LE(fm.horizontalAdvance(c->itemText(i)) + 28, c->width())
                    << name << ": " << c->itemText(i).toStdString();
        }

        // Inside its parent (below a group box's title), clear of its siblings.
        QWidget* parent = w->parentWidget();
        // These rectangles and geometry() are all in the parent's coordinates, so they can be
        // compared without mapping.
        const QRect room = qobject_cast<QGroupBox*>(parent) ? parent->contentsRect() : parent->rect();
        EXPECT_TRUE(room.contains(w->geometry())) << name << " leaves its parent";
        for (QWidget* other : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other == w || other->objectName().isEmpty() || !other->isVisibleTo(top))
                continue;
            // Siblings that merely touch do not intersect: columns 0 to 9 beside columns 10 to 19
            // pass. A real overlap is reported twice, once from each side.
            EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                << name << " overlaps " << Describe(other).toStdString();
        }
    }
}

// Each test runs once per language option, which the main window receives as its command line. The
// tests bring a window into the state to be measured, often by setting its longest texts directly,
// and hand it to ExpectTidy. The libraries are fakes, so no printer is needed.
class WindowLooks : public ::testing::TestWithParam<const char*>, public WindowContext<FakeLibraries> {
protected:
    void SetUp() override
    {
        const QString program = dir.path() + QLatin1Char('/');
        // Copied before the list is written, so that the list below replaces the delivered one and
        // not the other way round.
        CopyDeliveredData(program);
        // The printer with all nine function buttons, and a long port string.
        QFile list(program + QStringLiteral("files/PrinterList.txt"));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("Egret E4|NET|NET,192.168.100.200\r\nPlover P58|COM|/dev/ttyUSB0,BAUDRATE_115200\r\n"
                   "Crane C3|USB|USB\r\n");
        list.close();
        env.ProgramDir = program;
        // The last argument supplies fixed system ports, so the port boxes hold the same entries
        // whatever the machine has.
        window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QLatin1String(GetParam())}, nullptr, [] {
            return SystemPorts{{QStringLiteral("/dev/ttyUSB0:"), QStringLiteral("/dev/rfcomm0:")},
                               {QStringLiteral("/dev/usb/lp0:")},
                               {}};
        });
        window->show();
        ASSERT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();
    }

    QTemporaryDir dir;
    std::unique_ptr<T_frmMain_Mobile> window;
};

TEST_P(WindowLooks, MainWindowWithNineFunctionButtons)
{
    // The first line of the list is the active printer at start; the nine buttons expected next
    // depend on that.
    ASSERT_EQ(printer.ActivePrinter.PrinterName, QStringLiteral("Egret E4"));
    ASSERT_EQ(window->ButtonSlot, 9);
    EXPECT_FALSE(window->windowTitle().trimmed().isEmpty());
    ExpectTidy(window.get());
    // The state in words, two of them at once (the cover opened to load paper).
    tspl.Answer(QByteArray("\x45\x02"
                           "F@@a\x03\r\n",
                           9));
    window->StateLibraries = ScriptCopies(*this);
    window->findChild<QAbstractButton*>(QStringLiteral("btnRefreshStatus"))->click();
    // The click only starts the query, so events are processed until it has ended, for at most 5
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window->StateQueryRunning(); }, 5000));
    // Proves that both states are present before the window is measured again; with one of them
    // the text would be shorter and the check weaker. Their order counts too.
    ASSERT_EQ(window->LastState().states,
              (QList<PrinterState>{PrinterState::PaperOut, PrinterState::CoverOpen}));
    ExpectTidy(window.get());
}

TEST_P(WindowLooks, PrinterEditorWithEachPortPanel)
{
    // The editor comes from the window and is not created here, so it is closed at the end and not
    // deleted.
    T_frmPrinterManage* editor = window->PrinterEditor();
    editor->EditMode = QStringLiteral("Add");
    editor->show();
    EXPECT_FALSE(editor->windowTitle().isEmpty());
    auto* type = editor->findChild<QComboBox*>(QStringLiteral("cmbPortType"));
    for (int i = 0; i < type->count(); ++i) {
        SCOPED_TRACE(type->itemText(i).toStdString());
        type->setCurrentIndex(i);
        // Called directly because setCurrentIndex emits nothing when the index is already the
        // current one, as it can be for the first entry. The panel has to belong to the type
        // before it is measured.
        editor->cmbPortTypeChange();
        ExpectTidy(editor);
    }
    editor->reject();
}

TEST_P(WindowLooks, FindPrintersWithWhatItFound)
{
    // The longest texts the table shows: a printer of no catalogue model, a listed one.
    T_frmFindPrinters finder(ctx, window.get(), [](const CatalogueMatch&) {
        return QList<FoundPrinter>{
            {"USB",
             "USB",
             "Egret E4",
             "TSPL",
             "Egret E4",
             "Zelk Label Printer, USB 0483:5743, serial E4-0001",
             {PrinterState::PaperOut, PrinterState::CoverOpen}},
            {"COM", "/dev/rfcomm0,BAUDRATE_9600", "", "", "", "Bluetooth 00:11:22:AA:BB:CC, channel 1", {}}};
    });
    finder.show();
    // Runs the search function passed in above. The finds are counted on the next line without a
    // wait, so they must be there when this returns.
    finder.btnSearchClick();
    ASSERT_EQ(finder.Found().size(), 2);
    ExpectTidy(&finder);
    finder.reject();
}

// Each progress and space text at its longest.
TEST_P(WindowLooks, DownloadWindowsAndTheTemplateManager)
{
    T_frmDownloadFont font(ctx, window.get());
    font.show();
    // No download runs here. ProgressText fills the window's own template, so the width measured
    // is that of the caption in the language under test.
    font.findChild<QLabel*>(QStringLiteral("lblProgressInfo"))
        ->setText(FontProtocol::ProgressText(font.ProgressTemplate, 65536, 65536));
    font.findChild<QLabel*>(QStringLiteral("lblWaitInfo"))->setText(font.FlashWaitText);
    ExpectTidy(&font);

    T_frmDownloadImages images(ctx, window.get());
    images.show();
    images.findChild<QLabel*>(QStringLiteral("lblImagesInfo"))
        ->setText(ImagesInfoText(images.ImagesInfoTemplate, 255, 255));
    ExpectTidy(&images);

    T_frmTempletManage templates(ctx, window.get());
    templates.show();
    templates.findChild<QLabel*>(QStringLiteral("lblSpaceInfo"))
        ->setText(SpaceText(templates.SpaceInfoTemplate, {4 * 1024 * 1024, 4 * 1024 * 1024}));
    ExpectTidy(&templates);
    templates.reject();

    T_frmDownloadFile_TSPL files(ctx, window.get());
    files.show();
    ExpectTidy(&files);
}

TEST_P(WindowLooks, TestToolDialogs)
{
    const auto look = [](QDialog& dialog) {
        dialog.show();
        // ExpectTidy's messages name the control but not its window, so the trace adds the dialog.
        SCOPED_TRACE(dialog.objectName().toStdString());
        EXPECT_FALSE(dialog.windowTitle().isEmpty());
        ExpectTidy(&dialog);
        dialog.reject();
    };
    T_frmPrintTextLabel label(ctx, window.get());
    label.PaperWidth = QStringLiteral("108");
    look(label);
    T_frmPrintText plain(ctx, window.get());
    look(plain);
    T_frmCommandTest console(ctx, window.get());
    look(console);
    // Both code page lists: the default one, and the CPCL names for a CPCL printer.
    for (const char* name : {"Plover P58", "Crane C3"}) {
        // The list depends on the printer's name, so the name is set before the dialog is
        // constructed, and each name gets a new dialog.
        printer.ActivePrinter.PrinterName = QLatin1String(name);
        T_frmSetCodepage codePages(ctx, window.get());
        look(codePages);
    }
}

// Five tests in four languages make 20 runs.
INSTANTIATE_TEST_SUITE_P(Languages, WindowLooks, ::testing::Values("-CN", "-EN", "-TW", "-JP"));

} // namespace
} // namespace ppu::test
