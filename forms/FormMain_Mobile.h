#pragma once

#include "FormContext.h"
#include "SystemPorts.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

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
    static constexpr int ClientHeight = 539;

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

    int SelectedIndex = 0;
    bool SkipReselect = false;
    int ButtonSlot = 0;
    QString DeletePrompt;

    // The one printer editor of the run, made when it is first needed (most runs never
    // edit the list, and the window comes up sooner without it).
    T_frmPrinterManage* PrinterEditor();

protected:
    void showEvent(QShowEvent* event) override;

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
