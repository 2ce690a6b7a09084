/*
 * Turns handle-based calls into reads and writes on a transport and answers with PrinterResult
 * codes. A printer is made first and its port opened next; the data calls then go through
 * OpenPrinter, which refuses an unknown handle or a closed port before the transport is touched.
 * The ESC text, alignment and picture calls pass a second gate, EscOnly, build their bytes and
 * hand them to PrtWriteData. Failures go through Fail, which keeps the words where
 * LastErrorDescription looks for them: with the printer if there is one, else with the library.
 */
#include "PortPrinterLibrary.h"

#include "AnsiCodePage.h"
#include "EscImageCommands.h"
#include "PortAddress.h"
#include "PortTransports.h"
#include "PrinterResult.h"

#include <algorithm>
#include <atomic>

namespace ppu {

// What a handle stands for. The transport is null until a first open succeeds and again after
// PrtPortClose, so a printer can exist without a port.
struct PortPrinterLibrary::Printer {
    quintptr id = 0; // the handle given out for it, never given out again
    QString model;
    std::unique_ptr<Transport> transport;
    // A success does not clear this, so it describes the last call only when that call returned a
    // failure code.
    QString lastError;
};

namespace {

const char* LibraryName(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::Tspl:
        return "TSPL";
    case LibraryKind::Cpcl:
        return "CPCL";
    case LibraryKind::Esc:
        break;
    }
    // Esc leaves the switch for this line, so a value outside the enum still gets a name.
    return "ESC";
}

} // namespace

PortPrinterLibrary::PortPrinterLibrary(LibraryKind kind, const TransportTimings& timings)
    : kind_(kind), timings_(timings)
{
}

PortPrinterLibrary::~PortPrinterLibrary() = default;

PortPrinterLibrary::Printer* PortPrinterLibrary::Find(PrinterHandle handle) const
{
    if (handle == nullptr)
        return nullptr;
    const auto it =
        std::find_if(printers_.begin(), printers_.end(), [handle](const std::unique_ptr<Printer>& p) {
            // The stored number is turned into a handle for the comparison and the handle is not
            // dereferenced, so one whose printer is gone simply matches nothing.
            return reinterpret_cast<PrinterHandle>(p->id) == handle;
        });
    return it == printers_.end() ? nullptr : it->get();
}

// Hands the code back unchanged, so a caller can note the reason and return in one statement. A
// null printer means no record can hold the words, and the library keeps them.
int PortPrinterLibrary::Fail(Printer* printer, int code, const QString& description)
{
    (printer ? printer->lastError : lastError_) = description;
    return code;
}

PortPrinterLibrary::Printer* PortPrinterLibrary::OpenPrinter(PrinterHandle handle, int& result)
{
    Printer* printer = Find(handle);
    if (printer == nullptr) {
        result = Fail(nullptr, PrinterResult::BadHandle,
                      QStringLiteral("%1 library: no printer behind this handle")
                          .arg(QLatin1String(LibraryName(kind_))));
        return nullptr;
    }
    // A null transport was not opened or has been closed; one that is present may still report
    // that it is no longer open. Both count as a closed port.
    if (!printer->transport || !printer->transport->IsOpen()) {
        result = Fail(printer, PrinterResult::PortNotOpen, QStringLiteral("the printer's port is not open"));
        return nullptr;
    }
    result = PrinterResult::Ok;
    return printer;
}

// Called after OpenPrinter, so a bad handle or a closed port is reported before the wrong command
// language is.
int PortPrinterLibrary::EscOnly(Printer* printer, const char* function)
{
    if (kind_ == LibraryKind::Esc)
        return PrinterResult::Ok;
    return Fail(printer, PrinterResult::NotSupported,
                QStringLiteral("%1 is an ESC library function; the %2 library does not offer it")
                    .arg(QLatin1String(function), QLatin1String(LibraryName(kind_))));
}

