#pragma once

#include "FaultSet.h"
#include "PrintJob.h"
#include "PrinterFamily.h"
#include "PrinterState.h"
#include "ReceiptComposer.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>

namespace vprinter {

class ProtocolSession;

// Bytes the printer sends back, and how long it takes before they leave it.
struct Reply {
    QByteArray bytes;
    int delayMs = 0;
};

struct EngineOptions {
    const PrinterFamily* family = nullptr;
    Language language = Language::Esc;
    QString printerName;
    int fontPacketSize = 2048;
    // How long the printer needs after the first font packet before it acknowledges
    // it (a real printer of the family takes about 14 s to prepare its font memory).
    int fontPauseMs = 50;
    // The character set of a built-in double-byte font ("GBK", "Big5", "Shift_JIS",
    // "windows-949"), as printers sold in those markets carry; empty for none.
    QByteArray doubleByte;
    FaultSet faults;

    // The family's own language, reference printer name and font packet size.
    static EngineOptions ForFamily(const PrinterFamily& family);
};

// The emulated printer: its settings, stores and printed output, and what it does
// for each command. Connections reach it through ProtocolSession; nothing here knows
// sockets or time, so every behaviour can be driven byte by byte.
class VirtualPrinter {
public:
    explicit VirtualPrinter(const EngineOptions& options);
    ~VirtualPrinter();

    const EngineOptions& Options() const { return options_; }
    const PrinterFamily& Family() const { return *options_.family; }
    const FaultSet& Faults() const { return options_.faults; }
    PrinterState& State() { return state_; }
    const PrinterState& State() const { return state_; }

    // Called for every finished job before it joins the job list (to write its picture).
    using JobSink = std::function<void(PrintJob&)>;
    void SetJobSink(JobSink sink) { sink_ = std::move(sink); }

    // A new connection; each keeps its own partly received command.
    std::unique_ptr<ProtocolSession> OpenSession();

    // Parameter block.
    QByteArray BlockAnswer();
    // Stores a block when its marker and checksum are right; false when it was ignored.
    bool StoreBlock(const QByteArray& block);

    // Main window functions.
    void PrintConfigPage();
    QByteArray PrintedLengthAnswer();
    void EnterFirmwareUpdate();

    // Code page and alignment.
    void SelectCodePage(int number);
    void SelectCountry(const QString& name);
    void SetAlignment(int alignment);
    QString Decode(const QByteArray& bytes) const;

    // Receipt printing: the strip grows line by line until a cut or the end of the connection.
    ReceiptComposer& Receipt() { return receipt_; }
    void PrintPendingLine();
    void FeedDots(int dots);
    void PrintStoredImage(int number, int mode);
    void PrintImage(const JobImage& image);
    void FinishReceipt();
    // ESC @: print modes back to their power-on values.
    void Initialize();

    // A label (TSPL, CPCL or ZPL), printed job.copies times.
    void PrintLabel(PrintJob label);

    // Stores.
    void DefineImages(const QList<QImage>& images);
    void StoreFont(const StoredFont& font);
    // False when the memory has no room for it.
    bool StoreFile(const StoredFile& file);
    // Deletes the files of one memory matching a name with * and ? wildcards.
    int DeleteFiles(const QString& pattern, bool flash);
    QByteArray FileListAnswer(bool flash) const;
    QByteArray FileSpaceAnswer() const;

    void KeepRaw(const QByteArray& bytes);

    // The open receipt, if any, as it would be printed now.
    const PrintJob* OpenReceipt() const { return receipt_.Job(); }

private:
    void addPrinted(int dots) { state_.printedDotLines += dots; }
    void finishJob(PrintJob job);
    void syncCodePageIntoBlock();

    EngineOptions options_;
    PrinterState state_;
    ReceiptComposer receipt_;
    JobSink sink_;
};

} // namespace vprinter
