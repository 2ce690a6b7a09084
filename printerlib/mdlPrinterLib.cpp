/*
 * Routes printer calls to one of three libraries and gives each call the handle that ActivePrinter
 * keeps for that library. Library and Handle map a kind to its matching pair, and the overloads
 * without a kind take it from DispatchedLibrary, so they follow the record's ProtocolKind.
 * ActivatePrinter fills the record and creates the handle; opening, writing, reading and closing
 * then work on that handle, so activation has to come first.
 */
#include "mdlPrinterLib.h"

#include "ModelCatalogue.h"
#include "TextStore.h"
#include "mdlPublic_Mobile.h"

namespace ppu {

namespace {
// What OpenPort answers for a library that holds no printer handle; the library
// itself is not called then.
constexpr int NoPrinterHandle = -6;
// What PrtPortOpenW answers when the port is already open.
constexpr int PortAlreadyOpen = 5;
} // namespace

PrinterLink::PrinterLink(PrinterLibrary& tspl, PrinterLibrary& cpcl, PrinterLibrary& esc,
                         const TextStore& texts, const ModelCatalogue& catalogue, MessageBoxService& messages,
                         PauseService& pause)
    : tspl_(tspl), cpcl_(cpcl), esc_(esc), texts_(texts), catalogue_(catalogue), messages_(messages),
      pause_(pause)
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

// Returns a reference into the record, not a copy, because CreatePrinter both clears the handle
// and lets the library fill it in place.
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

LibraryKind PrinterLink::DispatchedLibrary() const
{
    switch (ActivePrinter.ProtocolKind) {
    case ProtocolTspl:
        return LibraryKind::Tspl;
    case ProtocolCpcl:
        return LibraryKind::Cpcl;
    default:
        return LibraryKind::Esc; // ESC, ZPL and every unknown kind
    }
}

int PrinterLink::CreatePrinter(LibraryKind kind, const QString& model)
{
    PrinterHandle& handle = Handle(kind);
    // Cleared first so that a creation that leaves the handle unset ends in null, which OpenPort
    // recognises and answers with -6.
    handle = nullptr;
    return Library(kind).PrtPrinterCreatorW(&handle, model);
}

int PrinterLink::OpenPort(LibraryKind kind, const QString& port)
{
    PrinterHandle handle = Handle(kind);
    if (handle == nullptr)
        return NoPrinterHandle;
    PrinterLibrary& library = Library(kind);
    int result = library.PrtPortOpenW(handle, port);
    // TSPL printers left open by an earlier action get one fresh start.
    if (kind == LibraryKind::Tspl && result == PortAlreadyOpen) {
        // The result of closing is not looked at; the second open decides. There is one retry
        // only, so 5 can still reach the caller, and for CPCL and ESC it does so at once.
        library.PrtPortClose(handle);
        result = library.PrtPortOpenW(handle, port);
    }
    return result;
}

int PrinterLink::ClosePort(LibraryKind kind)
{
    return Library(kind).PrtPortClose(Handle(kind));
}

int PrinterLink::WriteData(LibraryKind kind, const QByteArray& data)
{
    return Library(kind).PrtWriteData(Handle(kind), data);
}

int PrinterLink::ReadData(LibraryKind kind, QByteArray& buffer, int wanted)
{
    return Library(kind).PrtReadData(Handle(kind), buffer, wanted);
}

// Bound to the TSPL library and its handle whatever ProtocolKind says, unlike ReadData, which can
// be dispatched.
int PrinterLink::ReadDataEOF(QByteArray& buffer, int maxBytes, char terminator)
{
    return tspl_.PrtReadDataEOF(ActivePrinter.TsplHandle, buffer, maxBytes, terminator);
}

int PrinterLink::PrintTextSA(const QString& text)
{
    return esc_.PrtPrintTextSA(ActivePrinter.EscHandle, text);
}

int PrinterLink::SetAlign(int alignment)
{
    return esc_.PrtSetAlign(ActivePrinter.EscHandle, alignment);
}

int PrinterLink::DefineNVImage(const QStringList& imagePaths)
{
    return esc_.PrtDefineNVImageCompatibleW(ActivePrinter.EscHandle, imagePaths, 1);
}

int PrinterLink::PrintNVImage(int imageNumber)
{
    return esc_.PrtPrintNVImageCompatible(ActivePrinter.EscHandle, imageNumber, 0);
}

void PrinterLink::ActivatePrinter(const QString& name, const QString& portString)
{
    ActivePrinter.PrinterName = name;
    ActivePrinter.LibraryModel = catalogue_.ModelOf(name);
    // The old kind is passed in before it is overwritten. This must precede CreatePrinter, which
    // picks the library, and so the handle to fill, by the new kind.
    ActivePrinter.ProtocolKind = catalogue_.ClassifyProtocol(name, ActivePrinter.ProtocolKind);
    // Replaces only an empty model; the protocol was classified from the name, so the substitute
    // has no influence on it.
    if (ActivePrinter.LibraryModel.isEmpty())
        ActivePrinter.LibraryModel = QStringLiteral("Stork");
    ActivePrinter.PortString = portString;
    ActivePrinter.LastResult = CreatePrinter(ActivePrinter.LibraryModel);
    if (ActivePrinter.LastResult != 0)
        ShowLibraryError(QStringLiteral("_Err_CreatePrinter"), ActivePrinter.LastResult);
}

QString PrinterLink::LibraryErrorText(const QString& key, int code) const
{
    // Code -6 gives the key's text followed by ":-6".
    return texts_.Global(key) + QLatin1Char(':') + QString::number(code);
}

void PrinterLink::ShowLibraryError(const QString& key, int code, LibraryKind kind)
{
    messages_.Error(texts_.Global(QStringLiteral("_MSG_Title_Error")), LibraryErrorText(key, code),
                    LastErrorDescription(kind));
}

QString PrinterLink::LastErrorDescription(LibraryKind kind)
{
    // After a failed creation the handle passed here may still be null.
    return Library(kind).LastErrorDescription(Handle(kind));
}

} // namespace ppu
