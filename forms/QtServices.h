#pragma once

#include "Services.h"

#include <memory>
#include <vector>

class QEventLoop;
class QWidget;

namespace ppu {

// Message boxes shown with Qt's standard dialogs.
class QtMessageBoxService final : public MessageBoxService {
public:
    void Error(const QString& title, const QString& text, const QString& details = {}) override;
    void Information(const QString& title, const QString& text) override;
    bool Confirm(const QString& title, const QString& text) override;
};

// Starts programs with QProcess::startDetached, in the program's own folder.
class QtProcessLauncher final : public ProcessLauncher {
public:
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

// Qt's file dialogs.
class QtFileChooser final : public FileChooserService {
public:
    QString OpenFile(const QString& title, const QString& filter) override;
    QStringList OpenFiles(const QString& title, const QString& filter) override;
    QString SaveFile(const QString& title, const QString& filter) override;
    QString ChooseFolder(const QString& title) override;
};

// The waits between a command and its answer in the running program: the window keeps
// repainting and its timers keep running while the printer works. While a wait runs,
// user input reaches only what stops the exchange: the window's stop controls (see
// MarkStopControl), Escape and the window's close; such input ends the wait at once
// (Interrupt), and the control's own handler then stops the transfer. Every other
// click and key is dropped, so that nothing starts a second exchange on the port in
// the middle of the first. Windows opened during the wait (a message box) take input
// as usual. Longer waits show a busy cursor.
class EventLoopPause final : public PauseService {
public:
    EventLoopPause();
    ~EventLoopPause() override;
    bool Sleep(int milliseconds) override;

protected:
    void Wake() override;

private:
    class Gate;
    std::vector<QEventLoop*> loops_;
    std::unique_ptr<Gate> gate_;
};

// Marks a control that stops the exchange of its window (a Stop or Close button): it
// takes clicks and keys while the window waits for the printer.
void MarkStopControl(QWidget* control);
bool IsStopControl(const QWidget* widget);

// The look of every window, on every platform: Qt's Fusion style. The windows are laid
// out at fixed places and sizes, and a platform's own style (Windows' with its wider
// button margins) would cut their texts short. Called once the application exists.
void UseProgramStyle();

} // namespace ppu
