#pragma once

#include "FormContext.h"
#include "PrinterStatusQuery.h"
#include "SystemPorts.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;

namespace ppu {

class PrinterListView;
class T_frmPrinterManage;
class PrinterListStore;

// The main window: the printer list and the functions of the selected printer.
class T_frmMain_Mobile : public QMainWindow {
    Q_OBJECT
public:
    // Layout of the function buttons inside gpbFunction, in pixels.
    static constexpr int RowPitch = 58;
    static constexpr int TopOffset = 27;
    static constexpr int LeftColumnX = 33;
    static constexpr int RightColumnX = 257;
    static constexpr int ButtonWidth = 192;
    static constexpr int ButtonHeight = 41;
    static constexpr int ClientWidth = 497;
    static constexpr int ClientHeight = 567;

    // arguments: the command-line arguments without the program name. ports: where
    // the printer editor finds the serial and parallel ports.
    T_frmMain_Mobile(FormContext& ctx, const QStringList& arguments, QWidget* parent = nullptr,
                     PortSource ports = EnumerateSystemPorts);
    ~T_frmMain_Mobile() override;

    // Runs the start-up sequence once, on the first show.
    void FormShow();

    void LoadPrinterList();
    void InitLanguage();
    void InitCtlRight();
    void SetBtnPosi(QPushButton* button);

    void lvPrinterListClick();
    void btnAddPrinterClick();
    void btnModifyPrinterClick();
    void btnDeletePrinterClick();
    void btnConnectTestClick();
    void btnPrintConfigInfoClick();
    void Button1Click();
    void btnDFUClick();
    void btnParameterSettingClick();
    void btnDownloadFontClick();
    void btnDownloadImagesClick();
    void btnTempletManageClick();
    void btnPrintTextClick();
    void btnCommandTestClick();
    void btnSetCodepageClick();
    void btnQuitClick();

    // Asks the selected printer for its state when it is selected, and before a test
    // text or a download goes to it. The program does; rigs that count every exchange
    // with a printer leave it off and ask only through Refresh.
    bool AskStateOnSelection = false;
    void btnRefreshStatusClick();
    // Starts asking the selected printer for its state; the answer is shown in words when
    // it comes, "no answer" when none has come within StatusQueryLimitMs. The window goes
    // on meanwhile: the query runs on a thread of its own. Not while another exchange or a
    // dialog holds the port, nor while a query runs: false then, and nothing is asked.
    bool QueryState();
    // Stops the query in progress (Escape does too); the state line says so.
    void CancelStateQuery();
    // True from QueryState until the state line shows how the query ended.
    bool StateQueryRunning() const { return query_ != nullptr || queryDeferred_; }
    // The state last shown, and whether the query was stopped or failed before an answer.
    const StatusReport& LastState() const { return lastState_; }
    // Makes the libraries the state query talks through: its own, so that nothing the
    // window does while the query runs touches it.
    LibraryMaker StateLibraries = MakePortLibrary;

    int SelectedIndex = 0;
    bool SkipReselect = false;
    int ButtonSlot = 0;
    QString DeletePrompt;

    // The one printer editor of the run, made when it is first needed (most runs never
    // edit the list, and the window comes up sooner without it).
    T_frmPrinterManage* PrinterEditor();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void buildControls();
    void reselect();
    void updateDeleteEnabled();
    void reportError(const QString& text);
    // Says which font is missing when no installed font has the language's characters.
    void reportMissingFont();
    // Runs a handler step; an error it throws is shown in the error box and ends it.
    bool runReported(const std::function<void()>& step);

    // The store the list was loaded through: it knows what each row stood for, so that a
    // change made meanwhile by another copy of the utility is not undone.
    PrinterListStore& ListStore();
    // Shows the list as the file holds it now and selects a row (the last when beyond).
    void showListAgain(int row);
    // Shows a state (or a line of its own, such as "asking") under the printer list.
    void showState(const QString& words, bool stopsPrinting);
    // Before a test text or a download: a state that stops printing is shown, and the
    // user chooses whether to go on. True to go on.
    bool stateAllowsPrinting();
    // The query's thread has ended; generation tells which query it was.
    void stateQueryEnded(unsigned generation);
    void showQueryResult(const StatusQueryResult& result);
    // The limit has passed for the query of that generation.
    void stateQueryTimedOut(unsigned generation);
    // Lets the running query wind down by itself; its answer is no longer shown.
    void retireStateQuery();
    void reapStateQueries();
    bool retiredQueryOn(const QString& port) const;
    // Before a dialog or an exchange takes the port: every query has ended.
    void settleStateQuery();

    FormContext& ctx_;
    std::unique_ptr<PrinterListStore> listStore_;
    bool shown_ = false;
    PortSource ports_;
    T_frmPrinterManage* editor_ = nullptr;

    QLabel* lblPrinterList = nullptr;
    PrinterListView* lvPrinterList = nullptr;
    QPushButton* btnAddPrinter = nullptr;
    QPushButton* btnModifyPrinter = nullptr;
    QPushButton* btnDeletePrinter = nullptr;
    QPushButton* btnConnectTest = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblStatusWords = nullptr;
    QPushButton* btnRefreshStatus = nullptr;
    StatusReport lastState_;
    std::unique_ptr<BackgroundStatusQuery> query_;
    // Stopped queries still winding down (a connect or a read that ends by itself).
    std::vector<std::unique_ptr<BackgroundStatusQuery>> retired_;
    // Asked while a stopped query still used the same port: it starts when that one ends.
    bool queryDeferred_ = false;
    unsigned queryGeneration_ = 0;
    QGroupBox* gpbFunction = nullptr;
    QPushButton* btnPrintText = nullptr;
    QPushButton* btnSetCodepage = nullptr;
    QPushButton* btnPrintConfigInfo = nullptr;
    QPushButton* btnDownloadFont = nullptr;
    QPushButton* btnTempletManage = nullptr;
    QPushButton* btnParameterSetting = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* btnCommandTest = nullptr;
    QPushButton* btnDownloadImages = nullptr;
    QPushButton* btnDFU = nullptr;
    QPushButton* btnQuit = nullptr;
};

} // namespace ppu
