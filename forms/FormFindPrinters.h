#pragma once

#include "DeviceId.h"
#include "FormContext.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace ppu {

class NetworkScan;

// Where the printers on this machine's own ports come from (USB, serial, Bluetooth);
// tests hand in a fixed list.
using LocalPrinterSource = std::function<QList<FoundPrinter>(const CatalogueMatch&)>;
QList<FoundPrinter> FindLocalPrinters(const CatalogueMatch& match);

// "Find printers" of the printer editor: lists the printers on this machine's ports and,
// when the user names a network range, those that answer on it (the scan runs beside the
// window, with a progress bar and Cancel); marks those the printer list holds and adds
// the chosen ones with their model and port.
class T_frmFindPrinters : public QDialog {
    Q_OBJECT
public:
    explicit T_frmFindPrinters(FormContext& ctx, QWidget* parent = nullptr,
                               LocalPrinterSource local = FindLocalPrinters);
    ~T_frmFindPrinters() override;

    void btnSearchClick();
    void btnCancelClick();
    void btnAddClick();
    // Closing cancels a scan that runs and waits for it to end.
    void reject() override;

    // What the last search found, in the order shown.
    const QList<FoundPrinter>& Found() const { return found_; }
    // True while a network scan runs.
    bool Scanning() const { return worker_.joinable(); }
    // Entries added to the printer list while the window was open.
    int AddedCount = 0;

signals:
    // The search has ended (scan finished or cancelled, or refused).
    void searchEnded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void initLanguage();
    void finishSearch(QList<FoundPrinter> network, bool cancelled);
    void showFound();
    void stopScan();
    QStringList listedPorts() const;

    FormContext& ctx_;
    LocalPrinterSource local_;
    QList<FoundPrinter> found_;
    QList<FoundPrinter> localFound_;
    std::shared_ptr<NetworkScan> scan_;
    std::thread worker_;

    QLabel* lblRange = nullptr;
    QLineEdit* txtRange = nullptr;
    QLabel* lblPort = nullptr;
    QSpinBox* spnPort = nullptr;
    QLabel* lblOwnNetworks = nullptr;
    QPushButton* btnSearch = nullptr;
    QPushButton* btnCancel = nullptr;
    QProgressBar* prgScan = nullptr;
    QLabel* lblStatus = nullptr;
    QTableWidget* tblFound = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace ppu
