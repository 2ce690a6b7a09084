/*
 * Builds the TSPL commands for files kept in the printer, reads the answers to the file queries,
 * and downloads files from the computer. ReadTemplates runs two queries in a row, names first and
 * memory space second, with a wait before each read. TsplFileSender is driven from outside: Open
 * prepares the port and all files, then SendNext or SendFor is called until a step is no longer
 * Going. A prepared file begins with its own quoted name and so completes a bare DOWNLOAD prefix;
 * for a plain file DownloadHeader supplies name and size.
 */
#include "TsplFiles.h"

#include "ByteText.h"
#include "ParameterExchange.h"
#include "SendSource.h"
#include "Services.h"

#include <QElapsedTimer>
#include <QFileInfo>

namespace ppu {

namespace {

// The printer answers the file queries after this long.
constexpr int AnswerWaitMs = 300;

QByteArray Quoted(const QString& name)
{
    return '"' + TextToBytes(name) + '"';
}

// Flash needs "F," before the name, DRAM has no designator: KILL F,"A.BAS" against KILL "A.BAS".
QByteArray MemoryDesignator(TsplMemory memory)
{
    return memory == TsplMemory::Flash ? QByteArrayLiteral("F,") : QByteArray();
}

// Reads four bytes, low byte first, by starting at the highest: 00 04 00 00 gives 1024. The caller
// must make sure that at + 3 lies within the bytes.
qint32 Int32At(const QByteArray& bytes, int at)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<qint32>(value);
}

} // namespace

namespace TsplFileCommands {

QByteArray ListQuery(TsplMemory memory)
{
    return memory == TsplMemory::Flash ? QByteArrayLiteral("ZZZFILES F\r\n")
                                       : QByteArrayLiteral("ZZZFILES N\r\n");
}

QByteArray DeleteFile(TsplMemory memory, const QString& name)
{
    return "KILL " + MemoryDesignator(memory) + Quoted(name) + "\r\n";
}

QByteArray DeleteMemory(TsplMemory memory)
{
    return "KILL " + MemoryDesignator(memory) + "\"*\"\r\n";
}

QByteArray DeleteEverything()
{
    return DeleteMemory(TsplMemory::Dram) + DeleteMemory(TsplMemory::Flash);
}

QByteArray RunFile(const QString& name)
{
    return "RUN " + Quoted(name) + "\r\n";
}

QByteArray SpaceQuery()
{
    return QByteArrayLiteral("ZZZFILESSIZE\r\n");
}

// Has no line end on purpose of the command's form: the bytes written next, a name with or without
// a size, continue the same command.
QByteArray DownloadPrefix(TsplMemory memory)
{
    return "DOWNLOAD " + MemoryDesignator(memory);
}

} // namespace TsplFileCommands

namespace TsplPreparedFiles {

// Accepts two beginnings: "A.BAS" followed by a line end, or "A.PCX",1234, with the size between
// commas. Blanks and tabs may stand after the name and around the size. A head that ends before
// the deciding character counts as not prepared.
bool IsPrepared(QByteArrayView head)
{
    if (head.isEmpty() || head[0] != '"')
        return false;
    qsizetype at = 1;
    while (at < head.size() && head[at] != '"') {
        // The cast matters: where char is signed, name bytes from 0x80 up would be negative and
        // pass for control characters.
        if (static_cast<unsigned char>(head[at]) < 0x20)
            return false; // a line end before the closing quote: no quoted name
        ++at;
    }
    if (at == 1 || at >= head.size())
        return false; // no name, or no closing quote within the head
    ++at;
    const auto skipBlanks = [&] {
        while (at < head.size() && (head[at] == ' ' || head[at] == '\t'))
            ++at;
    };
    skipBlanks();
    if (at >= head.size())
        return false;
    if (head[at] == '\r' || head[at] == '\n')
        return true; // a program: its lines follow up to EOP
    if (head[at] != ',')
        return false;
    ++at;
    skipBlanks();
    const qsizetype digits = at;
    while (at < head.size() && head[at] >= '0' && head[at] <= '9')
        ++at;
    if (at == digits)
        return false;
    skipBlanks();
    return at < head.size() && head[at] == ',';
}

FileForm FormOfFile(const QString& path)
{
    // A pipe cannot be looked into without taking what it gives: it goes out as it is,
    // as a prepared file does.
    if (!QFileInfo(path).isFile())
        return FileForm::Prepared;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileForm::Unreadable;
    const QByteArray head = file.read(HeadBytes);
    // A failed read can look like an empty or short file, so the error state has to be asked
    // before the head is judged.
    if (file.error() != QFileDevice::NoError)
        return FileForm::Unreadable;
    return IsPrepared(head) ? FileForm::Prepared : FileForm::Plain;
}

// Makes an upper-case name of at most 8 and 3 characters, with an underscore for each character
// outside A-Z, 0-9, "_" and "-". "my label.bas" becomes MY_LABEL.BAS and "archive.tar.gz" becomes
// ARCHIVE_.GZ. Different files can end up with the same name, since longer names are cut.
QString StoredName(const QString& path)
{
    const QFileInfo info(path);
    const auto dosPart = [](const QString& part, int length) {
        QString out;
        for (const QChar c : part) {
            if (out.size() == length)
                break;
            const QChar upper = c.toUpper();
            const bool kept = (upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9') ||
                              upper == u'_' || upper == u'-';
            out += kept ? upper : QChar(u'_');
        }
        return out;
    };
    // The extension is what follows the last dot; a leading dot starts no extension.
    const QString fileName = info.fileName();
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot + 1) : QString();
    QString name = dosPart(base, 8);
    // Replaced characters still count, so this is reached only when the path has no file name at
    // all.
    if (name.isEmpty())
        name = QStringLiteral("FILE");
    const QString ext = dosPart(extension, 3);
    return ext.isEmpty() ? name : name + u'.' + ext;
}

// The file's data must follow directly after the last comma, and exactly as many bytes as the size
// says.
QByteArray DownloadHeader(TsplMemory memory, const QString& name, qint64 size)
{
    return TsplFileCommands::DownloadPrefix(memory) + Quoted(name) + ',' + QByteArray::number(size) + ',';
}

} // namespace TsplPreparedFiles

