#pragma once

#include "PrinterLink.h"
#include "TransferRunner.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ppu {

// The two memories of a TSPL printer that hold files (label templates, programs), in
// the order of the template manager's position list.
enum class TsplMemory { Flash = 0, Dram = 1 };

// The file commands, as bytes. File names are the printer's own bytes (each character
// of a name read from the printer stands for the byte of the same code), so a name goes
// back exactly as the printer sent it.
namespace TsplFileCommands {
QByteArray ListQuery(TsplMemory memory); // ZZZFILES F / ZZZFILES N
QByteArray DeleteFile(TsplMemory memory, const QString& name);
QByteArray DeleteMemory(TsplMemory memory);
QByteArray DeleteEverything(); // DRAM first, then flash, in one write
QByteArray RunFile(const QString& name);
QByteArray SpaceQuery(); // ZZZFILESSIZE
// What goes before a file's bytes: the file itself carries the rest of the download
// command (the quoted name, and the size or the program lines).
QByteArray DownloadPrefix(TsplMemory memory);
} // namespace TsplFileCommands

// Prepared download files carry the rest of the download command themselves: they begin
// with a quoted file name followed by either a size and a comma ("\"LOGO.PCX\",3000,"
// and the data) or a line end ("\"DEMO.BAS\"" CR LF, the program lines and EOP). A file
// that does not (a plain program or data file) is stored under a name of its own, sent
// as DOWNLOAD [F,]"NAME",size, before the file's bytes.
namespace TsplPreparedFiles {
// How many of a file's first bytes decide whether it is prepared.
constexpr int HeadBytes = 300;
bool IsPrepared(QByteArrayView head);
// The name a printer of this family stores a file under, made from the file's own name:
// the DOS form the printers list their files in, at most eight characters, a dot and at
// most three (the extension), upper case; letters A-Z, digits, '_' and '-' are kept and
// every other character becomes '_' ("Price list.txt" -> "PRICE_LI.TXT"). A name that
// would be empty becomes "FILE".
QString StoredName(const QString& path);
enum class FileForm { Prepared, Plain, Unreadable };
// The form of a file on disk, by its first bytes (Unreadable: the sender reports why);
// what is not a regular file (a pipe) counts as prepared: it goes out as it is.
FileForm FormOfFile(const QString& path);
// DOWNLOAD [F,]"NAME",size, : what goes before a file that is not prepared.
QByteArray DownloadHeader(TsplMemory memory, const QString& name, qint64 size);
} // namespace TsplPreparedFiles

// The names in a file list answer: its text up to the first byte of 0x20 or below,
// split at every comma (a trailing comma gives a last, empty name). An answer of one
// byte or none is an empty list.
QStringList ParseFileList(const QByteArray& answer);

// One memory's space figures from the 16-byte space answer: two 32-bit counts per
// memory (flash bytes 0-7, DRAM bytes 8-15), the free bytes first, then the total.
struct MemorySpace {
    qint32 freeBytes = 0;  // the first count of the group
    qint32 totalBytes = 0; // the second count of the group
};
constexpr int SpaceAnswerBytes = 16;
// Nothing unless the answer holds exactly 16 bytes.
std::optional<MemorySpace> ParseSpaceAnswer(const QByteArray& answer, TsplMemory memory);
// The space text: "{0}" becomes the total in KB, then "{1}" the free KB.
QString SpaceText(const QString& textTemplate, const MemorySpace& space);

// The TSPL port for the file functions: a port already open counts as open.
bool IsTsplPortOpen(int openResult);
int OpenTsplPort(PrinterLink& link);
// One command in one write.
int SendTsplCommand(PrinterLink& link, const QByteArray& command);

// What a memory holds, as the template manager shows it after each action.
struct TemplateListing {
    ExchangeOutcome opened; // the open's failure; a port already open counts as open
    QStringList names;
    int spaceReceived = 0;            // bytes of the space answer that arrived
    std::optional<MemorySpace> space; // nothing when the answer was not 16 bytes
    QByteArray spaceAnswer;           // the 16 bytes of both memories; empty when short
};
// Opens the port (left open for the manager's next action), asks for the memory's file
// list and then for the space figures, each after the printer's 300 ms to answer.
TemplateListing ReadTemplates(PrinterLink& link, TsplMemory memory);

// Sends prepared files to a memory of the selected TSPL printer: for each file the
// download prefix and then the file's bytes in pieces of 1024, one write per step so
// that a window stays alive between pieces. Files are read a piece at a time: a file of
// any size costs one piece of memory.
class TsplFileSender {
public:
    static constexpr int PieceBytes = 1024;
    // How long, and how many pieces at most, one turn of a window's timer sends
    // (SendFor) before the window gets its turn again.
    static constexpr int TurnMs = 4;
    static constexpr int TurnPieces = 64;

    enum class Fault {
        None,
        Printer,        // Outcome() says which step of the exchange failed
        FileUnreadable, // path and fileError say which file and why
    };

    // One file to send; storeAs empty: the file is prepared and goes as it is, else it
    // goes under that name after its DOWNLOAD header (with the size the file has when its
    // turn comes).
    struct Entry {
        QString path;
        QString storeAs;
    };

    TsplFileSender(PrinterLink& link, TsplMemory memory, const QStringList& paths);
    TsplFileSender(PrinterLink& link, TsplMemory memory, const QList<Entry>& entries);
    ~TsplFileSender();
    TsplFileSender(const TsplFileSender&) = delete;
    TsplFileSender& operator=(const TsplFileSender&) = delete;

    // Opens the port and checks that every file can be read, before anything is sent.
    bool Open();
    // Sends the next prefix or piece: Going, Finished after the last piece of the last
    // file, or Failed (LastFault says why; nothing more of the list is sent).
    TransferStep SendNext();
    // Sends prefixes and pieces one after another, each its own write as SendNext does,
    // until about budgetMs have passed, maxSteps were sent or the transfer ends: the
    // window's timer turn then carries several pieces, so a fast port is not held back by
    // one event loop turn per kilobyte while the window still repaints and reacts between
    // turns.
    TransferStep SendFor(int budgetMs, int maxSteps);

    Fault LastFault() const { return fault_; }
    // The exchange's failure when the fault is Printer: the open or the write.
    const ExchangeOutcome& Outcome() const { return outcome_; }
    const QString& FailedPath() const { return failedPath_; }
    const QString& FileError() const { return fileError_; }
    qint64 TotalBytes() const { return totalBytes_; }
    qint64 BytesSent() const { return bytesSent_; }

private:
    TransferStep fail(Fault fault, const ExchangeOutcome& outcome = {});
    TransferStep failFile(const QString& path, const QString& why);
    TransferStep going() const;

    PrinterLink& link_;
    TsplMemory memory_;
    QStringList paths_;
    QStringList storeAs_; // per path; empty for a prepared file
    int index_ = 0;
    // Every file opened by Open, in order; a pipe gives its bytes only once, so what
    // was checked is what is sent.
    std::vector<std::unique_ptr<QIODevice>> opened_;
    std::vector<qint64> sizes_;
    std::unique_ptr<QIODevice> file_;
    qint64 fileLeft_ = 0;
    qint64 totalBytes_ = 0;
    qint64 bytesSent_ = 0;
    Fault fault_ = Fault::None;
    ExchangeOutcome outcome_;
    QString failedPath_;
    QString fileError_;
};

} // namespace ppu
