#pragma once

#include "FormContext.h"
#include "FormFindPrinters.h"
#include "SystemPorts.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ppu {

class PrinterListStore;

// Selects the first item exactly equal to the text; item 0 when none is.
// (SelectComboItemIgnoreCase, its case-blind sibling, is shared with the parameter
// forms in ComboSelection.h.)
void SelectComboItemExact(QComboBox* combo, const QString& text);

// The printer editor: adds a printer to the user's printer list or changes one
// entry. One instance lives for the whole run; the main window sets the fields
// below, shows it modally and then reads ListSaved.
class T_frmPrinterManage : public QDialog {
    Q_OBJECT
public:
    explicit T_frmPrinterManage(FormContext& ctx, QWidget* parent = nullptr,
                                PortSource ports = EnumerateSystemPorts);

    // Set by the main window before showing.
    QString EditMode; // "Add" or "Modify"
    int EditIndex = 0;
    QString EditName;
    QString EditPortType; // afterwards the port type currently chosen
    QString EditPort;
    // True once OK has written the list file.
    bool ListSaved = false;
    // Modify: the store the main window read the list through, whose rows EditIndex
    // counts (the list as it is now when none is given). Afterwards EditIndex is the row
    // the changed entry has.
    PrinterListStore* ListStore = nullptr;
    // True when OK found the entry gone (another copy of the utility removed or changed
    // it): the user was told, nothing was written and the dialog closed.
    bool EntryGone = false;

    void FormShow();
    void InitLanguage();
    void InitControls();
    void cmbPortTypeChange();
    void btnConnectTestClick();
    void btnOKClick();
    void btnCloseClick();
    // Opens "Find printers"; when it added printers to the list the editor closes as
    // after OK, so that the main window shows them.
    void btnFindPrintersClick();

    // The "Find printers" window, made on first use; tests hand in the local ports.
    T_frmFindPrinters* PrinterFinder();
    void SetLocalPrinterSource(LocalPrinterSource source) { localPrinters_ = std::move(source); }

    // The port names of one kind, "COM" or "LPT", each with a trailing colon.
    QStringList EnumeratePorts(const QString& kind);

    // The port string the controls give for a port type ("Invalid" for a type the
    // list does not know).
    QString PortStringOf(const QString& portType) const;

    void SetPortSource(PortSource ports) { ports_ = std::move(ports); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void arrangeCaptions();
    void showPanel(QFrame* panel);
    void offerBaudRate(const QString& rate);
    // Fills a port list, marking the ports this user may not open, and selects a
    // stored port in it by its name.
    void fillPortList(QComboBox* combo, const QStringList& ports);
    static void selectPort(QComboBox* combo, const QString& port);
    // The chosen port's name, without the mark.
    static QString portOf(const QComboBox* combo);
    void reportError(const QString& text);

    FormContext& ctx_;
    PortSource ports_;
    QStringList noAccess_; // of the last enumeration

    QLabel* lblPrinterName = nullptr;
    QComboBox* cmbPrinterName = nullptr;
    QGroupBox* gpbPortInformation = nullptr;
    QLabel* lblPortType = nullptr;
    QComboBox* cmbPortType = nullptr;
    QFrame* pnlUSB = nullptr;
    QLabel* lblUSB = nullptr;
    QFrame* pnlSerial = nullptr;
    QLabel* lblSerial = nullptr;
    QComboBox* cmbSerialList = nullptr;
    QLabel* lblBaudrate = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QFrame* pnlParallel = nullptr;
    QLabel* lblParallelList = nullptr;
    QComboBox* cmbParallel = nullptr;
    QFrame* pnlTCPIP = nullptr;
    QLabel* lblIPAddress = nullptr;
    QLineEdit* txtIPAddress = nullptr;
    QPushButton* btnConnectTest = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnFindPrinters = nullptr;
    T_frmFindPrinters* finder_ = nullptr;
    LocalPrinterSource localPrinters_ = FindLocalPrinters;
};

} // namespace ppu
