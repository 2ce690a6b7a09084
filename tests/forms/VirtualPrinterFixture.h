#pragma once

#include "DownloadFixture.h"
#include "VirtualPrinterProcess.h"

#include <QFile>
#include <QJsonObject>

#include <memory>

namespace ppu::test {

// The download windows over the program's own printer libraries and a virtual printer
// on loopback TCP, with the given pause (the recording one, or the program's own).
template <typename Pause = ActingPause>
class VirtualPrinterFixture : public DownloadFixture<PortLibraries, Pause> {
protected:
    void SetUp() override
    {
        if (!QFile::exists(VirtualPrinterProcess::Program()))
            GTEST_SKIP() << "virtual-printer is not built";
    }

    // Starts a virtual printer and makes it the selected printer.
    VirtualPrinterProcess& Select(const QString& name, QStringList arguments = {})
    {
        vp = std::make_unique<VirtualPrinterProcess>();
        arguments << QStringLiteral("--family") << name;
        EXPECT_TRUE(vp->Start(arguments)) << vp->Log().toStdString();
        this->printer.ActivatePrinter(name, vp->PortString());
        return *vp;
    }
    static int Counter(const QJsonObject& state, const char* key)
    {
        return VirtualPrinterProcess::Counter(state, key);
    }
    // True while the library still holds the port open.
    bool PortOpen(LibraryKind kind) { return this->printer.WriteData(kind, QByteArray()) == 0; }

    std::unique_ptr<VirtualPrinterProcess> vp;
};

} // namespace ppu::test