QStringList ParseFileList(const QByteArray& answer)
{
    // An answer of a single byte is taken as an empty list, not as a file name.
    if (answer.size() <= 1)
        return {};
    return SplitText(BytesToText(answer), QLatin1Char(','));
}

std::optional<MemorySpace> ParseSpaceAnswer(const QByteArray& answer, TsplMemory memory)
{
    if (answer.size() != SpaceAnswerBytes)
        return std::nullopt;
    // Flash figures come first, DRAM figures 8 bytes later; in each group the total precedes the
    // free count.
    const int group = memory == TsplMemory::Flash ? 0 : 8;
    return MemorySpace{Int32At(answer, group), Int32At(answer, group + 4)};
}

QString SpaceText(const QString& textTemplate, const MemorySpace& space)
{
    // Whole units of 1024 bytes are shown, the remainder dropped: 1536 bytes read as 1.
    const QString first =
        ReplaceFirst(textTemplate, QStringLiteral("{0}"), QString::number(space.totalBytes / 1024));
    return ReplaceFirst(first, QStringLiteral("{1}"), QString::number(space.freeBytes / 1024));
}

bool IsTsplPortOpen(int openResult)
{
    return openResult == 0 || openResult == PortAlreadyOpen;
}

int OpenTsplPort(PrinterLink& link)
{
    return link.OpenPort(LibraryKind::Tspl, link.ActivePrinter.PortString);
}

int SendTsplCommand(PrinterLink& link, const QByteArray& command)
{
    return link.WriteData(LibraryKind::Tspl, command);
}

// A failed open is noted in listing.opened and the queries still run, so a caller must look there
// before trusting an empty list.
TemplateListing ReadTemplates(PrinterLink& link, TsplMemory memory)
{
    TemplateListing listing;
    if (!IsTsplPortOpen(OpenTsplPort(link)))
        listing.opened = link.LastOutcome();

    SendTsplCommand(link, TsplFileCommands::ListQuery(memory));
    link.Pause().Sleep(AnswerWaitMs);
    QByteArray answer;
    link.ReadDataEOF(answer);
    listing.names = ParseFileList(answer);

    SendTsplCommand(link, TsplFileCommands::SpaceQuery());
    link.Pause().Sleep(AnswerWaitMs);
    QByteArray space;
    const ReadOutcome read = ReadWithRetry(link, LibraryKind::Tspl, space, SpaceAnswerBytes, 100, 2);
    listing.spaceReceived = read.received;
    // A partial answer is not decoded: space stays unset and spaceReceived tells how much came.
    if (read.received == SpaceAnswerBytes) {
        listing.spaceAnswer = space.left(SpaceAnswerBytes);
        listing.space = ParseSpaceAnswer(listing.spaceAnswer, memory);
    }
    return listing;
}

TsplFileSender::TsplFileSender(PrinterLink& link, TsplMemory memory, const QStringList& paths)
    : link_(link), memory_(memory), paths_(paths)
{
    // Keeps storeAs_ as long as paths_, since both are read with the same index. An empty name
    // means that the file brings its own header.
    for (qsizetype i = 0; i < paths_.size(); ++i)
        storeAs_ << QString();
}

