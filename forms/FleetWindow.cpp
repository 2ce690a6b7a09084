/*
 * Puts the settings jobs into the printer list's context menu and runs a chosen job in a modal
 * window. A menu action leads to startJob, which collects the selected printers, asks for a folder
 * or file and opens a FleetWindow. The window runs the job on a worker thread; the worker never
 * touches a widget but queues each outcome, and at last the end of the run, to the window's own
 * thread. The window cannot be closed before that end has arrived, and only then can the summary
 * be saved.
 */
#include "FleetWindow.h"

#include "PrinterListView.h"
#include "TextStore.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ppu {
namespace {

QString text(const FormContext& ctx, const char* key)
{
    return ctx.texts.TextOf(QString::fromLatin1(key));
}

// Fills the result column: the file, if there is one, then each differing setting, all on one
// line. A setting Speed with 4 and 6 reads "Speed: 4 -> 6".
QString differencesText(const FleetOutcome& o)
{
    QStringList lines;
    if (!o.file.isEmpty())
        lines << o.file;
    for (const SettingDifference& d : o.differences)
        lines << QStringLiteral("%1: %2 -> %3").arg(d.control, d.first, d.second);
    return lines.join(QStringLiteral("; "));
}

// The printers of the selected rows, in list order.
QList<FleetPrinter> selectedPrinters(const PrinterListView* list)
{
    QList<FleetPrinter> printers;
    for (int row : list->SelectedRows()) {
        // Name and port are copied out of the list, so the job works on the selection as it was
        // when it started.
        const PrinterEntry entry = list->Entry(row);
        printers.append({entry.PrinterName, entry.PortString});
    }
    return printers;
}

void startJob(FormContext& ctx, PrinterListView* list, FleetAction action, bool parallel,
              const std::function<void()>& beforeJob)
{
    const QList<FleetPrinter> printers = selectedPrinters(list);
    if (printers.isEmpty()) {
        ctx.messages.Error(ctx.texts.Global(QStringLiteral("_MSG_Title_Error")),
                           text(ctx, "Fleet_NoneSelected"));
        return;
    }
    // A backup writes into a folder; the other two jobs read one settings file, and their dialogs
    // differ only in the title.
    const QString path =
        action == FleetAction::Backup
            ? ctx.files.ChooseFolder(text(ctx, "Fleet_Backup"))
            : ctx.files.OpenFile(text(ctx, action == FleetAction::Apply ? "Fleet_Apply" : "Fleet_Compare"),
                                 text(ctx, "ParaFile_Filter"));
    if (path.isEmpty())
        return;
    // Runs only once there are printers and a path, so a cancelled dialog does not trigger it.
    if (beforeJob)
        beforeJob();
    FleetWindow window(ctx,
                       std::make_unique<FleetRun>(ctx.catalogue, ctx.texts, action, path, printers,
                                                  parallel ? MaxParallelPrinters : 1),
                       list->window());
    // The worker starts before exec, but what it queues is shown only when exec handles events.
    // The window lives on this stack frame, which exec holds until the window closes.
    window.Start();
    window.exec();
}

} // namespace

void AddFleetActions(FormContext& ctx, PrinterListView* list, std::function<void()> beforeJob)
{
    // Lets several rows be selected, as a job takes all selected printers.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* parallel = new QAction(list);
    parallel->setObjectName(QStringLiteral("actFleetParallel"));
    parallel->setCheckable(true);
    const struct {
        const char* name;
        const char* key;
        FleetAction action;
    } jobs[] = {
        {"actFleetBackup", "Fleet_Backup", FleetAction::Backup},
        {"actFleetApply", "Fleet_Apply", FleetAction::Apply},
        {"actFleetCompare", "Fleet_Compare", FleetAction::Compare},
    };
    QList<QAction*> actions;
    for (const auto& job : jobs) {
        auto* action = new QAction(list);
        action->setObjectName(QLatin1String(job.name));
        action->setProperty("ppuTextKey", QLatin1String(job.key));
        // The parallel option is read when the job is triggered, not when the menu is built. The
        // list is the context object, so the connection ends with it; ctx is held by reference and
        // has to outlive the list.
        QObject::connect(action, &QAction::triggered, list,
                         [&ctx, list, parallel, beforeJob, a = job.action] {
                             startJob(ctx, list, a, parallel->isChecked(), beforeJob);
                         });
        actions << action;
    }
    parallel->setProperty("ppuTextKey", QStringLiteral("Fleet_Parallel"));
    auto* separator = new QAction(list);
    separator->setSeparator(true);
    actions << separator << parallel;
    list->addActions(actions);
    // The captions follow the language the window is shown in when the menu opens.
    const auto retranslate = [&ctx, list] {
        for (QAction* action : list->actions()) {
            // Separators and actions without the property give an empty key and keep their text.
            const QByteArray key = action->property("ppuTextKey").toString().toLatin1();
            if (!key.isEmpty())
                action->setText(text(ctx, key.constData()));
        }
    };
    retranslate();
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(list, &QWidget::customContextMenuRequested, list, [list, retranslate](const QPoint& at) {
        retranslate();
        QMenu::exec(list->actions(), list->viewport()->mapToGlobal(at), nullptr, list);
    });
}