int PortPrinterLibrary::PrtPrinterCreatorW(PrinterHandle* handle, const QString& model)
{
    if (handle == nullptr)
        return Fail(nullptr, PrinterResult::BadArgument, QStringLiteral("no handle variable given"));
    if (model.trimmed().isEmpty()) {
        // Kept apart from lastError_ because the caller may hold no handle after this failure:
        // LastErrorDescription(nullptr) returns these words. The return comes before printers_ is
        // cleared, so an earlier printer stays usable.
        createError_ =
            QStringLiteral("%1 library: no printer model given").arg(QLatin1String(LibraryName(kind_)));
        return Fail(nullptr, PrinterResult::BadArgument, createError_);
    }
    // The program keeps one handle per library, so a new printer replaces the one
    // made before: a port the earlier printer left open is released (or the new
    // printer could not open the same device), and the earlier printer goes, so that
    // selecting printers again and again holds no more than one. Handles are numbers
    // that are never given out twice: an earlier handle is refused, never taken for
    // the new printer.
    for (const auto& earlier : printers_) {
        if (earlier->transport)
            earlier->transport->Close();
    }
    printers_.clear();
    auto printer = std::make_unique<Printer>();
    // Unique across the libraries too: one library never takes another's handle.
    static std::atomic<quintptr> lastHandle{0};
    // Incremented before use, so the first number is 1 and no new handle equals null. If the TSPL
    // library makes the first printer and the ESC library the second, they get 1 and 2.
    printer->id = ++lastHandle;
    printer->model = model.trimmed();
    *handle = reinterpret_cast<PrinterHandle>(printer->id);
    printers_.push_back(std::move(printer));
    createError_.clear();
    return PrinterResult::Ok;
}

// The checks run from cheap to costly: handle, port already open, port string, device. A port
// string that does not parse therefore reaches no device.
int PortPrinterLibrary::PrtPortOpenW(PrinterHandle handle, const QString& port)
{
    Printer* printer = Find(handle);
    if (printer == nullptr)
        return Fail(nullptr, PrinterResult::BadHandle,
                    QStringLiteral("%1 library: no printer behind this handle")
                        .arg(QLatin1String(LibraryName(kind_))));
    // Only a transport that is still open blocks the call. One that has stopped being open falls
    // through and is replaced when the new open succeeds.
    if (printer->transport && printer->transport->IsOpen())
        return Fail(printer, PrinterResult::AlreadyOpen,
                    printer->transport->Name() + QStringLiteral(" is already open"));

    PortAddress address;
    QString error;
    const int parsed = ParsePortString(port, address, error);
    if (parsed != PrinterResult::Ok)
        return Fail(printer, parsed, error);

    // OpenTransport fills printer->transport only on success, so after a failure the printer still
    // has what it had before, normally no transport.
    const int opened = OpenTransport(address, timings_, printer->transport, error);
    return opened == PrinterResult::Ok ? opened : Fail(printer, opened, error);
}

int PortPrinterLibrary::PrtPortClose(PrinterHandle handle)
{
    Printer* printer = Find(handle);
    if (printer == nullptr)
        return Fail(nullptr, PrinterResult::BadHandle,
                    QStringLiteral("%1 library: no printer behind this handle")
                        .arg(QLatin1String(LibraryName(kind_))));
    // Closing a closed port is harmless: actions close on every path.
    if (printer->transport) {
        printer->transport->Close();
        // Dropping the transport makes later data calls answer PortNotOpen and lets the next open
        // start with a new one.
        printer->transport.reset();
    }
    return PrinterResult::Ok;
}

int PortPrinterLibrary::PrtWriteData(PrinterHandle handle, const QByteArray& data)
{
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    // The code is passed on as it is; on a failure the transport's own words are copied to the
    // printer, where they outlive the transport.
    result = printer->transport->WriteAll(data);
    return result == PrinterResult::Ok ? result : Fail(printer, result, printer->transport->Error());
}

int PortPrinterLibrary::PrtReadData(PrinterHandle handle, QByteArray& buffer, int wanted)
{
    // Cleared before any check, so a refused call cannot leave the bytes of an earlier answer in
    // the caller's buffer.
    buffer.clear();
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    result = printer->transport->Read(buffer, wanted);
    return result == PrinterResult::Ok ? result : Fail(printer, result, printer->transport->Error());
}

