/*
 * Carries each call to one of three libraries together with that library's handle from the active
 * printer record. ActivatePrinter fills the record and makes the handle; a PortSession then opens
 * the port, moves data and closes it. Makes, opens, writes and reads end in Record, which keeps
 * the last outcome and LastResult in step. The open ports are tracked as bits, which tells when a
 * new exchange begins.
 */
#include "PrinterLink.h"

#include "Services.h"

#include "TextStore.h"

namespace ppu {

PrinterLink::PrinterLink(PrinterLibrary& tspl, PrinterLibrary& cpcl, PrinterLibrary& esc,
                         const ModelCatalogue& catalogue, PauseService& pause)
    : tspl_(tspl), cpcl_(cpcl), esc_(esc), catalogue_(catalogue), pause_(pause)
{
}

PrinterLibrary& PrinterLink::Library(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::Tspl:
        return tspl_;
    case LibraryKind::Cpcl:
        return cpcl_;
    case LibraryKind::Esc:
        break;
    }
    return esc_;
}

PrinterHandle& PrinterLink::Handle(LibraryKind kind)
{
    switch (kind) {
    case LibraryKind::Tspl:
        return ActivePrinter.TsplHandle;
    case LibraryKind::Cpcl:
        return ActivePrinter.CpclHandle;
    case LibraryKind::Esc:
        break;
    }
    return ActivePrinter.EscHandle;
}

// Worked out anew on each call, so a change of ProtocolKind while a port is open would send the
// next call, ClosePort included, to another library. PortSession keeps its library fixed for this
// reason.
LibraryKind PrinterLink::DispatchedLibrary() const
{
    switch (ActivePrinter.ProtocolKind) {
    case ProtocolKind::Tspl:
        return LibraryKind::Tspl;
    case ProtocolKind::Cpcl:
        return LibraryKind::Cpcl;
    default:
        return LibraryKind::Esc; // ESC, ZPL and every unknown kind
    }
}

int PrinterLink::CreatePrinter(LibraryKind kind, const QString& model)
{
    PrinterHandle& handle = Handle(kind);
    // This is a reference into the record. It is cleared first because a library that fails leaves
    // it unwritten, and the old handle would otherwise remain.
    handle = nullptr;
    return Record(ExchangeStep::CreatePrinter, kind, Library(kind).PrtPrinterCreatorW(&handle, model));
}

// Must directly follow the library call, since the description is fetched here and the next
// failure would replace it.
int PrinterLink::Record(ExchangeStep step, LibraryKind kind, int code)
{
    lastOutcome_ = code == PrinterResult::Ok
                       ? ExchangeOutcome{}
                       : ExchangeOutcome::Failure(step, code, LastErrorDescription(kind));
    ActivePrinter.LastResult = code;
    return code;
}

int PrinterLink::OpenPort(LibraryKind kind, const QString& port)
{
    PrinterHandle handle = Handle(kind);
    if (handle == nullptr)
        return Record(ExchangeStep::OpenPort, kind, NoPrinterHandle);
    PrinterLibrary& library = Library(kind);
    int result = library.PrtPortOpenW(handle, port);
    // TSPL printers left open by an earlier action get one fresh start.
    if (kind == LibraryKind::Tspl && result == PortAlreadyOpen) {
        // One retry only: 5, a close, then whatever the second open answers. The other two
        // libraries' callers get the 5 itself.
        library.PrtPortClose(handle);
        result = library.PrtPortOpenW(handle, port);
    }
    if (result == 0) {
        // The first port of an exchange: a stop the user gave an exchange before no
        // longer holds.
        if (openPorts_ == 0)
            pause_.Rearm();
        // The bits are 1 for TSPL, 2 for CPCL and 4 for ESC. With TSPL and ESC open the value is
        // 5, and closing TSPL leaves 4, so PortsInUse stays true.
        openPorts_ |= PortBit(kind);
    }
    return Record(ExchangeStep::OpenPort, kind, result);
}