FleetWindow::FleetWindow(FormContext& ctx, std::unique_ptr<FleetRun> run, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ctx_(ctx),
      run_(std::move(run)), table_(new QTableWidget(this)), summary_(new QLabel(this)),
      btnCancel_(new QPushButton(this)), btnSaveCsv_(new QPushButton(this)), btnClose_(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmFleet"));
    setModal(true);
    // Any action other than Backup and Apply gets the Compare title.
    const char* title = run_->Action() == FleetAction::Backup  ? "Fleet_Backup"
                        : run_->Action() == FleetAction::Apply ? "Fleet_Apply"
                                                               : "Fleet_Compare";
    setWindowTitle(text(ctx_, title));
    table_->setObjectName(QStringLiteral("tblFleet"));
    table_->setColumnCount(5);
    table_->setHorizontalHeaderLabels({text(ctx_, "FleetCsv_Printer"), text(ctx_, "FleetCsv_Port"),
                                       text(ctx_, "FleetCsv_State"), text(ctx_, "FleetCsv_Reason"),
                                       text(ctx_, "FleetCsv_Result")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->setWordWrap(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    const QList<FleetPrinter>& printers = run_->Printers();
    table_->setRowCount(int(printers.size()));
    // Row n stands for printer n of the run; show() relies on this order and on every cell having
    // an item.
    for (int row = 0; row < int(printers.size()); ++row) {
        table_->setItem(row, 0, new QTableWidgetItem(printers[row].name));
        table_->setItem(row, 1, new QTableWidgetItem(printers[row].port));
        table_->setItem(row, 2, new QTableWidgetItem(text(ctx_, FleetStateKey(FleetState::Waiting))));
        table_->setItem(row, 3, new QTableWidgetItem);
        table_->setItem(row, 4, new QTableWidgetItem);
    }
    summary_->setObjectName(QStringLiteral("lblFleetSummary"));
    btnCancel_->setObjectName(QStringLiteral("btnFleetCancel"));
    btnSaveCsv_->setObjectName(QStringLiteral("btnFleetSaveCsv"));
    btnClose_->setObjectName(QStringLiteral("btnFleetClose"));
    btnCancel_->setText(text(ctx_, "Fleet_Cancel"));
    btnSaveCsv_->setText(text(ctx_, "Fleet_SaveCsv"));
    btnClose_->setText(ctx_.texts.Global(QStringLiteral("_Close")));
    btnSaveCsv_->setEnabled(false);
    btnClose_->setEnabled(false);
    // Push buttons in a dialog are auto-default, so without this the Enter key could press Cancel
    // during a run.
    for (QPushButton* button : {btnCancel_, btnSaveCsv_, btnClose_})
        button->setAutoDefault(false);
    connect(btnCancel_, &QPushButton::clicked, this, &FleetWindow::btnCancelClick);
    connect(btnSaveCsv_, &QPushButton::clicked, this, &FleetWindow::btnSaveCsvClick);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(summary_, 1);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnSaveCsv_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    table_->resizeColumnsToContents();
    // Grows by 26 pixels a printer up to twelve: 3 printers give a height of 198, 12 or more give
    // 432, and the table scrolls.
    resize(980, 120 + 26 * std::min<int>(int(printers.size()), 12));
}

// Destroying a joinable std::thread ends the program, and the worker uses run_ and this window. So
// a run still going is cancelled and waited for while both exist.
FleetWindow::~FleetWindow()
{
    if (worker_.joinable()) {
        run_->Cancel();
        worker_.join();
    }
}

void FleetWindow::Start()
{
    worker_ = std::thread([this] {
        run_->Run([this](int index, const FleetOutcome& outcome) {
            // The outcome is captured by value because the call runs later, on the window's
            // thread. Queued calls keep their order, so finish() comes after the last show().
            QMetaObject::invokeMethod(
                this, [this, index, outcome] { show(index, outcome); }, Qt::QueuedConnection);
        });
        QMetaObject::invokeMethod(
            this, [this] { finish(); }, Qt::QueuedConnection);
    });
}

void FleetWindow::show(int index, const FleetOutcome& outcome)
{
    table_->item(index, 2)->setText(text(ctx_, FleetStateKey(outcome.state)));
    const QString reason = FleetReasonText(ctx_.texts, outcome);
    table_->item(index, 3)->setText(reason);
    table_->item(index, 3)->setToolTip(reason);
    table_->item(index, 4)->setText(differencesText(outcome));
    table_->item(index, 4)->setToolTip(differencesText(outcome));
    // The last column is left out, as it stretches over the width that remains.
    for (int column = 0; column < 4; ++column)
        table_->resizeColumnToContents(column);
    // A long reason is cut short (its tooltip holds it whole), so that the result keeps room.
    table_->setColumnWidth(3, std::min(table_->columnWidth(3), 320));
}

void FleetWindow::finish()
{
    // The worker has queued this call as its last act, so the join is short. After it nothing
    // writes the outcomes any more, and they can be read here without a lock.
    if (worker_.joinable())
        worker_.join();
    finished_ = true;
    // Indexed by the number of the state, so it has to have an entry for every FleetState value.
    int counts[6] = {};
    for (const FleetOutcome& o : run_->Outcomes())
        ++counts[int(o.state)];
    QStringList parts;
    for (FleetState state :
         {FleetState::Done, FleetState::Refused, FleetState::Failed, FleetState::Cancelled}) {
        // States that no printer ended in are left out: three done and one failed give two parts,
        // joined by a comma.
        if (counts[int(state)] > 0)
            parts << QStringLiteral("%1: %2").arg(text(ctx_, FleetStateKey(state))).arg(counts[int(state)]);
    }
    summary_->setText(parts.join(QStringLiteral(", ")));
    btnCancel_->setEnabled(false);
    btnSaveCsv_->setEnabled(true);
    btnClose_->setEnabled(true);
    btnClose_->setFocus();
}

// Only asks the run to stop. Rows go on changing until finish() arrives and enables the other
// buttons.
void FleetWindow::btnCancelClick()
{
    run_->Cancel();
    btnCancel_->setEnabled(false);
}

// Escape and the title bar's close button arrive here; the Close button uses accept and is enabled
// only after the run.
void FleetWindow::reject()
{
    // Closing while printers are handled cancels the run; the window stays until the
    // printer in progress is finished.
    if (!finished_) {
        btnCancelClick();
        return;
    }
    QDialog::reject();
}

void FleetWindow::btnSaveCsvClick()
{
    // The button is enabled by finish(), so the summary is taken from a run whose worker has
    // ended.
    const QString path = ctx_.files.SaveFile(text(ctx_, "Fleet_SaveCsv"), text(ctx_, "Fleet_CsvFilter"));
    if (path.isEmpty())
        return;
    // Only a regular file takes the summary, and it is there whole before the user hears so.
    const SettingsFileProblem problem =
        SaveRegularFile(path, FleetSummaryCsv(ctx_.texts, *run_), "Fleet_CsvNotARegularFile");
    if (!problem.Ok()) {
        ctx_.messages.Error(ctx_.texts.Global(QStringLiteral("_MSG_Title_Error")),
                            ProblemText(ctx_.texts, problem));
        return;
    }
    ctx_.messages.Information(ctx_.texts.Global(QStringLiteral("_MSG_Title_Message")),
                              ProblemText(ctx_.texts, {"Fleet_CsvSaved", {path}}));
}

} // namespace ppu
