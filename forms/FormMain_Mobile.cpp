/*
 * Runs the main window: it fills the printer list, makes the selected row the active printer, and
 * turns button clicks into dialogs or exchanges with that printer. Selecting a row activates its
 * printer, shows the buttons its features allow and, when switched on, asks for its state on a
 * separate thread. The answer comes back as a queued call, and a generation number tells a current
 * answer from one that no longer matters. A stopped query may hold its port a while longer, so it
 * is kept aside until it ends. Handlers that need the port first call settleStateQuery or
 * stateAllowsPrinting, which leave no query running.
 */
#include "FormMain_Mobile.h"

#include "ConnectionTest.h"
#include "ConsoleCommands.h"
#include "DialogSupport.h"
#include "FleetWindow.h"

#include "FontSettings.h"
#include "FormCommandTest.h"
#include "FormDownloadFont.h"
#include "FormDownloadImages.h"
#include "FormPrintText.h"
#include "FormPrintText_Label.h"
#include "FormPrinterManage.h"
#include "FormSetCodepage.h"
#include "FormTempletManage.h"
#include "ParameterFormFactory.h"
#include "PrinterActions.h"
#include "PrinterListStore.h"
#include "PrinterListView.h"
#include "QtServices.h"
#include "QtTranslations.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <utility>

