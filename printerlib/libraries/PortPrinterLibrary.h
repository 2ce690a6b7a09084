#pragma once

#include "PrinterLibrary.h"
#include "PrinterLink.h"
#include "Transport.h"

#include <memory>
#include <vector>

namespace ppu {

// Our printer library: one instance per command language (TSPL, CPCL, ESC). It opens
// the port a port string names (USB printer class, serial line, parallel port or raw
// TCP), moves bytes with bounded waits, and for ESC printers builds the picture,
// alignment and text commands itself. Results are PrinterResult codes.
class PortPrinterLibrary final : public PrinterLibrary {
public:
    explicit PortPrinterLibrary(LibraryKind kind, const TransportTimings& timings = {});
    ~PortPrinterLibrary() override;

    // A new printer replaces the earlier one of this library: its open port is closed
    // and its handle is refused from then on (the program keeps one handle per library).
    int PrtPrinterCreatorW(PrinterHandle* handle, const QString& model) override;
    int PrtPortOpenW(PrinterHandle handle, const QString& port) override;
    int PrtPortClose(PrinterHandle handle) override;
    int PrtWriteData(PrinterHandle handle, const QByteArray& data) override;
    int PrtReadData(PrinterHandle handle, QByteArray& buffer, int wanted) override;
    int PrtReadDataEOF(PrinterHandle handle, QByteArray& buffer, int maxBytes, char terminator) override;
    int PrtPrintTextSA(PrinterHandle handle, const QString& text) override;
    int PrtSetAlign(PrinterHandle handle, int alignment) override;
    // mode 1 dithers the pictures (Floyd-Steinberg), mode 0 cuts them at mid grey.
    int PrtDefineNVImageCompatibleW(PrinterHandle handle, const QStringList& imagePaths, int mode) override;
    // mode: 0 normal, 1 double width, 2 double height, 3 both.
    int PrtPrintNVImageCompatible(PrinterHandle handle, int imageNumber, int mode) override;
    QString LastErrorDescription(PrinterHandle handle) const override;

    LibraryKind Kind() const { return kind_; }
    // The library model a handle was made for; empty for a foreign handle.
    QString ModelOf(PrinterHandle handle) const;

private:
    struct Printer;
    Printer* Find(PrinterHandle handle) const;
    // The printer behind a handle with an open port, or null with the code in result.
    Printer* OpenPrinter(PrinterHandle handle, int& result);
    int Fail(Printer* printer, int code, const QString& description);
    int Succeed(Printer* printer);
    int EscOnly(Printer* printer, const char* function);

    LibraryKind kind_;
    TransportTimings timings_;
    std::vector<std::unique_ptr<Printer>> printers_; // the current printer, when one was made
    QString lastError_;                              // the last failure that no handle could keep
    QString createError_; // why the last PrtPrinterCreatorW failed, until one succeeds
};

} // namespace ppu
