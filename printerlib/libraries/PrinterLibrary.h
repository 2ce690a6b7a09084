#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ppu {

// Opaque, pointer-sized handle to one printer made by a library.
using PrinterHandle = void*;

// The operations of a printer-language library. Every result is an integer, 0 meaning
// success; a port that cannot be reached is a result code, never an exception.
// One instance exists for each command language the program drives (TSPL, CPCL, ESC).
class PrinterLibrary {
public:
    virtual ~PrinterLibrary() = default;

    // Makes a printer for a library model name; on failure *handle stays null.
    virtual int PrtPrinterCreatorW(PrinterHandle* handle, const QString& model) = 0;
    // Opens the port named by a port string ("USB", "COM1,BAUDRATE_9600",
    // "/dev/ttyUSB0,BAUDRATE_115200", "LPT1", "/dev/usb/lp0", "NET,192.168.0.33[:port]").
    // 5 when the port is already open.
    virtual int PrtPortOpenW(PrinterHandle handle, const QString& port) = 0;
    virtual int PrtPortClose(PrinterHandle handle) = 0;
    // 0 only when every byte was accepted.
    virtual int PrtWriteData(PrinterHandle handle, const QByteArray& data) = 0;
    // Reads what arrives within a bounded wait; never more than wanted bytes.
    virtual int PrtReadData(PrinterHandle handle, QByteArray& buffer, int wanted) = 0;
    // Reads until the terminator byte, maxBytes or the time-out (TSPL).
    virtual int PrtReadDataEOF(PrinterHandle handle, QByteArray& buffer, int maxBytes, char terminator) = 0;
    // ESC: the text in the ANSI code page, then a line feed.
    virtual int PrtPrintTextSA(PrinterHandle handle, const QString& text) = 0;
    // ESC: 0 left, 1 centre, 2 right for what is printed next.
    virtual int PrtSetAlign(PrinterHandle handle, int alignment) = 0;
    // ESC: stores the pictures as non-volatile images numbered from 1.
    virtual int PrtDefineNVImageCompatibleW(PrinterHandle handle, const QStringList& imagePaths,
                                            int mode) = 0;
    // ESC: prints stored image number n (from 1).
    virtual int PrtPrintNVImageCompatible(PrinterHandle handle, int imageNumber, int mode) = 0;

    // The library's own description of its last failure on this handle (what the
    // operating system or the peer said), for the details of an error box.
    virtual QString LastErrorDescription(PrinterHandle handle) const = 0;
};

} // namespace ppu
