#pragma once

#include "PrinterLibrary.h"

#include <QByteArray>
#include <QString>

namespace ppu {

class TextStore;
class ModelCatalogue;
class MessageBoxService;
class PauseService;

// The three printer libraries the program drives.
enum class LibraryKind { Tspl, Cpcl, Esc };

// The selected printer, one record for the whole process.
struct ActivePrinterRecord {
    QString PrinterName;
    QString LibraryModel;
    QString PortString = QStringLiteral("USB");
    int ProtocolKind = 0; // 0 ESC, 1 TSPL, 3 CPCL, 4 ZPL
    int LastResult = 0;   // the library result a caller received last
    PrinterHandle TsplHandle = nullptr;
    PrinterHandle CpclHandle = nullptr;
    PrinterHandle EscHandle = nullptr;
};

// The active printer and the wrappers around the three libraries, bound to the
// record's handles, with dispatch by the selected printer's command language.
class PrinterLink {
public:
    PrinterLink(PrinterLibrary& tspl, PrinterLibrary& cpcl, PrinterLibrary& esc, const TextStore& texts,
                const ModelCatalogue& catalogue, MessageBoxService& messages, PauseService& pause);

    ActivePrinterRecord ActivePrinter;

    // Per-library operations (the handle of that library in ActivePrinter).
    int CreatePrinter(LibraryKind kind, const QString& model);
    int OpenPort(LibraryKind kind, const QString& port); // -6 for a null handle
    int ClosePort(LibraryKind kind);
    int WriteData(LibraryKind kind, const QByteArray& data);
    int ReadData(LibraryKind kind, QByteArray& buffer, int wanted);
    int ReadDataEOF(QByteArray& buffer, int maxBytes, char terminator); // TSPL
    int PrintTextSA(const QString& text);                               // ESC
    int SetAlign(int alignment);                                        // ESC
    int DefineNVImage(const QStringList& imagePaths);                   // ESC
    int PrintNVImage(int imageNumber);                                  // ESC

    // The library the selected printer's ProtocolKind dispatches to.
    LibraryKind DispatchedLibrary() const;
    int CreatePrinter(const QString& model) { return CreatePrinter(DispatchedLibrary(), model); }
    int OpenPort(const QString& port) { return OpenPort(DispatchedLibrary(), port); }
    int ClosePort() { return ClosePort(DispatchedLibrary()); }
    int WriteData(const QByteArray& data) { return WriteData(DispatchedLibrary(), data); }
    int ReadData(QByteArray& buffer, int wanted) { return ReadData(DispatchedLibrary(), buffer, wanted); }

    // Makes a printer list entry the active printer.
    void ActivatePrinter(const QString& name, const QString& portString);

    // The message key's text, ":" and the code.
    QString LibraryErrorText(const QString& key, int code) const;
    // Error box titled "_MSG_Title_Error" with LibraryErrorText; its details carry the
    // library's own description of the last failure of that library.
    void ShowLibraryError(const QString& key, int code, LibraryKind kind);
    void ShowLibraryError(const QString& key, int code) { ShowLibraryError(key, code, DispatchedLibrary()); }

    PrinterLibrary& Library(LibraryKind kind);
    PrinterHandle& Handle(LibraryKind kind);
    QString LastErrorDescription(LibraryKind kind);

    const TextStore& Texts() const { return texts_; }
    const ModelCatalogue& Catalogue() const { return catalogue_; }
    MessageBoxService& Messages() { return messages_; }
    PauseService& Pause() { return pause_; }

private:
    PrinterLibrary& tspl_;
    PrinterLibrary& cpcl_;
    PrinterLibrary& esc_;
    const TextStore& texts_;
    const ModelCatalogue& catalogue_;
    MessageBoxService& messages_;
    PauseService& pause_;
};

} // namespace ppu
