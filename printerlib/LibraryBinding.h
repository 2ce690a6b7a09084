#pragma once

#include "ParameterExchange.h"
#include "mdlPrinterLib.h"

namespace ppu {

// One printer library bound to its handle in the active printer: the operations of
// that library whatever the selected printer's command language is. Dialogs tied to
// one library (the console and downloads to ESC, the template manager to TSPL, the
// Crane form to CPCL) use the binding of that library.
class LibraryBinding {
public:
    LibraryBinding(PrinterLink& link, LibraryKind kind) : link_(link), kind_(kind) {}

    LibraryKind Kind() const { return kind_; }
    PrinterLink& Link() { return link_; }

    int CreatePrinter(const QString& model) { return link_.CreatePrinter(kind_, model); }
    // With the active printer's model and port string.
    int CreatePrinter() { return CreatePrinter(link_.ActivePrinter.LibraryModel); }
    int OpenPort(const QString& port) { return link_.OpenPort(kind_, port); }
    int OpenPort() { return OpenPort(link_.ActivePrinter.PortString); }
    int ClosePort() { return link_.ClosePort(kind_); }
    int WriteData(const QByteArray& data) { return link_.WriteData(kind_, data); }
    int ReadData(QByteArray& buffer, int wanted) { return link_.ReadData(kind_, buffer, wanted); }

    ReadOutcome ReadWithRetry(QByteArray& dest, int wanted, int pauseMs, int tries)
    {
        return ppu::ReadWithRetry(link_, kind_, dest, wanted, pauseMs, tries);
    }
    QString ReadParameterBlock(QByteArray& block) { return ppu::ReadParameterBlock(link_, kind_, block); }
    bool WriteParameterBlock(const QByteArray& block)
    {
        return ppu::WriteParameterBlock(link_, kind_, block);
    }

    void ShowLibraryError(const QString& key, int code) { link_.ShowLibraryError(key, code, kind_); }
    QString LastErrorDescription() { return link_.LastErrorDescription(kind_); }

private:
    PrinterLink& link_;
    LibraryKind kind_;
};

} // namespace ppu
