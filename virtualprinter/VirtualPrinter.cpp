/*
 * Holds the state of one emulated printer and carries out what its sessions ask of it: parameter
 * block, code page, images, fonts, files and finished jobs. Answers are built as bytes from that
 * state, and every request is counted in its counters. Printed pages and labels first add their
 * length through AddPrinted and then go to FinishJob, which numbers them, hands them to the sink
 * and keeps a bounded history. Changes to lasting settings call KeptChanged, and KeepNow later
 * passes them to the keeper if anything changed since its last call.
 */
#include "VirtualPrinter.h"

#include "CodePages.h"
#include "ConfigPage.h"
#include "ProtocolSession.h"
#include "ReceiptComposer.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace vprinter {
namespace {

// Lowest byte first: 1000 (0x3E8) is appended as E8 03 00 00. The cast to unsigned makes the shift
// of a negative value a plain shift of its bit pattern.
void putLittleEndian32(QByteArray& bytes, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF));
}

} // namespace

// The options keep a pointer to the family and not a copy, so the family must outlive them and any
// printer built from them.
EngineOptions EngineOptions::ForFamily(const PrinterFamily& family)
{
    EngineOptions options;
    options.family = &family;
    options.language = family.language;
    options.printerName = family.printerName;
    options.fontPacketSize = family.fontPacketSize;
    return options;
}

// The family pointer must be set, as it is dereferenced at once. The power-on code page comes out
// of the factory block; a family without a codePage field keeps the state's default.
VirtualPrinter::VirtualPrinter(const EngineOptions& options) : options_(options)
{
    state_.family = options_.family->name;
    state_.printerName = options_.printerName.isEmpty() ? options_.family->printerName : options_.printerName;
    state_.language = options_.language;
    state_.block = Block::Factory(*options_.family);
    if (const BlockField* field = options_.family->Field(QStringLiteral("codePage")))
        state_.codePage = static_cast<unsigned char>(state_.block[field->offset]);
}

VirtualPrinter::~VirtualPrinter() = default;

std::unique_ptr<ProtocolSession> VirtualPrinter::OpenSession()
{
    ++state_.counters.connections;
    return std::make_unique<ProtocolSession>(*this);
}

// Works on a copy, so the simulated faults spoil only the answer and the stored block stays
// intact.
QByteArray VirtualPrinter::BlockAnswer()
{
    ++state_.counters.blockReads;
    QByteArray block = state_.block;
    if (options_.faults.badBlockMarker) {
        // The checksum stays right, so that the first-byte test is the one that fails.
        block[0] = static_cast<char>(Block::Marker + 1);
        Block::Seal(block);
    }
    // Has to follow the marker fault, whose Seal would otherwise repair the checksum again. XOR
    // with a nonzero value is certain to change the byte.
    if (options_.faults.badBlockChecksum)
        block[254] = static_cast<char>(block[254] ^ 0x5A);
    // Comes last because the steps above index into the full block. A negative setting means no
    // shortening, while 0 gives an empty answer.
    if (options_.faults.shortBlockBytes >= 0)
        block.truncate(options_.faults.shortBlockBytes);
    return block;
}

// An invalid block changes nothing but the rejection counter. A valid one replaces the whole block
// and takes effect on the code page immediately.
bool VirtualPrinter::StoreBlock(const QByteArray& block)
{
    if (!Block::IsValid(block)) {
        ++state_.counters.blockWritesRejected;
        return false;
    }
    ++state_.counters.blockWrites;
    state_.block = block;
    if (const BlockField* field = options_.family->Field(QStringLiteral("codePage"))) {
        state_.codePage = static_cast<unsigned char>(block[field->offset]);
        // The table now comes from the block's number, so a country name selected earlier no
        // longer describes it.
        state_.countryName.clear();
    }
    KeptChanged();
    return true;
}

bool VirtualPrinter::SetState(const QString& name, bool on)
{
    return options_.faults.SetState(name, on);
}

void VirtualPrinter::PrintConfigPage()
{
    ++state_.counters.configPages;
    PrintJob page = BuildConfigPage(*this);
    // The height is read here because the next line moves the page away.
    AddPrinted(page.heightDots);
    FinishJob(std::move(page));
}

QByteArray VirtualPrinter::PrintedLengthAnswer()
{
    ++state_.counters.lengthQueries;
    // The printer counts in 32 bits; past its range the answer stays at the top.
    const qint64 length = std::clamp<qint64>(state_.printedDotLines, 0, 0xFFFFFFFFLL);
    QByteArray answer;
    // A length at the top of the range, 0xFFFFFFFF, passes through the signed parameter with its
    // bits unchanged and is sent as FF FF FF FF.
    putLittleEndian32(answer, static_cast<qint32>(static_cast<quint32>(length)));
    return answer;
}

void VirtualPrinter::EnterFirmwareUpdate()
{
    ++state_.counters.firmwareRequests;
    state_.firmwareUpdateMode = true;
}

