#pragma once

#include "Services.h"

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

// Qt's file open dialogs.
class QtFileChooser final : public FileChooserService {
public:
    QString OpenFile(const QString& title, const QString& filter) override;
    QStringList OpenFiles(const QString& title, const QString& filter) override;
};

// The waits between a command and its answer in the running program: the window keeps
// repainting and its timers keep running while the printer works, but clicks and keys
// are not acted on until the wait is over. Longer waits show a busy cursor.
class EventLoopPause final : public PauseService {
public:
    void Sleep(int milliseconds) override;
};

} // namespace ppu