namespace ppu {
// The order matters: AddFleetActions needs the list widget that buildControls makes, and
// FormCreate must store the language before the first show reads it. No list or translated text is
// loaded here; that waits for FormShow.
T_frmMain_Mobile::T_frmMain_Mobile(FormContext& ctx, const QStringList& arguments, QWidget* parent,
                                   PortSource ports)
    : QMainWindow(parent), ctx_(ctx), ports_(std::move(ports))
{
    setObjectName(QStringLiteral("frmMain_Mobile"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    buildControls();
    AddFleetActions(ctx_, lvPrinterList, [this] { settleStateQuery(); });
    setFixedSize(ClientWidth, ClientHeight);
    // Half the fixed client size is taken off the screen's centre: 497 / 2 = 248 and 567 / 2 = 283
    // pixels. Without a primary screen the window system chooses the place.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    FormCreate(arguments);
}

T_frmMain_Mobile::~T_frmMain_Mobile()
{
    // The queries' threads end before the window they report to.
    query_.reset();
    // A stateQueryEnded call that a query has already posted does not run after this: Qt discards
    // the events still queued for an object when that object is destroyed.
    retired_.clear();
}

// The editor is a child of this window, so Qt deletes it with the window. The same object serves
// each later edit, so callers set its Edit fields anew before they run it.
T_frmPrinterManage* T_frmMain_Mobile::PrinterEditor()
{
    if (editor_ == nullptr)
        editor_ = new T_frmPrinterManage(ctx_, this, ports_);
    return editor_;
}

// The captions set here stand only until InitLanguage replaces them at the first show. Widgets
// inside gpbFunction are placed relative to that box, the others relative to the client area.
void T_frmMain_Mobile::buildControls()
{
    setWindowTitle(QStringLiteral("Zelk便携打印机工具"));
    auto* client = new QWidget(this);
    setCentralWidget(client);

    lblPrinterList = Named(new QLabel(QStringLiteral("打印机列表："), client), "lblPrinterList");
    lblPrinterList->setGeometry(8, 6, 361, 20);
    lvPrinterList = Named(new PrinterListView(client), "lvPrinterList");
    lvPrinterList->setGeometry(8, 28, 361, 134);
    connect(lvPrinterList, &PrinterListView::listClicked, this, [this] { lvPrinterListClick(); });

    btnAddPrinter = Named(new QPushButton(QStringLiteral("添加打印机"), client), "btnAddPrinter");
    btnModifyPrinter = Named(new QPushButton(QStringLiteral("修改打印机"), client), "btnModifyPrinter");
    btnDeletePrinter = Named(new QPushButton(QStringLiteral("删除打印机"), client), "btnDeletePrinter");
    btnConnectTest = Named(new QPushButton(QStringLiteral("连接测试"), client), "btnConnectTest");
    int top = 28;
    // The tops come out as 28, 62, 96 and 130, so the last button ends at 162, level with the
    // lower edge of the list (28 + 134).
    for (QPushButton* b : {btnAddPrinter, btnModifyPrinter, btnDeletePrinter, btnConnectTest}) {
        b->setGeometry(377, top, 112, 32);
        top += 34;
    }

    // The selected printer's state, in words, under the list.
    lblStatus = Named(new QLabel(QStringLiteral("状态："), client), "lblStatus");
    lblStatus->setGeometry(8, 168, 60, 26);
    lblStatusWords = Named(new QLabel(client), "lblStatusWords");
    lblStatusWords->setGeometry(68, 168, 301, 26);
    lblStatusWords->setTextFormat(Qt::PlainText);
    btnRefreshStatus = Named(new QPushButton(QStringLiteral("刷新"), client), "btnRefreshStatus");
    btnRefreshStatus->setGeometry(377, 166, 112, 28);
    ConnectAction(btnRefreshStatus, [this] { btnRefreshStatusClick(); });

    gpbFunction = Named(new QGroupBox(QStringLiteral("功能"), client), "gpbFunction");
    gpbFunction->setGeometry(8, 198, 481, 315);
    btnPrintText = Named(new QPushButton(QStringLiteral("打印测试文本"), gpbFunction), "btnPrintText");
    btnSetCodepage = Named(new QPushButton(QStringLiteral("代码页设置"), gpbFunction), "btnSetCodepage");
    btnPrintConfigInfo =
        Named(new QPushButton(QStringLiteral("配置信息打印"), gpbFunction), "btnPrintConfigInfo");
    btnDownloadFont = Named(new QPushButton(QStringLiteral("字库下载"), gpbFunction), "btnDownloadFont");
    btnTempletManage = Named(new QPushButton(QStringLiteral("模板管理"), gpbFunction), "btnTempletManage");
    btnParameterSetting =
        Named(new QPushButton(QStringLiteral("参数设置"), gpbFunction), "btnParameterSetting");
    Button1 = Named(new QPushButton(QStringLiteral("查询打印长度"), gpbFunction), "Button1");
    btnCommandTest = Named(new QPushButton(QStringLiteral("指令测试"), gpbFunction), "btnCommandTest");
    btnDownloadImages = Named(new QPushButton(QStringLiteral("图片下载"), gpbFunction), "btnDownloadImages");
    // Until the first selection the buttons stand in their design order.
    ButtonSlot = 0;
    for (QPushButton* b :
         {btnPrintText, btnSetCodepage, btnPrintConfigInfo, btnDownloadFont, btnTempletManage,
          btnParameterSetting, Button1, btnCommandTest, btnDownloadImages}) {
        // The size is set only here, because SetBtnPosi just moves a button. Nine buttons fill
        // five rows: the last starts at 27 + 4 * 58 = 259 and ends at 300, inside the box's height
        // of 315.
        b->resize(ButtonWidth, ButtonHeight);
        SetBtnPosi(b);
    }

    btnDFU = Named(new QPushButton(QStringLiteral("固件更新"), client), "btnDFU");
    // The 8 is the left edge of gpbFunction. Adding it lines this button up with the left column
    // inside the box, at 8 + 33 = 41.
    btnDFU->setGeometry(8 + LeftColumnX, 520, ButtonWidth, ButtonHeight);
    btnQuit = Named(new QPushButton(QStringLiteral("退出"), client), "btnQuit");
    MarkStopControl(btnQuit); // takes clicks while the window waits for the printer
    btnQuit->setGeometry(8 + RightColumnX, 520, ButtonWidth, ButtonHeight);

    connect(btnAddPrinter, &QPushButton::clicked, this, [this] { btnAddPrinterClick(); });
    connect(btnModifyPrinter, &QPushButton::clicked, this, [this] { btnModifyPrinterClick(); });
    connect(btnDeletePrinter, &QPushButton::clicked, this, [this] { btnDeletePrinterClick(); });
    ConnectAction(btnConnectTest, [this] { btnConnectTestClick(); });
    ConnectAction(btnPrintConfigInfo, [this] { btnPrintConfigInfoClick(); });
    ConnectAction(Button1, [this] { Button1Click(); });
    connect(btnParameterSetting, &QPushButton::clicked, this, [this] { btnParameterSettingClick(); });
    connect(btnDownloadFont, &QPushButton::clicked, this, [this] { btnDownloadFontClick(); });
    connect(btnDownloadImages, &QPushButton::clicked, this, [this] { btnDownloadImagesClick(); });
    connect(btnTempletManage, &QPushButton::clicked, this, [this] { btnTempletManageClick(); });
    connect(btnPrintText, &QPushButton::clicked, this, [this] { btnPrintTextClick(); });
    connect(btnCommandTest, &QPushButton::clicked, this, [this] { btnCommandTestClick(); });
    connect(btnSetCodepage, &QPushButton::clicked, this, [this] { btnSetCodepageClick(); });
    ConnectAction(btnDFU, [this] { btnDFUClick(); });
    connect(btnQuit, &QPushButton::clicked, this, [this] { btnQuitClick(); });
}

void T_frmMain_Mobile::FormCreate(const QStringList& arguments)
{
    ctx_.texts.LanguageId = LanguageSwitchOf(arguments);
}

// Qt also sends a show event when a hidden window is shown again, so shown_ limits the start-up to
// the first one. It is set before FormShow runs, because an error box opened there runs an event
// loop in which another show event could arrive.
void T_frmMain_Mobile::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void T_frmMain_Mobile::FormShow()
{
    // A step that fails is reported and the remaining steps do not run; the window
    // stays up with what was set so far.
    runReported([this] {
        // The data file names are fixed (Environment); the program directory is the
        // one already chosen, else the executable's.
        InitEnvironment(ctx_.env, ctx_.texts, ctx_.env.ProgramDir);
        // Qt's own texts (standard buttons, the file dialog) follow the program's language.
        InstallQtTranslations(ctx_.texts.LanguageId);

        // The icon file holds the icon in several sizes; each is decoded once, here.
        const QString iconPath = ctx_.env.IconPath();
        // The loop ends when there is no further image, or at the first one that cannot be
        // decoded. A missing or unreadable file gives no image at all, which leaves the icon null.
        QImageReader iconReader(iconPath);
        QIcon icon;
        for (QImage image = iconReader.read(); !image.isNull();
             image = iconReader.jumpToNextImage() ? iconReader.read() : QImage())
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
        if (icon.isNull()) {
            const QString text = ctx_.Global("_Err_LoadIcon");
            // Both values go in with one arg call, so a percent sign followed by a digit in the
            // path is not taken for a placeholder. A text without %2 cannot hold both values, and
            // the path with the reader's own error is shown instead.
            throw std::runtime_error((text.contains(QLatin1String("%2"))
                                          ? text.arg(iconPath, iconReader.errorString())
                                          : iconPath + QStringLiteral(": ") + iconReader.errorString())
                                         .toStdString());
        }
        setWindowIcon(icon);

        SkipReselect = false;
        // This must come before LoadPrinterList: InitLanguage ends by filling the catalogue, and
        // the selection made while loading the list looks up the printer's features there.
        InitLanguage();
        LoadPrinterList();
        // The button depends on the row count, so this follows the loading of the list.
        updateDeleteEnabled();
        ApplyFontSettings(this, ctx_.texts);
        // This comes last because it may open a message box, and by then the captions and the list
        // are in place behind it.
        reportMissingFont();
    });
}

// CaptionFace names the missing font through its last argument; an empty name means there is
// nothing to report.
void T_frmMain_Mobile::reportMissingFont()
{
    QString missing;
    CaptionFace(ctx_.texts.FontName, ctx_.texts.LanguageId, &missing);
    if (missing.isEmpty())
        return;
    // Without the font the language's own text may not show either, so the English one
    // follows it, and it goes to standard error as well.
    const QString key = QStringLiteral("_Msg_FontMissing");
    const QString english =
        ctx_.texts.ReadIniText(QLatin1String(TextStore::LanguageFileName), QStringLiteral("1033"), key)
            .arg(missing);
    std::fprintf(stderr, "PortablePrinterUtility: %s\n", qPrintable(english));
    ctx_.ShowInformation(ctx_.texts.TextOf(key).arg(missing) + QStringLiteral("\n\n") + english);
}

// Each text is looked up under the window's name followed by the widget's own name, so a renamed
// widget needs its key changed too. The delete question is kept in DeletePrompt for
// btnDeletePrinterClick.
void T_frmMain_Mobile::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.MainWindowCaption());
    lblPrinterList->setText(t.TextOf(QStringLiteral("FormMain_Mobile_lblPrinterList")));
    btnAddPrinter->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnAddPrinter")));
    btnModifyPrinter->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnModifyPrinter")));
    btnDeletePrinter->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnDeletePrinter")));
    btnConnectTest->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnConnectTest")));
    lblStatus->setText(t.TextOf(QStringLiteral("FormMain_Mobile_lblStatus")));
    btnRefreshStatus->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnRefreshStatus")));
    gpbFunction->setTitle(t.TextOf(QStringLiteral("FormMain_Mobile_gpbFunction")));
    btnSetCodepage->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnSetCodepage")));
    btnPrintText->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnPrintText")));
    btnCommandTest->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnCommandTest")));
    btnPrintConfigInfo->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnPrintConfigInfo")));
    btnParameterSetting->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnParameterSetting")));
    btnTempletManage->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnTempletManage")));
    btnDownloadFont->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnDownloadFont")));
    Button1->setText(t.TextOf(QStringLiteral("FormMain_Mobile_Button1")));
    btnDFU->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnDFU")));
    btnQuit->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnQuit")));
    btnDownloadImages->setText(t.TextOf(QStringLiteral("FormMain_Mobile_btnDownloadImages")));
    DeletePrompt = t.TextOf(QStringLiteral("FormMain_Mobile_MSGDeletePrinter"));
    LoadStartupLists(ctx_.catalogue, ctx_.texts);
}

// The store is made again only when the list's path changes. Replacing it on each call would lose
// what it remembers about the rows, which later changes and deletions rely on. The path comes from
// the environment, so InitEnvironment has to run first.
PrinterListStore& T_frmMain_Mobile::ListStore()
{
    const QString path = ctx_.env.PrinterListPath();
    if (!listStore_ || listStore_->Path() != path)
        listStore_ = std::make_unique<PrinterListStore>(path);
    return *listStore_;
}

// The click handler is called directly, so that the first printer becomes active and its buttons
// are laid out without a click by the user. Errors from the store pass to the caller, which runs
// this inside runReported.
void T_frmMain_Mobile::LoadPrinterList()
{
    lvPrinterList->SetLines(ListStore().LoadWithFirstRunEntry(ctx_.env.CompanyPrinterList));
    lvPrinterList->SelectRow(0);
    lvPrinterListClick();
}

void T_frmMain_Mobile::showListAgain(int row)
{
    runReported([this, row] {
        lvPrinterList->SetLines(ListStore().LoadWithFirstRunEntry(ctx_.env.CompanyPrinterList));
        // A row past the end becomes the last one: with four rows left, row 4 gives 3. The inner
        // max keeps the upper bound at 0 for an empty list, since clamp is undefined when the
        // upper bound lies below the lower.
        lvPrinterList->SelectRow(std::clamp(row, 0, std::max(0, lvPrinterList->RowCount() - 1)));
        SkipReselect = true;
        lvPrinterListClick();
    });
    // This stands outside the reported step, so the button matches the rows shown even when
    // reading the list failed.
    updateDeleteEnabled();
}

// SelectedIndex follows each valid selection, so the row can be restored when a click on empty
// space clears it.
void T_frmMain_Mobile::lvPrinterListClick()
{
    const int row = lvPrinterList->SelectedRow();
    if (row >= 0) {
        SelectedIndex = row;
        const PrinterEntry entry = lvPrinterList->Entry(row);
        // A failed create is reported; the selection stays and the buttons are laid out.
        const int created = ctx_.printer.ActivatePrinter(entry.PrinterName, entry.PortString);
        if (created != 0)
            ctx_.ShowOutcome(ctx_.printer.LastOutcome());
        // The layout reads ActivePrinter, so it has to follow ActivatePrinter.
        InitCtlRight();
        // What was shown belongs to the printer selected before, and so does a query
        // still on its way.
        retireStateQuery();
        // The old report is cleared before showState is called, because showState takes the
        // tooltip's raw bytes from lastState_.
        lastState_ = {};
        showState({}, false);
        // Asked once the selection shows, so that choosing a printer never waits for it.
        if (AskStateOnSelection && created == 0)
            QTimer::singleShot(0, this, [this] { QueryState(); });
        return;
    }
    // No row is selected here, so the last one is put back, unless SkipReselect is set. The flag
    // is used up by the first call that gets here; a call that finds a selected row leaves it as
    // it is.
    if (!SkipReselect)
        lvPrinterList->SelectRow(SelectedIndex);
    else
        SkipReselect = false;
}

// Hidden buttons take no slot, so the visible ones close up in the order of the table. A printer
// that offers only text printing and the command test gets both in the first row, at x 33 and 257.
void T_frmMain_Mobile::InitCtlRight()
{
    const PrinterFeatureSet offered = ctx_.catalogue.FeaturesOf(ctx_.printer.ActivePrinter.PrinterName);

    ButtonSlot = 0;
    const std::pair<QPushButton*, PrinterFeature> buttons[] = {
        {btnPrintText, PrinterFeature::PrintText},
        {btnSetCodepage, PrinterFeature::CodePage},
        {btnPrintConfigInfo, PrinterFeature::ConfigPage},
        {btnDownloadFont, PrinterFeature::DownloadFont},
        {btnTempletManage, PrinterFeature::FileManagement},
        {btnParameterSetting, PrinterFeature::ParameterSetting},
        {Button1, PrinterFeature::PrintLength},
        {btnCommandTest, PrinterFeature::CommandTest},
        {btnDownloadImages, PrinterFeature::DownloadImages},
    };
    for (const auto& [button, feature] : buttons) {
        const bool shown = offered.Has(feature);
        button->setVisible(shown);
        if (shown)
            SetBtnPosi(button);
    }
}

// Slots run left to right, two to a row. Slot 5 gives the top 27 + 2 * 58 = 143 and, being odd,
// the right column at 257. Whoever lays out a new set must first reset ButtonSlot to 0.
void T_frmMain_Mobile::SetBtnPosi(QPushButton* button)
{
    const int top = TopOffset + (ButtonSlot / 2) * RowPitch;
    const int left = ButtonSlot % 2 == 0 ? LeftColumnX : RightColumnX;
    button->move(left, top);
    ++ButtonSlot;
}

// Handlers call this so that the row shown as selected is the printer they work with. The click
// handler is not called: the active printer has not changed, and activating it again is not
// needed.
void T_frmMain_Mobile::reselect()
{
    if (lvPrinterList->SelectedRow() < 0)
        lvPrinterList->SelectRow(SelectedIndex);
}

// The last remaining entry cannot be deleted from here; the button needs at least two rows.
void T_frmMain_Mobile::updateDeleteEnabled()
{
    btnDeletePrinter->setEnabled(lvPrinterList->RowCount() > 1);
}

void T_frmMain_Mobile::btnAddPrinterClick()
{
    settleStateQuery();
    reselect();
    T_frmPrinterManage* editor = PrinterEditor();
    editor->EditMode = QStringLiteral("Add");
    editor->exec();
    // A cancelled edit leaves the list and the active printer alone.
    if (editor->ListSaved) {
        runReported([this] {
            LoadPrinterList();
            lvPrinterList->SelectRow(lvPrinterList->RowCount() - 1);
            // LoadPrinterList has already made row 0 active, so the handler must run again for the
            // last row to become the active printer.
            lvPrinterListClick();
        });
    }
    updateDeleteEnabled();
}

void T_frmMain_Mobile::btnModifyPrinterClick()
{
    settleStateQuery();
    reselect();
    // SelectedIndex can lie outside the list, for instance when the list is empty and the index
    // still has its initial 0. Entry is not called with such a row.
    if (SelectedIndex < 0 || SelectedIndex >= lvPrinterList->RowCount())
        return;
    const PrinterEntry entry = lvPrinterList->Entry(SelectedIndex);
    T_frmPrinterManage* editor = PrinterEditor();
    editor->EditMode = QStringLiteral("Modify");
    editor->EditIndex = SelectedIndex;
    editor->EditName = entry.PrinterName;
    editor->EditPortType = entry.PortType;
    editor->EditPort = entry.PortString;
    // The editor gets the very store the list was loaded through, so that its change is matched to
    // the row as it was read. The pointer is lent for this run only and taken back afterwards.
    editor->ListStore = &ListStore();
    editor->exec();
    editor->ListStore = nullptr;
    // The changed printer is selected again where the list now holds it; an entry another
    // copy removed meanwhile has been reported, and the list shows what the file holds.
    if (editor->ListSaved || editor->EntryGone)
        showListAgain(editor->EntryGone ? SelectedIndex : editor->EditIndex);
    updateDeleteEnabled();
}

void T_frmMain_Mobile::btnDeletePrinterClick()
{
    reselect();
    const TextStore& t = ctx_.texts;
    if (!ctx_.messages.Confirm(t.Global(QStringLiteral("_MSG_Title_Warn")), DeletePrompt))
        return;
    // The row is read again after the question, and nothing is deleted when none is selected by
    // then.
    const int i = lvPrinterList->SelectedRow();
    if (i < 0)
        return;
    // The entry is copied now because its name is needed for the message when the store no longer
    // finds it.
    const PrinterEntry doomed = lvPrinterList->Entry(i);
    int removedAt = PrinterListStore::EntryGone;
    try {
        // The entry of this row, wherever another copy of the utility has moved it.
        removedAt = ListStore().DeletePrinterEntry(i);
    } catch (const PrinterListError& e) {
        // The file still holds the printer, so the list keeps showing it.
        lvPrinterList->SelectRow(i);
        reportError(e.Describe(ctx_.texts));
        return;
    }
    // When the entry is already gone, the list is still reloaded and the old row number is used.
    // After a deletion, the entry that moved up into the freed row is selected: removing row 1 of
    // four selects the former row 2.
    if (removedAt == PrinterListStore::EntryGone)
        reportError(ctx_.texts.TextOf(QStringLiteral("_ErrList_EntryGone")).arg(doomed.PrinterName));
    // What another copy added or changed meanwhile shows too.
    showListAgain(removedAt == PrinterListStore::EntryGone ? i : removedAt);
}

void T_frmMain_Mobile::btnConnectTestClick()
{
    settleStateQuery();
    reselect();
    TestConnection(ctx_, ctx_.printer.ActivePrinter.PortString);
}

// This asks whether or not AskStateOnSelection is set. A refusal by QueryState is ignored, so a
// click while a query runs changes nothing.
void T_frmMain_Mobile::btnRefreshStatusClick()
{
    reselect();
    QueryState();
}

void T_frmMain_Mobile::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a state query that takes too long for the user.
    if (event->key() == Qt::Key_Escape && StateQueryRunning()) {
        CancelStateQuery();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// A true result means that a query runs or is waiting to start, and StateQueryRunning holds in
// both cases. Only a stopped query on the same port delays the new one; one still ending on
// another port runs beside it.
bool T_frmMain_Mobile::QueryState()
{
    // One exchange at a time on a port: not while another one or a dialog holds it (the
    // query comes back with the next selection or Refresh).
    if (StateQueryRunning() || ctx_.printer.PortsInUse() || QApplication::activeModalWidget() != nullptr)
        return false;
    showState(ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_StateAsking")), false);
    // Finished queries are dropped first, so that only those still at work can hold up the new
    // one.
    reapStateQueries();
    if (retiredQueryOn(ctx_.printer.ActivePrinter.PortString)) {
        queryDeferred_ = true;
        return true;
    }
    // The callback and the time limit both carry this number, so either can tell later whether it
    // still concerns the current query.
    const unsigned generation = ++queryGeneration_;
    query_ = std::make_unique<BackgroundStatusQuery>(
        ctx_.catalogue, ctx_.printer.ActivePrinter, StateLibraries, [this, generation] {
            // The queued call moves the report from the query's thread to the window's, where
            // widgets may be touched.
            QMetaObject::invokeMethod(
                this, [this, generation] { stateQueryEnded(generation); }, Qt::QueuedConnection);
        });
    // This timer is not stopped when the query ends sooner. When it fires late, query_ is null or
    // the generation has moved on, and stateQueryTimedOut returns at once.
    QTimer::singleShot(StatusQueryLimitMs, this, [this, generation] { stateQueryTimedOut(generation); });
    return true;
}

// Stopped queries report here too. Their generation no longer matches, so their result is not
// shown, but their end may free the port for a query that was put off.
void T_frmMain_Mobile::stateQueryEnded(unsigned generation)
{
    if (query_ != nullptr && generation == queryGeneration_ && query_->Finished()) {
        // The query is moved out first, so StateQueryRunning no longer counts it while its result
        // is shown. The object goes away at the end of this block.
        const std::unique_ptr<BackgroundStatusQuery> ended = std::move(query_);
        showQueryResult(ended->Result());
    }
    reapStateQueries();
    if (queryDeferred_ && !retiredQueryOn(ctx_.printer.ActivePrinter.PortString)) {
        // The flag has to be cleared before the call, since QueryState refuses while
        // StateQueryRunning is true, and the flag alone makes it so.
        queryDeferred_ = false;
        QueryState();
    }
}

void T_frmMain_Mobile::stateQueryTimedOut(unsigned generation)
{
    if (query_ == nullptr || generation != queryGeneration_)
        return;
    // The answer has come (its report is on its way to the window) or it never will.
    if (query_->Finished()) {
        const std::unique_ptr<BackgroundStatusQuery> ended = std::move(query_);
        showQueryResult(ended->Result());
        return;
    }
    // Once retired, the query cannot overwrite the "no answer" shown below, even if its reply
    // still arrives.
    retireStateQuery();
    lastState_ = StatusReport{{PrinterState::NoAnswer}, {}};
    showState(StateWords(ctx_.texts, lastState_.states), lastState_.StopsPrinting());
}

// A successful exchange, or one that ended without an answer, keeps the report it brought. A
// cancelled one clears it, and any other failure is replaced by a plain "no answer" without raw
// bytes.
void T_frmMain_Mobile::showQueryResult(const StatusQueryResult& result)
{
    lastState_ = result.report;
    if (result.cancelled) {
        lastState_ = {};
        showState(ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_StateStopped")), false);
        return;
    }
    if (!result.result.Ok() && result.result.step != ExchangeStep::NoAnswer) {
        // The port cannot be reached: the printer answers nothing; why, the connection
        // test tells.
        lastState_ = StatusReport{{PrinterState::NoAnswer}, {}};
    }
    showState(StateWords(ctx_.texts, lastState_.states), lastState_.StopsPrinting());
}

// This also covers a query that was only put off: there is no thread to stop then, but the waiting
// flag is cleared and the line says stopped.
void T_frmMain_Mobile::CancelStateQuery()
{
    if (!StateQueryRunning())
        return;
    retireStateQuery();
    lastState_ = {};
    showState(ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_StateStopped")), false);
}

// This does not wait for the thread. Raising the generation makes the query's pending report and
// time limit stale, and the object is kept in retired_ until it has ended, because it may still
// use its port.
void T_frmMain_Mobile::retireStateQuery()
{
    queryDeferred_ = false;
    if (query_ == nullptr)
        return;
    ++queryGeneration_;
    query_->Cancel();
    retired_.push_back(std::move(query_));
}

void T_frmMain_Mobile::reapStateQueries()
{
    std::erase_if(retired_, [](const std::unique_ptr<BackgroundStatusQuery>& q) { return q->Finished(); });
}

// A finished query does not count even before it is removed, so the answer does not depend on
// reapStateQueries having run.
bool T_frmMain_Mobile::retiredQueryOn(const QString& port) const
{
    return std::any_of(retired_.begin(), retired_.end(),
                       [&port](const std::unique_ptr<BackgroundStatusQuery>& q) {
                           return !q->Finished() && q->Printer().PortString == port;
                       });
}

// This blocks the window until the last stopped query has ended. Afterwards query_ is null,
// nothing is put off and retired_ is empty. Reports still queued from those queries carry an old
// generation and are ignored.
void T_frmMain_Mobile::settleStateQuery()
{
    if (StateQueryRunning())
        CancelStateQuery();
    // A stopped query ends at its next read, or when its connect's limit runs out.
    for (const std::unique_ptr<BackgroundStatusQuery>& q : retired_)
        q->Wait();
    retired_.clear();
}

// The tooltip shows the raw answer from lastState_, not from the arguments, so callers update
// lastState_ before they call this.
void T_frmMain_Mobile::showState(const QString& words, bool stopsPrinting)
{
    lblStatusWords->setText(words);
    // Until a printer has been asked there is nothing to show.
    lblStatusWords->setVisible(!words.isEmpty());
    // A state that stops printing stands out.
    lblStatusWords->setStyleSheet(stopsPrinting ? QStringLiteral("color: #c00000; font-weight: bold;")
                                                : QString());
    lblStatusWords->setToolTip(lastState_.raw.isEmpty() ? QString() : BytesToHex(lastState_.raw).trimmed());
}

bool T_frmMain_Mobile::stateAllowsPrinting()
{
    // A query on its way is waited for; otherwise the printer is asked now.
    if (!AskStateOnSelection || (!StateQueryRunning() && !QueryState())) {
        // No state is asked for when the switch is off, or when QueryState refuses because a port
        // is in use or a dialog is open. The action then goes ahead without a question.
        settleStateQuery();
        return true;
    }
    // The window waits as it waits for any exchange: Escape or closing it stops the wait,
    // and then nothing is sent.
    ctx_.pause.Rearm();
    QElapsedTimer clock;
    clock.start();
    // The click handler has not returned yet, so the loop looks for the end of the query and the
    // time limit itself, and calls the same handlers with the current generation. stateQueryEnded
    // may start a query that was put off; StateQueryRunning then stays true and the wait goes on.
    while (StateQueryRunning()) {
        if (query_ != nullptr && query_->Finished()) {
            stateQueryEnded(queryGeneration_);
            continue;
        }
        if (query_ != nullptr && clock.elapsed() >= StatusQueryLimitMs) {
            stateQueryTimedOut(queryGeneration_);
            continue;
        }
        // A false result means the user broke off the wait. The query is stopped and the caller
        // opens no dialog.
        if (!ctx_.pause.Sleep(10)) {
            CancelStateQuery();
            return false;
        }
        // A query put off until a stopped one has left the port starts when that one
        // reports its end, whether or not the wait ran the event loop.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
    // A query that ran out of time is only retired and may still hold the port, so it is waited
    // for before the caller's dialog needs that port.
    settleStateQuery();
    if (ctx_.pause.Interrupted())
        return false;
    // A printer that gave no answer passes without a question, although that state may count as
    // one that stops printing. Only a reported state asks the user.
    const bool stops = lastState_.StopsPrinting() && !lastState_.Has(PrinterState::NoAnswer);
    if (!stops)
        return true;
    return ctx_.messages.Confirm(ctx_.Global("_MSG_Title_Warn"),
                                 ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_MSGStateStopsPrinting"))
                                     .arg(lblStatusWords->text()));
}

void T_frmMain_Mobile::btnPrintConfigInfoClick()
{
    settleStateQuery();
    const ExchangeOutcome result = PrintConfigurationPage(ctx_.printer);
    if (!result.Ok())
        ctx_.ShowOutcome(result);
}

void T_frmMain_Mobile::Button1Click()
{
    settleStateQuery();
    const PrintedLength length = QueryPrintedLength(ctx_.printer);
    if (!length.result.Ok()) {
        // A failure with a text of its own is shown with that text; an empty text means the
        // general outcome message serves.
        const QString codeText = PrintedLengthCodeText(length.result);
        if (codeText.isEmpty())
            ctx_.ShowOutcome(length.result);
        else
            ctx_.ShowError(codeText);
        return;
    }
    QString message = ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_Button1MSG"));
    // Only the first {1} is replaced, over its three characters. The placeholder is not in the
    // form QString::arg understands, and a text without it is shown unchanged.
    const qsizetype at = message.indexOf(QStringLiteral("{1}"));
    if (at >= 0)
        message.replace(at, 3, QString::number(length.Shown()));
    ctx_.ShowInformation(message);
}

void T_frmMain_Mobile::btnDFUClick()
{
    settleStateQuery();
    // After the request the printer takes the next bytes as firmware, and only the update
    // tool sends them: without the tool nothing is sent, and the user confirms first.
    const QString tool = ctx_.env.FirmwareToolPath();
    // The tool is looked for before the question, so the user is not asked to confirm an update
    // that could not go on.
    if (!ctx_.env.FirmwareToolPresent()) {
        ctx_.ShowError(ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_ErrNoUpdateTool")).arg(tool));
        return;
    }
    if (!ctx_.messages.Confirm(ctx_.Global("_MSG_Title_Warn"),
                               ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_AskFirmwareUpdate"))))
        return;
    // The request that did not reach the printer leaves it as it was: no tool then.
    if (const ExchangeOutcome result = RequestFirmwareUpdate(ctx_.printer); !result.Ok()) {
        ctx_.ShowOutcome(result);
        return;
    }
    // The printer has already accepted the request at this point, so a tool that fails to start is
    // reported with its path.
    if (!ctx_.launcher.StartDetached(tool, {}))
        ctx_.ShowError(ctx_.texts.TextOf(QStringLiteral("FormMain_Mobile_ErrUpdateToolStart")).arg(tool));
}

void T_frmMain_Mobile::btnParameterSettingClick()
{
    // The state is not checked here, so the settings can be opened without a question for a
    // printer whose state stops printing.
    settleStateQuery();
    OpenParameterForm(ctx_);
}

void T_frmMain_Mobile::btnDownloadFontClick()
{
    if (!stateAllowsPrinting())
        return;
    // The dialog lives only for this statement: exec returns when it closes, and it is destroyed
    // before the window can delete it as a child.
    T_frmDownloadFont(ctx_, this).exec();
}

void T_frmMain_Mobile::btnDownloadImagesClick()
{
    if (!stateAllowsPrinting())
        return;
    T_frmDownloadImages(ctx_, this).exec();
}

void T_frmMain_Mobile::btnTempletManageClick()
{
    if (!stateAllowsPrinting())
        return;
    T_frmTempletManage(ctx_, this).exec();
}

void T_frmMain_Mobile::btnPrintTextClick()
{
    if (!stateAllowsPrinting())
        return;
    // The protocol of the active printer decides the dialog. The label dialog gets the paper width
    // from the catalogue before it runs; the plain text dialog needs none from here.
    if (ctx_.printer.ActivePrinter.ProtocolKind == ProtocolKind::Tspl) {
        T_frmPrintTextLabel dialog(ctx_, this);
        dialog.PaperWidth = ctx_.catalogue.PaperWidthOf(ctx_.printer.ActivePrinter.PrinterName);
        dialog.exec();
        return;
    }
    T_frmPrintText dialog(ctx_, this);
    dialog.exec();
}

void T_frmMain_Mobile::btnCommandTestClick()
{
    settleStateQuery();
    T_frmCommandTest dialog(ctx_, this);
    dialog.exec();
}

void T_frmMain_Mobile::btnSetCodepageClick()
{
    settleStateQuery();
    T_frmSetCodepage dialog(ctx_, this);
    dialog.exec();
}

void T_frmMain_Mobile::btnQuitClick()
{
    QApplication::quit();
}

void T_frmMain_Mobile::reportError(const QString& text)
{
    ctx_.ShowError(text);
}

// Handlers are tried in order, so the two that can describe themselves in the program's language
// stand before the general one, which has only what() to show. The error ends the step at the
// point where it was thrown; what the step had already done stays.
bool T_frmMain_Mobile::runReported(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const ConversionError& e) {
        reportError(e.Describe(ctx_.texts));
        return false;
    } catch (const PrinterListError& e) {
        reportError(e.Describe(ctx_.texts));
        return false;
    } catch (const std::exception& e) {
        // The text is read as UTF-8, which matches the toStdString used where FormShow throws, so
        // a path with non-Latin letters shows correctly.
        reportError(QString::fromStdString(e.what()));
        return false;
    }
}

} // namespace ppu
