#pragma once

#include "FormContext.h"

#include <QMainWindow>
#include <QStringList>

namespace ppu {

// The main window: the printer list and the functions of the selected printer.
class T_frmMain_Mobile : public QMainWindow {
    Q_OBJECT
public:
    // arguments: the command-line arguments without the program name.
    T_frmMain_Mobile(FormContext& ctx, const QStringList& arguments, QWidget* parent = nullptr);

    // Runs the start-up sequence once, on the first show.
    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    void InitLanguage();

    FormContext& ctx_;
    bool shown_ = false;
};

} // namespace ppu