void VirtualPrinter::SelectCodePage(int number)
{
    ++state_.counters.codePageChanges;
    // The snapshot must be taken before the first assignment, or the comparison at the end would
    // find no change.
    const KeptCodePage before = keptCodePage();
    state_.codePage = number;
    state_.countryName.clear();
    syncCodePageIntoBlock();
    keptCodePageChanged(before);
}

void VirtualPrinter::SelectCountry(const QString& name)
{
    ++state_.counters.codePageChanges;
    const KeptCodePage before = keptCodePage();
    state_.countryName = name;
    const int number = CodePages::NumberOfCountryName(name);
    // A name without a known number is still remembered and counts as a change, but the code page
    // and the block stay as they were.
    if (number >= 0) {
        state_.codePage = number;
        syncCodePageIntoBlock();
    }
    keptCodePageChanged(before);
}

VirtualPrinter::KeptCodePage VirtualPrinter::keptCodePage() const
{
    return KeptCodePage{state_.codePage, state_.countryName, state_.block};
}

void VirtualPrinter::keptCodePageChanged(const KeptCodePage& before)
{
    // Most clients select their table with every receipt: only a change is written.
    if (!(before == keptCodePage()))
        KeptChanged();
}

void VirtualPrinter::syncCodePageIntoBlock()
{
    // The printers keep the selected table as their power-on setting.
    if (Block::Put(*options_.family, state_.block, QStringLiteral("codePage"), state_.codePage))
        Block::Seal(state_.block);
}

int VirtualPrinter::PowerOnCodePage() const
{
    // Read through unsigned char, since a table number above 127 would turn negative where char is
    // signed. Families without the field report 0.
    if (const BlockField* field = options_.family->Field(QStringLiteral("codePage")))
        return static_cast<unsigned char>(state_.block[field->offset]);
    return 0;
}

QString VirtualPrinter::Decode(QByteArrayView bytes) const
{
    return CodePages::Decode(bytes, state_.codePage, doubleByteMode_ ? options_.doubleByte : QByteArray());
}

// Images are numbered from 1. Bit 0 of the mode doubles the width and bit 1 the height, so mode 0
// is plain size, 2 is double height and 3 doubles both. A number outside the stored range gives no
// image.
std::optional<JobImage> VirtualPrinter::StoredImage(int number, int mode) const
{
    if (number < 1 || number > state_.images.size())
        return std::nullopt;
    JobImage image;
    image.number = number;
    image.bitmap = state_.images[number - 1];
    image.scaleX = (mode & 1) ? 2 : 1;
    image.scaleY = (mode & 2) ? 2 : 1;
    return image;
}

void VirtualPrinter::PrintLabel(PrintJob label)
{
    label.kind = PrintJob::Kind::Label;
    label.open = false;
    label.copies = std::max(1, label.copies);
    if (!Stopped())
        state_.counters.labelsPrinted += label.copies;
    // Widened before multiplying, so that a tall label with many copies does not overflow int.
    // AddPrinted and FinishJob test for a stopped printer themselves.
    AddPrinted(static_cast<qint64>(label.heightDots) * label.copies);
    FinishJob(std::move(label));
}

void VirtualPrinter::AddPrinted(qint64 dots)
{
    if (Stopped() || dots <= 0)
        return;
    // Saturating: a counter of what went through a printer never turns negative.
    state_.printedDotLines = dots > std::numeric_limits<qint64>::max() - state_.printedDotLines
                                 ? std::numeric_limits<qint64>::max()
                                 : state_.printedDotLines + dots;
}
void VirtualPrinter::DefineImages(const QList<QImage>& images)
{
    // Defining NV images replaces every image stored before.
    state_.images = images;
    state_.counters.imagesDefined += images.size();
    KeptChanged();
}

void VirtualPrinter::StoreFont(const StoredFont& font)
{
    ++state_.counters.fontDownloads;
    // One font is held at a time: a new download replaces the one before.
    state_.fonts = {font};
    KeptChanged();
}

// A file of the same name in the same memory is replaced, and its bytes count as free: with 100
// bytes free and an old file of 50, a new one of 120 fits. The test precedes the deletion, so a
// file that is refused leaves the old one in place.
bool VirtualPrinter::StoreFile(const StoredFile& file)
{
    const StoredFile* old = state_.File(file.name, file.flash);
    const int reclaimed = old ? static_cast<int>(old->data.size()) : 0;
    if (file.data.size() > state_.FreeBytes(file.flash) + reclaimed)
        return false;
    if (old)
        DeleteFiles(file.name, file.flash);
    state_.files.append(file);
    ++state_.counters.filesStored;
    if (file.flash)
        KeptChanged();
    return true;
}

