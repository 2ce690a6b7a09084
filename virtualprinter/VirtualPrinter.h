#pragma once

#include "FaultSet.h"
#include "PrintJob.h"
#include "PrinterFamily.h"
#include "PrinterState.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace vprinter {

class ProtocolSession;
class ReceiptComposer;

// Bytes the printer sends back, and how long it takes before they leave it.
struct Reply {
    QByteArray bytes;
    int delayMs = 0;
};

// How much the printer keeps, so that its memory stays flat whatever arrives.
struct EngineLimits {
    int paperLengthDots = 16000;           // a receipt longer than this (2 m) goes on in a new picture
    int keepJobs = 100;                    // jobs in the history, the newest
    int keepPictures = 10;                 // of those, the newest that keep their pictures' bitmaps
    qsizetype answerBacklog = 1024 * 1024; // answers a client may leave unread before it is dropped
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
    EngineLimits limits;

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
    // Printer states (paper out, cover open...) change while the printer runs.
    bool SetState(const QString& name, bool on);
    const EngineLimits& Limits() const { return options_.limits; }
    PrinterState& State() { return state_; }
    const PrinterState& State() const { return state_; }

    // Called for every finished job before it joins the job list (to write its picture).
    using JobSink = std::function<void(PrintJob&)>;
    void SetJobSink(JobSink sink) { sink_ = std::move(sink); }

    // Writes what the printer keeps over a power cycle to lasting storage.
    using Keeper = std::function<void()>;
    void SetKeeper(Keeper keeper) { keeper_ = std::move(keeper); }
    // Something kept over a power cycle changed (block, font, pictures, flash files).
    void KeptChanged() { ++state_.keptChanges; }
    // Hands the kept changes to the keeper, if any are new; called before the
    // printer answers the bytes that made them, so that nothing it confirmed to a
    // client is lost when it stops at once.
    void KeepNow();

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

    // Code page.
    void SelectCodePage(int number);
    void SelectCountry(const QString& name);
    // The table the printer starts with (ESC @ goes back to it).
    int PowerOnCodePage() const;
    // Printed bytes as text: by the selected table, and in double-byte mode by the
    // built-in double-byte font where its characters stand.
    QString Decode(QByteArrayView bytes) const;
    // ESC/POS FS & and FS . switch the double-byte font's characters on and off; a
    // printer with such a font starts with them on (and ESC @ turns them on again).
    void SetDoubleByteMode(bool on) { doubleByteMode_ = on; }
    bool DoubleByteMode() const { return doubleByteMode_; }

    // A stored NV image as a picture to print (mode: 1 double width, 2 double height).
    std::optional<JobImage> StoredImage(int number, int mode) const;

    // A label (TSPL, CPCL or ZPL), printed job.copies times.
    void PrintLabel(PrintJob label);
    // A finished piece of paper joins the job list (the newest limits.keepJobs of them).
    void FinishJob(PrintJob job);
    // Paper that went through the printer, in dot lines.
    void AddPrinted(qint64 dots);
    // True while a printer state (paper out, cover open, head hot, buffer full) stops printing.
    bool Stopped() const { return options_.faults.StopsPrinting(); }

    // Stores.
    void DefineImages(const QList<QImage>& images);
    void StoreFont(const StoredFont& font);
    // False when the memory has no room for it.
    bool StoreFile(const StoredFile& file);
    // Deletes the files of one memory matching a name with * and ? wildcards.
    int DeleteFiles(const QString& pattern, bool flash);
    // The names joined by commas, a CR and FileListPadding zero bytes.
    static constexpr int FileListPadding = 8;
    QByteArray FileListAnswer(bool flash) const;
    QByteArray FileSpaceAnswer() const;

    void KeepRaw(QByteArrayView bytes);

    // Receipts being printed, one per connection that printed something.
    void AddOpenReceipt(const ReceiptComposer* receipt);
    void RemoveOpenReceipt(const ReceiptComposer* receipt);
    QList<const PrintJob*> OpenReceipts() const;
    // The first open receipt, if any, as it would be printed now.
    const PrintJob* OpenReceipt() const;

private:
    void syncCodePageIntoBlock();
    // The code page as kept over a power cycle (table, country name, block), to see a change.
    struct KeptCodePage {
        int codePage;
        QString countryName;
        QByteArray block;
        bool operator==(const KeptCodePage&) const = default;
    };
    KeptCodePage keptCodePage() const;
    void keptCodePageChanged(const KeptCodePage& before);

    EngineOptions options_;
    PrinterState state_;
    JobSink sink_;
    Keeper keeper_;
    qint64 keptWritten_ = 0;
    QList<const ReceiptComposer*> openReceipts_;
    bool doubleByteMode_ = true;
};

} // namespace vprinter
