/*
 * Searches for printers on local ports and, when the user names an address range, on the network,
 * lists them in a table and adds the ticked ones to the stored printer list. btnSearchClick() does
 * the local search at once; a network scan runs in worker_, which touches no widget itself and
 * posts its progress and result to the window's thread. Both ways end in finishSearch(), which
 * fills found_. Row n of the table shows found_[n], and btnAddClick() relies on that. The thread
 * has to be joined before the window goes, which stopScan() sees to.
 */
#include "FormFindPrinters.h"

#include "DialogSupport.h"
#include "FontSettings.h"
#include "LocalDiscovery.h"
#include "NetworkDiscovery.h"
#include "PrinterListStore.h"
#include "QtServices.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableWidget>

namespace ppu {
namespace {

constexpr int ClientWidth = 640;
constexpr int ClientHeight = 420;

// The order has to match the header labels in initLanguage(). ColumnCount comes last, so its value
// is the number of columns, here 6.
enum Column { ColPort, ColModel, ColLanguage, ColState, ColDetails, ColList, ColumnCount };

} // namespace

QList<FoundPrinter> FindLocalPrinters(const CatalogueMatch& match)
{
    // USB printers come first, then serial ports, and the table keeps this order.
    return FindUsbPrinters(match) + FindSerialPorts();
}

// The local search is passed in as a callable, which lets a caller replace it; an empty one is
// accepted and finds nothing.
T_frmFindPrinters::T_frmFindPrinters(FormContext& ctx, QWidget* parent, LocalPrinterSource local)
    : QDialog(parent), ctx_(ctx), local_(std::move(local))
{
    setObjectName(QStringLiteral("frmFindPrinters"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

T_frmFindPrinters::~T_frmFindPrinters()
{
    // Destroying a std::thread that is still joinable ends the program, so the worker has to be
    // joined here at the latest.
    stopScan();
}

void T_frmFindPrinters::buildControls()
{
    lblRange = Named(new QLabel(this), "lblRange");
    lblRange->setGeometry(16, 18, 150, 22);
    txtRange = Named(new QLineEdit(this), "txtRange");
    txtRange->setGeometry(170, 16, 240, 26);
    lblPort = Named(new QLabel(this), "lblPort");
    lblPort->setGeometry(420, 18, 90, 22);
    lblPort->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    spnPort = Named(new QSpinBox(this), "spnPort");
    spnPort->setGeometry(514, 16, 110, 26);
    // 0 is left out because it is no port a connection can be made to.
    spnPort->setRange(1, 65535);
    spnPort->setValue(ScanOptions{}.Port);

    lblOwnNetworks = Named(new QLabel(this), "lblOwnNetworks");
    lblOwnNetworks->setGeometry(16, 48, 608, 22);

    btnSearch = Named(new QPushButton(this), "btnSearch");
    btnSearch->setGeometry(16, 78, 120, 32);
    btnCancel = Named(new QPushButton(this), "btnCancel");
    btnCancel->setGeometry(146, 78, 120, 32);
    // Enabled only while a network scan runs, from btnSearchClick() until finishSearch().
    btnCancel->setEnabled(false);
    prgScan = Named(new QProgressBar(this), "prgScan");
    prgScan->setGeometry(276, 82, 348, 24);
    prgScan->setRange(0, 1);
    prgScan->setValue(0);

    tblFound = Named(new QTableWidget(0, ColumnCount, this), "tblFound");
    tblFound->setGeometry(16, 120, 608, 210);
    tblFound->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblFound->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblFound->verticalHeader()->hide();
    tblFound->horizontalHeader()->setStretchLastSection(true);

    lblStatus = Named(new QLabel(this), "lblStatus");
    lblStatus->setGeometry(16, 336, 608, 22);

    btnAdd = Named(new QPushButton(this), "btnAdd");
    btnAdd->setGeometry(16, 370, 160, 36);
    btnClose = Named(new QPushButton(this), "btnClose");
    btnClose->setGeometry(529, 370, 95, 36);

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
}

void T_frmFindPrinters::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only a real opening of the window starts a new count; a window restored by the system keeps
    // AddedCount and its texts.
    if (event->spontaneous())
        return;
    AddedCount = 0;
    initLanguage();
    ApplyFontSettings(this, ctx_.texts);
}

void T_frmFindPrinters::initLanguage()
{
    const TextStore& t = ctx_.texts;
    const auto text = [&](const char* key) { return t.TextOf(QLatin1String(key)); };
    setWindowTitle(text("FormFindPrinters_Caption"));
    lblRange->setText(text("FormFindPrinters_lblRange"));
    lblPort->setText(text("FormFindPrinters_lblPort"));
    // The networks a scan could cover are shown for the user to name; none is scanned
    // unless named.
    const QStringList own = OwnSubnets();
    lblOwnNetworks->setText(
        text("FormFindPrinters_lblOwnNetworks").arg(own.isEmpty() ? QStringLiteral("-") : own.join(u' ')));
    // The placeholder is only a hint: text() stays empty while it shows, so pressing Search then
    // searches the local ports alone.
    txtRange->setPlaceholderText(own.value(0, QStringLiteral("192.168.0.0/24")));
    btnSearch->setText(text("FormFindPrinters_btnSearch"));
    btnCancel->setText(text("FormFindPrinters_btnCancel"));
    btnAdd->setText(text("FormFindPrinters_btnAdd"));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
    tblFound->setHorizontalHeaderLabels(
        {text("FormFindPrinters_colPort"), text("FormFindPrinters_colModel"),
         text("FormFindPrinters_colLanguage"), text("FormFindPrinters_colState"),
         text("FormFindPrinters_colDetails"), text("FormFindPrinters_colList")});
}

void T_frmFindPrinters::btnSearchClick()
{
    // Assigning a new thread to worker_ while it is joinable would end the program, so a second
    // search has to wait for the first.
    if (Scanning())
        return;
    const TextStore& t = ctx_.texts;
    const QString rangeText = txtRange->text().trimmed();
    std::optional<AddressRange> range;
    if (!rangeText.isEmpty()) {
        AddressRange::Problem problem = AddressRange::Problem::None;
        range = AddressRange::Parse(rangeText, &problem);
        // A bad range stops the whole search, the local part included, and the text is selected
        // for retyping.
        if (!range) {
            ctx_.ShowError(problem == AddressRange::Problem::TooLarge
                               ? t.TextOf(QStringLiteral("Cli_Err_RangeTooLarge"))
                                     .arg(rangeText, QString::number(AddressRange::MaxAddresses))
                               : t.TextOf(QStringLiteral("Cli_Err_BadRange")).arg(rangeText));
            txtRange->setFocus();
            txtRange->selectAll();
            return;
        }
    }
    const CatalogueMatch match(ctx_.catalogue);
    // Runs on the window's thread, before any scan. The result waits in localFound_ until
    // finishSearch() puts it in front of the network's.
    localFound_ = local_ ? local_(match) : QList<FoundPrinter>();
    // Without a scan there is no thread to wait for, so the search ends here with a direct call.
    if (!range) {
        finishSearch({}, false);
        return;
    }

    ScanOptions options;
    options.Port = spnPort->value();
    // Shared, because the window calls Cancel() on it while the worker is inside Run(); the
    // worker's own copy keeps it alive.
    scan_ = std::make_shared<NetworkScan>(*range, options, match);
    // The bar gets one step for each address of the range, as the done count from Run() is shown
    // unscaled.
    prgScan->setRange(0, static_cast<int>(range->Count()));
    prgScan->setValue(0);
    btnSearch->setEnabled(false);
    btnAdd->setEnabled(false);
    btnCancel->setEnabled(true);
    lblStatus->setText(t.TextOf(QStringLiteral("Cli_Discover_Scanning")).arg(range->Text));
    // The scan waits on sockets beside the window; what it reports comes back through
    // the window's event queue, which drops it once the window is gone.
    worker_ = std::thread([this, scan = scan_] {
        // Widgets may be touched only on the window's thread, so this callback just queues the new
        // value and returns.
        QList<FoundPrinter> network = scan->Run([this](quint64 done, quint64) {
            QMetaObject::invokeMethod(
                this, [this, done] { prgScan->setValue(static_cast<int>(done)); }, Qt::QueuedConnection);
        });
        const bool cancelled = scan->Cancelled();
        // Queued as the thread's last act, so the join() in finishSearch() has hardly anything
        // left to wait for.
        QMetaObject::invokeMethod(
            this, [this, network = std::move(network), cancelled] { finishSearch(network, cancelled); },
            Qt::QueuedConnection);
    });
}

void T_frmFindPrinters::btnCancelClick()
{
    // This only asks the scan to end. The buttons change back when the worker's result reaches
    // finishSearch(), and what Run() returned is still listed.
    if (scan_)
        scan_->Cancel();
}

void T_frmFindPrinters::stopScan()
{
    if (scan_)
        scan_->Cancel();
    // Blocks the window until Run() returns, hence the Cancel() before it.
    if (worker_.joinable())
        worker_.join();
}

void T_frmFindPrinters::finishSearch(QList<FoundPrinter> network, bool cancelled)
{
    // There may be nothing to join: a local search starts no thread, and after reject() the thread
    // is already joined when a result still in the queue arrives.
    if (worker_.joinable())
        worker_.join();
    scan_.reset();
    found_ = localFound_ + network;
    btnSearch->setEnabled(true);
    btnAdd->setEnabled(true);
    btnCancel->setEnabled(false);
    // A cancelled scan leaves the bar where it stopped; otherwise it is filled, also after a local
    // search, which reports no steps.
    if (prgScan->maximum() > 0 && !cancelled)
        prgScan->setValue(prgScan->maximum());
    showFound();
    const TextStore& t = ctx_.texts;
    QString status = found_.isEmpty() ? t.TextOf(QStringLiteral("Cli_Discover_None"))
                                      : t.TextOf(QStringLiteral("FormFindPrinters_Found")).arg(found_.size());
    if (cancelled)
        status += u' ' + t.TextOf(QStringLiteral("FormFindPrinters_Cancelled"));
    lblStatus->setText(status);
    // Comes last, so that receivers find the table, buttons and status already up to date.
    emit searchEnded();
}

QStringList T_frmFindPrinters::listedPorts() const
{
    QStringList ports;
    try {
        for (const PrinterEntry& entry : PrinterListStore(ctx_.env.PrinterListPath()).Entries())
            ports << entry.PortString;
    } catch (const PrinterListError&) {
        // A list that cannot be read marks nothing; adding reports it.
    }
    return ports;
}

void T_frmFindPrinters::showFound()
{
    const TextStore& t = ctx_.texts;
    const QStringList listed = listedPorts();
    tblFound->setRowCount(static_cast<int>(found_.size()));
    for (int row = 0; row < found_.size(); ++row) {
        const FoundPrinter& p = found_[row];
        // Printers are matched by their port string alone, the same key btnAddClick() uses against
        // double entries.
        const bool inList = listed.contains(p.PortString);
        auto* port = new QTableWidgetItem(p.PortString);
        // Only a printer of the catalogue that the list does not hold yet can be added.
        if (!p.Model.isEmpty() && !inList) {
            port->setFlags(port->flags() | Qt::ItemIsUserCheckable);
            // Ticked from the start, so Add takes each new printer the user has not unticked.
            port->setCheckState(Qt::Checked);
        } else {
            // Without a check state the item draws no box and checkState() answers Unchecked, so
            // btnAddClick() passes the row over.
            port->setFlags(port->flags() & ~Qt::ItemIsUserCheckable);
        }
        // The table owns its items, and setting one deletes the item that stood there, so the rows
        // can be refilled after each search or addition.
        tblFound->setItem(row, ColPort, port);
        tblFound->setItem(row, ColModel,
                          new QTableWidgetItem(p.Model.isEmpty()
                                                   ? t.TextOf(QStringLiteral("FormFindPrinters_NoModel"))
                                                   : p.Model));
        tblFound->setItem(row, ColLanguage, new QTableWidgetItem(p.Language));
        tblFound->setItem(row, ColState, new QTableWidgetItem(StateWords(t, p.States)));
        // The reported name goes before the details only when it differs from the model column.
        // Model "A", reported "B" and details "C" give "B; C"; with "A" reported, just "C" is
        // shown.
        tblFound->setItem(row, ColDetails,
                          new QTableWidgetItem(p.Reported.isEmpty() || p.Reported == p.Model
                                                   ? p.Details
                                                   : p.Reported + QStringLiteral("; ") + p.Details));
        tblFound->setItem(
            row, ColList,
            new QTableWidgetItem(inList ? t.TextOf(QStringLiteral("FormFindPrinters_InList")) : QString()));
    }
    tblFound->resizeColumnsToContents();
}

void T_frmFindPrinters::btnAddClick()
{
    const TextStore& t = ctx_.texts;
    PrinterListStore store(ctx_.env.PrinterListPath());
    QStringList added;
    try {
        // The list is read again here, since it can have changed after the table was filled.
        QStringList listed;
        for (const PrinterEntry& entry : store.Entries())
            listed << entry.PortString;
        // Both bounds are checked because the row number indexes the table and found_ alike.
        for (int row = 0; row < tblFound->rowCount() && row < found_.size(); ++row) {
            const FoundPrinter& p = found_[row];
            // Looking in added as well catches two found rows with the same port, so the second is
            // not written again.
            if (tblFound->item(row, ColPort)->checkState() != Qt::Checked || p.Model.isEmpty() ||
                listed.contains(p.PortString) || added.contains(p.PortString))
                continue;
            store.AppendPrinterEntry(PrinterEntry::FormatPrinterEntry(p.Model, p.PortType, p.PortString));
            added << p.PortString;
        }
        // Counted as added only what the list now holds.
        QStringList now;
        for (const PrinterEntry& entry : store.Entries())
            now << entry.PortString;
        for (const QString& port : std::as_const(added)) {
            if (!now.contains(port)) {
                ctx_.ShowError(t.TextOf(QStringLiteral("Cli_Discover_NotAdded")).arg(port, store.Path()));
                added.removeAll(port);
            }
        }
    } catch (const PrinterListError& e) {
        ctx_.ShowError(e.Describe(t));
    }
    AddedCount += static_cast<int>(added.size());
    // Refilled from the stored list, so the new entries lose their tick box and are marked as
    // listed.
    showFound();
    // When nothing was added, the status line keeps its former text.
    if (!added.isEmpty())
        lblStatus->setText(t.TextOf(QStringLiteral("FormFindPrinters_Added")).arg(added.size()));
}

void T_frmFindPrinters::reject()
{
    // Close, Escape and the title-bar button come through here. The scan is stopped first, so that
    // it does not go on behind a hidden window.
    stopScan();
    QDialog::reject();
}

} // namespace ppu