// The pattern must match the whole name, in either case: A?.BAS becomes A.\.BAS, which matches
// ab.bas but not ABC.BAS. Returns how many files went; only a removal from flash is reported as a
// change to keep.
int VirtualPrinter::DeleteFiles(const QString& pattern, bool flash)
{
    // Only * and ? are wildcards: every other character of a name, brackets
    // included, stands for itself.
    QString expression;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            expression += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            expression += QLatin1Char('.');
        else
            expression += QRegularExpression::escape(QString(c));
    }
    const QRegularExpression match(QRegularExpression::anchoredPattern(expression),
                                   QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    const qsizetype before = state_.files.size();
    state_.files.removeIf(
        [&](const StoredFile& file) { return file.flash == flash && match.match(file.name).hasMatch(); });
    const int removed = static_cast<int>(before - state_.files.size());
    state_.counters.filesDeleted += removed;
    if (removed > 0 && flash)
        KeptChanged();
    return removed;
}

QByteArray VirtualPrinter::FileListAnswer(bool flash) const
{
    QStringList names;
    for (const StoredFile& file : state_.files) {
        if (file.flash == flash)
            names << file.name;
    }
    // As the printers of this family answer: the names, a CR, then a run of zero bytes
    // that belongs to the same answer.
    return names.join(QLatin1Char(',')).toLatin1() + '\r' + QByteArray(FileListPadding, '\0');
}

// Sixteen bytes: free and total space of the flash, then the same pair for DRAM.
QByteArray VirtualPrinter::FileSpaceAnswer() const
{
    QByteArray answer;
    putLittleEndian32(answer, state_.FreeBytes(true));
    putLittleEndian32(answer, PrinterState::FlashCapacity);
    putLittleEndian32(answer, state_.FreeBytes(false));
    putLittleEndian32(answer, PrinterState::DramCapacity);
    return answer;
}

void VirtualPrinter::KeepNow()
{
    if (state_.keptChanges == keptWritten_)
        return;
    // Noted before the call, so a keeper that gets back here without a new change returns at once.
    keptWritten_ = state_.keptChanges;
    if (keeper_)
        keeper_();
}

void VirtualPrinter::KeepRaw(QByteArrayView bytes)
{
    state_.raw.Append(bytes);
}

// Takes ownership of the job. On a stopped printer the job is dropped and merely counted;
// otherwise it gets its number before the sink sees it.
void VirtualPrinter::FinishJob(PrintJob job)
{
    if (Stopped()) {
        ++state_.counters.jobsNotPrinted;
        return;
    }
    // Paper fed with nothing on it (a line feed after the cut, or past the paper
    // length) is no job of its own.
    if (job.kind == PrintJob::Kind::Receipt && job.IsBlank())
        return;
    ++state_.jobsPrinted;
    // Stops at the largest int instead of overflowing.
    state_.lastJobNumber = std::min(state_.lastJobNumber, std::numeric_limits<int>::max() - 1) + 1;
    job.index = state_.lastJobNumber;
    job.open = false;
    // Runs before the job is moved into the history and before any bitmaps are released, so the
    // sink sees the job complete.
    if (sink_)
        sink_(job);
    state_.jobs.append(std::move(job));
    const EngineLimits& limits = options_.limits;
    // At least the newest job stays, even with a limit of 0 or less.
    while (state_.jobs.size() > std::max(1, limits.keepJobs))
        state_.jobs.removeFirst();
    // One job is added per call, so one at most newly falls out of the picture range. With 5 jobs
    // and 2 pictures kept, index 2 is released, while 3 and 4 keep theirs; the older ones were
    // released by earlier calls.
    const qsizetype released = state_.jobs.size() - 1 - std::max(0, limits.keepPictures);
    if (released >= 0)
        state_.jobs[released].ReleaseBitmaps();
}

// The list holds plain pointers it does not own: a composer has to be taken out with
// RemoveOpenReceipt before it is destroyed, or OpenReceipts would follow a dangling pointer.
void VirtualPrinter::AddOpenReceipt(const ReceiptComposer* receipt)
{
    if (!openReceipts_.contains(receipt))
        openReceipts_.append(receipt);
}

void VirtualPrinter::RemoveOpenReceipt(const ReceiptComposer* receipt)
{
    openReceipts_.removeAll(receipt);
}

// Composers without a job at the moment are passed over. The pointers lead into the composers' own
// jobs, so use them before a receipt moves on.
QList<const PrintJob*> VirtualPrinter::OpenReceipts() const
{
    QList<const PrintJob*> jobs;
    for (const ReceiptComposer* receipt : openReceipts_) {
        if (const PrintJob* job = receipt->Job())
            jobs.append(job);
    }
    return jobs;
}

// The first in order of registration, or null when no receipt is open.
const PrintJob* VirtualPrinter::OpenReceipt() const
{
    const QList<const PrintJob*> jobs = OpenReceipts();
    return jobs.isEmpty() ? nullptr : jobs.first();
}

} // namespace vprinter
