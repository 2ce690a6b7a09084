#pragma once

#include "ExchangeOutcome.h"
#include "ModelCatalogue.h"
#include "PrinterLibrary.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ppu {

class PauseService;
class TextStore;

// The three printer libraries the program drives. ZPL printers go through ESC.
enum class LibraryKind { Tspl, Cpcl, Esc };

// What OpenPort answers for a library that holds no printer handle; the library itself
// is not called then.
constexpr int NoPrinterHandle = -6;
// What a library answers when the port is already open.
constexpr int PortAlreadyOpen = 5;

// The selected printer, one record for the whole process.
struct ActivePrinterRecord {
    QString PrinterName;
    QString LibraryModel;
    QString PortString = QStringLiteral("USB");
    ppu::ProtocolKind ProtocolKind = ppu::ProtocolKind::Esc;
    int LastResult = 0; // the code of PrinterLink::LastOutcome, kept by the link
    PrinterHandle TsplHandle = nullptr;
    PrinterHandle CpclHandle = nullptr;
    PrinterHandle EscHandle = nullptr;
};

// The one way to a printer: the active printer record and the operations of the three
// libraries, each bound to that library's handle in the record. Callers name the
// library they are tied to, or let the selected printer's command language choose it
// (the overloads without a library). Nothing here shows a message: operations return
// the library's codes, and the windows and the command-line tool report them. The link
// keeps the outcome of the last step itself (LastOutcome): every make, open, write and
// read through it, each with the library's own description when it failed.
class PrinterLink {
public:
    PrinterLink(PrinterLibrary& tspl, PrinterLibrary& cpcl, PrinterLibrary& esc,
                const ModelCatalogue& catalogue, PauseService& pause);

    ActivePrinterRecord ActivePrinter;

    // Per-library operations (the handle of that library in ActivePrinter).
    int CreatePrinter(LibraryKind kind, const QString& model);
    int OpenPort(LibraryKind kind, const QString& port); // NoPrinterHandle for a null handle
    int ClosePort(LibraryKind kind);
    int WriteData(LibraryKind kind, const QByteArray& data);
    int ReadData(LibraryKind kind, QByteArray& buffer, int wanted);

    // TSPL answers to file commands: up to the carriage return, 1024 bytes or the time-out.
    static constexpr int AnswerBufferSize = 1024;
    static constexpr char AnswerTerminator = 13;
    int ReadDataEOF(QByteArray& buffer);

    // ESC extras.
    enum Alignment { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };
    int PrintTextSA(const QString& text); // the text in the ANSI code page, then a line feed
    int SetAlign(int alignment);
    int DefineNVImage(const QStringList& imagePaths); // stored in list order, numbered from 1
    int PrintNVImage(int imageNumber);

    // The library the selected printer's command language dispatches to.
    LibraryKind DispatchedLibrary() const;
    int CreatePrinter(const QString& model) { return CreatePrinter(DispatchedLibrary(), model); }
    int OpenPort(const QString& port) { return OpenPort(DispatchedLibrary(), port); }
    int ClosePort() { return ClosePort(DispatchedLibrary()); }
    int WriteData(const QByteArray& data) { return WriteData(DispatchedLibrary(), data); }
    int ReadData(QByteArray& buffer, int wanted) { return ReadData(DispatchedLibrary(), buffer, wanted); }

    // Makes a printer list entry the active printer: name, library model (the
    // catalogue's default model when the map has none), command language (kept when
    // the name is in no protocol list), port, and a new handle of the dispatched
    // library. Returns the create result, which is also the last outcome; on failure
    // that library holds no handle, so its next OpenPort answers NoPrinterHandle.
    int ActivatePrinter(const QString& name, const QString& portString);

    PrinterLibrary& Library(LibraryKind kind);
    PrinterHandle& Handle(LibraryKind kind);
    // The library's own description of its last failure, for the details of an error box.
    QString LastErrorDescription(LibraryKind kind);

    // The last make, open, write or read through the link: the step, the library's code
    // and, for a failure, the library's description, taken when the failure happened.
    // Closing a port is no step of an exchange's outcome and leaves it as it was.
    const ExchangeOutcome& LastOutcome() const { return lastOutcome_; }

    // True while an exchange holds one of the ports open (a dialog's read, a download).
    bool PortsInUse() const { return openPorts_ != 0; }

    const ModelCatalogue& Catalogue() const { return catalogue_; }
    PauseService& Pause() { return pause_; }

private:
    PrinterLibrary& tspl_;
    PrinterLibrary& cpcl_;
    PrinterLibrary& esc_;
    const ModelCatalogue& catalogue_;
    PauseService& pause_;
    // The libraries whose port this link opened and has not closed since.
    static unsigned PortBit(LibraryKind kind) { return 1U << static_cast<unsigned>(kind); }
    unsigned openPorts_ = 0;
    ExchangeOutcome lastOutcome_;
    // Keeps a library call's result as the last outcome; returns the code.
    int Record(ExchangeStep step, LibraryKind kind, int code);
};

// The message key's text in the current language, ":" and the code.
QString LibraryErrorText(const TextStore& texts, const QString& key, int code);

// One use of a port: opens it when made and closes it when it ends, on every path, once
// the open was accepted. Actions that must close even after a failed open (the
// connection test) call Close themselves.
class PortSession {
public:
    enum class OpenRule {
        ZeroOnly,          // every code but 0 is a failure
        AlreadyOpenIsOpen, // 5 ("already open") counts as open too
    };

    PortSession(PrinterLink& link, LibraryKind library, OpenRule rule = OpenRule::ZeroOnly);
    PortSession(PrinterLink& link, LibraryKind library, const QString& port, OpenRule rule);
    ~PortSession();
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    bool IsOpen() const { return open_; }
    int OpenResult() const { return openResult_; }
    // The open's outcome: the failure when the port is not open, else none.
    ExchangeOutcome OpenOutcome() const { return open_ || closed_ ? ExchangeOutcome{} : openOutcome_; }
    LibraryKind Library() const { return library_; }

    int Write(const QByteArray& data) { return link_.WriteData(library_, data); }
    int Read(QByteArray& buffer, int wanted) { return link_.ReadData(library_, buffer, wanted); }
    // Closes now; later calls and the end of the session do nothing more.
    int Close();

private:
    PrinterLink& link_;
    LibraryKind library_;
    int openResult_ = 0;
    ExchangeOutcome openOutcome_;
    bool open_ = false;
    bool closed_ = false;
};

} // namespace ppu
