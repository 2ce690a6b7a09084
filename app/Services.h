#pragma once

#include <QString>
#include <QStringList>

namespace ppu {

// Services every window and the printer layer reach through their context, so that
// the same code runs with real dialogs, sleeps and processes in the program and with
// recording stand-ins in tests.

// Message boxes: errors, results and OK/Cancel confirmations.
class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    // Error icon, OK button. Details, when given, explain the failure further
    // (for example what the operating system said about a port).
    virtual void Error(const QString& title, const QString& text, const QString& details = {}) = 0;
    // Information icon, OK button.
    virtual void Information(const QString& title, const QString& text) = 0;
    // Question icon, OK and Cancel, Cancel as default, topmost. True for OK.
    virtual bool Confirm(const QString& title, const QString& text) = 0;
};

// The fixed waits between a command and its answer. The user may stop an exchange while
// it waits: Interrupt ends the wait in progress, and every later wait of the same
// exchange returns at once, so that the exchange winds down without talking to the
// printer again. The stop holds until the next exchange begins (Rearm), so that the
// window can still tell afterwards that it was stopped.
class PauseService {
public:
    virtual ~PauseService() = default;
    // Waits the given time; false when the exchange was stopped before or during the wait.
    virtual bool Sleep(int milliseconds) = 0;

    void Interrupt()
    {
        interrupted_ = true;
        Wake();
    }
    bool Interrupted() const { return interrupted_; }
    // A new exchange begins: its waits last their whole time again.
    void Rearm() { interrupted_ = false; }

protected:
    // Ends a wait in progress early (a wait in a local event loop quits it).
    virtual void Wake() {}

private:
    bool interrupted_ = false;
};

// A pause that really waits, blocking the calling thread.
class ThreadPause final : public PauseService {
public:
    bool Sleep(int milliseconds) override;
};

// Starts an external program without waiting for it.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    virtual bool StartDetached(const QString& program, const QStringList& arguments) = 0;
};

// Lets the user pick files to open, a file to save to or a folder. filter is in the
// usual "Text (*.txt);;All (*)" form. An empty result means the user cancelled.
class FileChooserService {
public:
    virtual ~FileChooserService() = default;
    virtual QString OpenFile(const QString& title, const QString& filter) = 0;
    virtual QStringList OpenFiles(const QString& title, const QString& filter) = 0;
    virtual QString SaveFile(const QString& title, const QString& filter) = 0;
    virtual QString ChooseFolder(const QString& title) = 0;
};

} // namespace ppu
