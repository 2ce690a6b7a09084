#pragma once

#include "mdlPublic_Mobile.h"

class QWidget;

namespace ppu {

// Message boxes shown with Qt's standard dialogs.
class QtMessageBoxService final : public MessageBoxService {
public:
    void Error(const QString& title, const QString& text, const QString& details = {}) override;
    void Information(const QString& title, const QString& text) override;
    bool Confirm(const QString& title, const QString& text) override;
};

// Starts programs with QProcess::startDetached.
class QtProcessLauncher final : public ProcessLauncher {
public:
    bool StartDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace ppu