int PrinterLink::ClosePort(LibraryKind kind)
{
    // The bit goes whatever the library answers, and the result bypasses Record, so closing after
    // a failed write keeps that failure as the last outcome.
    openPorts_ &= ~PortBit(kind);
    return Library(kind).PrtPortClose(Handle(kind));
}

int PrinterLink::WriteData(LibraryKind kind, const QByteArray& data)
{
    return Record(ExchangeStep::Write, kind, Library(kind).PrtWriteData(Handle(kind), data));
}

int PrinterLink::ReadData(LibraryKind kind, QByteArray& buffer, int wanted)
{
    return Record(ExchangeStep::Read, kind, Library(kind).PrtReadData(Handle(kind), buffer, wanted));
}

int PrinterLink::ReadDataEOF(QByteArray& buffer)
{
    return Record(ExchangeStep::Read, LibraryKind::Tspl,
                  tspl_.PrtReadDataEOF(ActivePrinter.TsplHandle, buffer, AnswerBufferSize, AnswerTerminator));
}

int PrinterLink::PrintTextSA(const QString& text)
{
    return Record(ExchangeStep::Write, LibraryKind::Esc, esc_.PrtPrintTextSA(ActivePrinter.EscHandle, text));
}

int PrinterLink::SetAlign(int alignment)
{
    return Record(ExchangeStep::Write, LibraryKind::Esc,
                  esc_.PrtSetAlign(ActivePrinter.EscHandle, alignment));
}

int PrinterLink::DefineNVImage(const QStringList& imagePaths)
{
    // Mode 1 asks for dithered pictures.
    return Record(ExchangeStep::Write, LibraryKind::Esc,
                  esc_.PrtDefineNVImageCompatibleW(ActivePrinter.EscHandle, imagePaths, 1));
}

int PrinterLink::PrintNVImage(int imageNumber)
{
    return Record(ExchangeStep::Write, LibraryKind::Esc,
                  esc_.PrtPrintNVImageCompatible(ActivePrinter.EscHandle, imageNumber, 0));
}

int PrinterLink::ActivatePrinter(const QString& name, const QString& portString)
{
    ActivePrinter.PrinterName = name;
    ActivePrinter.LibraryModel = catalogue_.ModelOf(name);
    // The current kind is passed in as the fallback for a name in no protocol list, so the result
    // can depend on the printer selected before.
    ActivePrinter.ProtocolKind = catalogue_.ClassifyProtocol(name, ActivePrinter.ProtocolKind);
    if (ActivePrinter.LibraryModel.isEmpty())
        ActivePrinter.LibraryModel = catalogue_.DefaultModel(ModelCatalogue::DefaultModelUse::Selection);
    ActivePrinter.PortString = portString;
    // Comes last because this overload picks the library from the ProtocolKind set above.
    return CreatePrinter(ActivePrinter.LibraryModel);
}

QString PrinterLink::LastErrorDescription(LibraryKind kind)
{
    return Library(kind).LastErrorDescription(Handle(kind));
}

QString LibraryErrorText(const TextStore& texts, const QString& key, int code)
{
    return texts.Global(key) + QLatin1Char(':') + QString::number(code);
}

PortSession::PortSession(PrinterLink& link, LibraryKind library, OpenRule rule)
    : PortSession(link, library, link.ActivePrinter.PortString, rule)
{
}

PortSession::PortSession(PrinterLink& link, LibraryKind library, const QString& port, OpenRule rule)
    : link_(link), library_(library)
{
    openResult_ = link_.OpenPort(library_, port);
    // Copied now, as the next write or read replaces the link's last outcome.
    openOutcome_ = link_.LastOutcome();
    // A session that accepts 5 also closes the port when it ends, though another call had opened
    // it.
    open_ = openResult_ == 0 || (rule == OpenRule::AlreadyOpenIsOpen && openResult_ == PortAlreadyOpen);
}

PortSession::~PortSession()
{
    if (open_)
        Close();
}

// Reaches the library even when the open failed, but only once; repeated calls answer 0. The flags
// are set first, so the destructor does not close again.
int PortSession::Close()
{
    if (closed_)
        return 0;
    closed_ = true;
    open_ = false;
    return link_.ClosePort(library_);
}

} // namespace ppu