TsplFileSender::TsplFileSender(PrinterLink& link, TsplMemory memory, const QList<Entry>& entries)
    : link_(link), memory_(memory)
{
    for (const Entry& entry : entries) {
        paths_ << entry.path;
        storeAs_ << entry.storeAs;
    }
}

TsplFileSender::~TsplFileSender() = default;

TransferStep TsplFileSender::going() const
{
    return TransferStep::Going(bytesSent_, totalBytes_);
}

// Every failure ends here, so fault and outcome are set together and the current file is closed.
// The byte counts stay, showing how far the transfer got.
TransferStep TsplFileSender::fail(Fault fault, const ExchangeOutcome& outcome)
{
    fault_ = fault;
    outcome_ = outcome;
    file_.reset();
    return TransferStep::Failed(bytesSent_, totalBytes_);
}

TransferStep TsplFileSender::failFile(const QString& path, const QString& why)
{
    failedPath_ = path;
    fileError_ = why;
    return fail(Fault::FileUnreadable);
}

// Resets the progress, so a sender can start over from the first file. All files are opened before
// any download command goes out: an unreadable one stops the batch with nothing sent, and the
// total is known from the first step.
bool TsplFileSender::Open()
{
    fault_ = Fault::None;
    outcome_ = {};
    index_ = 0;
    bytesSent_ = 0;
    totalBytes_ = 0;
    file_.reset();
    if (!IsTsplPortOpen(OpenTsplPort(link_))) {
        fail(Fault::Printer, link_.LastOutcome());
        return false;
    }
    opened_.clear();
    sizes_.clear();
    for (const QString& path : paths_) {
        SendSource source = OpenSendSource(path);
        if (!source.device) {
            failFile(path, source.error);
            return false;
        }
        totalBytes_ += source.size;
        sizes_.push_back(source.size);
        opened_.push_back(std::move(source.device));
    }
    return true;
}

// Makes at most one write per call, either a file's download command or one piece of its data. A
// file of two and a half pieces takes four calls, and the last one already moves on to the next
// file or reports Finished.
TransferStep TsplFileSender::SendNext()
{
    if (!file_) {
        if (index_ >= paths_.size())
            return TransferStep::Finished(totalBytes_);
        // Catches a call without a successful Open, where the lists are shorter than paths_.
        if (static_cast<std::size_t>(index_) >= opened_.size() || !opened_[index_])
            return failFile(paths_[index_], QStringLiteral("the file was not opened"));
        fileLeft_ = sizes_[index_];
        file_ = std::move(opened_[index_]);
        const QString& storeAs = storeAs_[index_];
        const int written = SendTsplCommand(
            link_, storeAs.isEmpty() ? TsplFileCommands::DownloadPrefix(memory_)
                                     : TsplPreparedFiles::DownloadHeader(memory_, storeAs, fileLeft_));
        if (written != 0)
            return fail(Fault::Printer, link_.LastOutcome());
    } else {
        // Never reads beyond the size taken at Open, so a file that grows meanwhile still matches
        // the size announced in its header.
        const QByteArray piece = file_->read(std::min<qint64>(fileLeft_, PieceBytes));
        const auto* file = qobject_cast<QFileDevice*>(file_.get());
        const bool failed = file != nullptr && file->error() != QFileDevice::NoError;
        // Bytes are still due whenever this branch runs, so an empty piece means the data ended
        // early. A device that is not a file device has no file error to ask for and is judged by
        // this alone.
        if (piece.isEmpty() || failed)
            return failFile(paths_[index_],
                            failed ? file->errorString()
                                   : QStringLiteral("the file became shorter while it was sent"));
        if (SendTsplCommand(link_, piece) != 0)
            return fail(Fault::Printer, link_.LastOutcome());
        // Counted only after the write succeeded; the download commands are not part of the
        // progress.
        fileLeft_ -= piece.size();
        bytesSent_ += piece.size();
    }
    // Also true right after the command of an empty file, which then needs no data step.
    if (fileLeft_ == 0) {
        file_.reset();
        ++index_;
        if (index_ >= paths_.size())
            return TransferStep::Finished(totalBytes_);
    }
    return going();
}

// Takes at least one step, whatever the limits. The time is checked between steps, so a slow write
// can run past the budget.
TransferStep TsplFileSender::SendFor(int budgetMs, int maxSteps)
{
    QElapsedTimer clock;
    clock.start();
    TransferStep step = SendNext();
    for (int sent = 1;
         sent < maxSteps && step.state == TransferStep::State::Going && !clock.hasExpired(budgetMs); ++sent)
        step = SendNext();
    return step;
}

} // namespace ppu
