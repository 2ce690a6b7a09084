#pragma once

#include "FleetRun.h"
#include "FormContext.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <thread>

class QLabel;
class QPushButton;
class QTableWidget;

namespace ppu {

class PrinterListView;

// The settings jobs over the printers selected in the main window's list: back up, apply
// a settings file, compare with one. They sit in the list's context menu. beforeJob runs
// before the job's first connection (the main window ends its state query there).
void AddFleetActions(FormContext& ctx, PrinterListView* list, std::function<void()> beforeJob = {});

// Runs one job and shows each printer's state as it changes (waiting, working, done,
// refused, failed with the reason); Cancel stops before the next printer and leaves a
// printer not yet written as it was. At the end the summary can be saved as CSV.
class FleetWindow : public QDialog {
    Q_OBJECT
public:
    FleetWindow(FormContext& ctx, std::unique_ptr<FleetRun> run, QWidget* parent = nullptr);
    ~FleetWindow() override;

    // Starts the run on its own thread; the window follows it.
    void Start();
    bool Finished() const { return finished_; }
    const FleetRun& Run() const { return *run_; }

    void btnCancelClick();
    void btnSaveCsvClick();

protected:
    void reject() override;

private:
    void show(int index, const FleetOutcome& outcome);
    void finish();

    FormContext& ctx_;
    std::unique_ptr<FleetRun> run_;
    std::thread worker_;
    bool finished_ = false;
    QTableWidget* table_;
    QLabel* summary_;
    QPushButton* btnCancel_;
    QPushButton* btnSaveCsv_;
    QPushButton* btnClose_;
};

} // namespace ppu
