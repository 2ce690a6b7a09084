#include "VirtualPrinter.h"

#include "CodePages.h"
#include "ConfigPage.h"
#include "ProtocolSession.h"

#include <QRegularExpression>

namespace vprinter {
namespace {

void putLittleEndian32(QByteArray& bytes, qint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((static_cast<quint32>(value) >> (8 * i)) & 0xFF));
}

} // namespace

EngineOptions EngineOptions::ForFamily(const PrinterFamily& family)
{
    EngineOptions options;
    options.family = &family;
    options.language = family.language;
    options.printerName = family.printerName;
    options.fontPacketSize = family.fontPacketSize;
    return options;
}

VirtualPrinter::VirtualPrinter(const EngineOptions& options)
    : options_(options), receipt_(options.family->printWidthDots)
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

QByteArray VirtualPrinter::BlockAnswer()
{
    ++state_.counters.blockReads;
    QByteArray block = state_.block;
    if (options_.faults.badBlockMarker) {
        // The checksum stays right, so that the first-byte test is the one that fails.
        block[0] = static_cast<char>(Block::Marker + 1);
        Block::Seal(block);
    }
    if (options_.faults.badBlockChecksum)
        block[254] = static_cast<char>(block[254] ^ 0x5A);
    if (options_.faults.shortBlockBytes >= 0)
        block.truncate(options_.faults.shortBlockBytes);
    return block;
}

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
        state_.countryName.clear();
    }
    return true;
}

void VirtualPrinter::PrintConfigPage()
{
    FinishReceipt();
    ++state_.counters.configPages;
    PrintJob page = BuildConfigPage(*this);
    addPrinted(page.heightDots);
    finishJob(std::move(page));
}

QByteArray VirtualPrinter::PrintedLengthAnswer()
{
    ++state_.counters.lengthQueries;
    QByteArray answer;
    putLittleEndian32(answer, static_cast<qint32>(static_cast<quint32>(state_.printedDotLines)));
    return answer;
}

void VirtualPrinter::EnterFirmwareUpdate()
{
    FinishReceipt();
    ++state_.counters.firmwareRequests;
    state_.firmwareUpdateMode = true;
}

void VirtualPrinter::SelectCodePage(int number)
{
    ++state_.counters.codePageChanges;
    state_.codePage = number;
    state_.countryName.clear();
    syncCodePageIntoBlock();
}

void VirtualPrinter::SelectCountry(const QString& name)
{
    ++state_.counters.codePageChanges;
    state_.countryName = name;
    const int number = CodePages::NumberOfCountryName(name);
    if (number >= 0) {
        state_.codePage = number;
        syncCodePageIntoBlock();
    }
}

void VirtualPrinter::syncCodePageIntoBlock()
{
    // The printers keep the selected table as their power-on setting.
    if (Block::Put(*options_.family, state_.block, QStringLiteral("codePage"), state_.codePage))
        Block::Seal(state_.block);
}

void VirtualPrinter::SetAlignment(int alignment)
{
    state_.alignment = (alignment >= 0 && alignment <= 2) ? alignment : 0;
}

QString VirtualPrinter::Decode(const QByteArray& bytes) const
{
    return CodePages::Decode(bytes, state_.codePage, options_.doubleByte);
}

void VirtualPrinter::PrintPendingLine()
{
    const QString text = Decode(receipt_.Pending());
    addPrinted(receipt_.PrintLine(text, state_.alignment, state_.language));
}

void VirtualPrinter::FeedDots(int dots)
{
    addPrinted(receipt_.FeedDots(dots, state_.language));
}

void VirtualPrinter::PrintStoredImage(int number, int mode)
{
    if (number < 1 || number > state_.images.size())
        return;
    ++state_.counters.imagesPrinted;
    JobImage image;
    image.number = number;
    image.bitmap = state_.images[number - 1];
    image.scaleX = (mode & 1) ? 2 : 1;
    image.scaleY = (mode & 2) ? 2 : 1;
    PrintImage(image);
}

void VirtualPrinter::PrintImage(const JobImage& image)
{
    addPrinted(receipt_.PrintImage(image, state_.alignment, state_.language));
}

void VirtualPrinter::FinishReceipt()
{
    if (std::optional<PrintJob> strip = receipt_.Finish())
        finishJob(std::move(*strip));
}

void VirtualPrinter::Initialize()
{
    receipt_.Reset();
    state_.alignment = 0;
}

void VirtualPrinter::PrintLabel(PrintJob label)
{
    FinishReceipt();
    label.kind = PrintJob::Kind::Label;
    label.open = false;
    state_.counters.labelsPrinted += label.copies;
    addPrinted(static_cast<qint64>(label.heightDots) * label.copies);
    finishJob(std::move(label));
}

void VirtualPrinter::DefineImages(const QList<QImage>& images)
{
    // Defining NV images replaces every image stored before.
    state_.images = images;
    state_.counters.imagesDefined += images.size();
}

void VirtualPrinter::StoreFont(const StoredFont& font)
{
    ++state_.counters.fontDownloads;
    state_.fonts = {font};
}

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
    return true;
}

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
    return removed;
}

QByteArray VirtualPrinter::FileListAnswer(bool flash) const
{
    QStringList names;
    for (const StoredFile& file : state_.files) {
        if (file.flash == flash)
            names << file.name;
    }
    return names.join(QLatin1Char(',')).toLatin1() + '\r';
}

QByteArray VirtualPrinter::FileSpaceAnswer() const
{
    QByteArray answer;
    putLittleEndian32(answer, state_.FreeBytes(true));
    putLittleEndian32(answer, PrinterState::FlashCapacity);
    putLittleEndian32(answer, state_.FreeBytes(false));
    putLittleEndian32(answer, PrinterState::DramCapacity);
    return answer;
}

void VirtualPrinter::KeepRaw(const QByteArray& bytes)
{
    state_.rawTotal += bytes.size();
    state_.raw.append(bytes);
    if (state_.raw.size() > PrinterState::RawKeep)
        state_.raw.remove(0, state_.raw.size() - PrinterState::RawKeep);
}

void VirtualPrinter::finishJob(PrintJob job)
{
    job.index = static_cast<int>(state_.jobs.size()) + 1;
    job.open = false;
    if (sink_)
        sink_(job);
    state_.jobs.append(std::move(job));
}

} // namespace vprinter