int PortPrinterLibrary::PrtReadDataEOF(PrinterHandle handle, QByteArray& buffer, int maxBytes,
                                       char terminator)
{
    buffer.clear();
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    result = printer->transport->ReadUntil(buffer, maxBytes, terminator);
    return result == PrinterResult::Ok ? result : Fail(printer, result, printer->transport->Error());
}

int PortPrinterLibrary::PrtPrintTextSA(PrinterHandle handle, const QString& text)
{
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    // Relies on PrinterResult::Ok being 0; EscOnly has already stored the reason when it answers
    // anything else.
    if ((result = EscOnly(printer, "PrtPrintTextSA")) != 0)
        return result;
    // PrtWriteData finds the printer again and records a failed write itself, so no Fail is needed
    // here. The line feed is added after the encoding, as a single byte.
    return PrtWriteData(handle, AnsiCodePage::Encode(text) + '\n');
}

int PortPrinterLibrary::PrtSetAlign(PrinterHandle handle, int alignment)
{
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    if ((result = EscOnly(printer, "PrtSetAlign")) != 0)
        return result;
    QByteArray command;
    // False means there is no command for this alignment; nothing has been sent by then.
    if (!EscImageCommands::SelectJustification(alignment, command))
        return Fail(printer, PrinterResult::BadArgument,
                    QStringLiteral("alignment %1: 0 left, 1 centre or 2 right").arg(alignment));
    return PrtWriteData(handle, command);
}

int PortPrinterLibrary::PrtDefineNVImageCompatibleW(PrinterHandle handle, const QStringList& imagePaths,
                                                    int mode)
{
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    if ((result = EscOnly(printer, "PrtDefineNVImageCompatibleW")) != 0)
        return result;
    QByteArray command;
    QString error;
    // The printer's model sets the widest picture allowed, and any mode but 0 dithers. The
    // commands for the whole list are built before the first byte is written, so a failure while
    // building sends nothing to the printer.
    result = EscImageCommands::DefineNvImages(imagePaths, EscImageCommands::PrintWidthDots(printer->model),
                                              mode != 0, command, error);
    if (result != PrinterResult::Ok)
        return Fail(printer, result, error);
    return PrtWriteData(handle, command);
}

int PortPrinterLibrary::PrtPrintNVImageCompatible(PrinterHandle handle, int imageNumber, int mode)
{
    int result = 0;
    Printer* printer = OpenPrinter(handle, result);
    if (printer == nullptr)
        return result;
    if ((result = EscOnly(printer, "PrtPrintNVImageCompatible")) != 0)
        return result;
    QByteArray command;
    // Number and mode are checked while the command is built, so a refused pair, such as image 0,
    // writes nothing.
    if (!EscImageCommands::PrintNvImage(imageNumber, mode, command))
        return Fail(printer, PrinterResult::BadArgument,
                    QStringLiteral("stored image %1 in mode %2: images 1 to 255, modes 0 to 3")
                        .arg(imageNumber)
                        .arg(mode));
    return PrtWriteData(handle, command);
}

// Looks in three places: a known handle has its printer's words, a null handle the reason the last
// creation failed, and a handle that matches no printer the library's own last failure.
QString PortPrinterLibrary::LastErrorDescription(PrinterHandle handle) const
{
    if (const Printer* printer = Find(handle))
        return printer->lastError;
    if (handle == nullptr) // the printer link asks why it holds no handle
        return createError_.isEmpty() ? QStringLiteral("%1 library: no printer has been made")
                                            .arg(QLatin1String(LibraryName(kind_)))
                                      : createError_;
    return lastError_;
}

// Gives the name as stored, without surrounding blanks. The handle of a replaced printer counts as
// foreign.
QString PortPrinterLibrary::ModelOf(PrinterHandle handle) const
{
    const Printer* printer = Find(handle);
    return printer ? printer->model : QString();
}

} // namespace ppu
