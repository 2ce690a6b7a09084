/*
 * Writes a printer's state as one JSON object and reads the lasting part of it back. Bitmaps and
 * file contents travel as base64, and the printer's block as hex. Restoring runs in two phases:
 * pictures, files and the code page are first parsed into local variables and checked, then the
 * printer is changed without a further way to fail. The same pair of helpers packs and unpacks
 * pictures, so both sides must agree on the row layout.
 */
#include "StateJson.h"

#include "Bitmaps.h"
#include "CodePages.h"
#include "ReceiptComposer.h"
#include "VirtualPrinter.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <algorithm>
#include <limits>

namespace vprinter {
namespace {

QString hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString base64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromBase64(const QJsonValue& value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

// Expects one bit per pixel. QImage pads its scan lines to four bytes, so only the used bytes of
// each row are copied: a row 100 dots wide gives 13 bytes, not the 16 it takes in memory.
QByteArray packedBits(const QImage& image)
{
    const int rowBytes = (image.width() + 7) / 8;
    QByteArray bits;
    bits.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        bits.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    return bits;
}

// The reverse of packedBits. Data that is too short fills the rows it covers completely and leaves
// the others as Blank made them: 60 bytes for a picture 100 dots wide (13 bytes a row) restore 4
// rows. The result is null when Blank gives no image.
QImage unpackBits(const QByteArray& bits, int width, int height)
{
    QImage image = Bitmaps::Blank(width, height);
    if (image.isNull())
        return image;
    const qsizetype rowBytes = (width + 7) / 8;
    for (int y = 0; y < height && (y + 1) * rowBytes <= bits.size(); ++y)
        std::memcpy(image.scanLine(y), bits.constData() + y * rowBytes, static_cast<size_t>(rowBytes));
    return image;
}

QJsonObject pictureJson(const QImage& image)
{
    return QJsonObject{
        {"widthDots", image.width()}, {"heightDots", image.height()}, {"bits", base64(packedBits(image))}};
}

// A stored picture of a dump, or why it cannot be one: a printer of the family
// stores nothing larger than 1023 units of 8 dots each way.
bool pictureOf(const QJsonObject& json, QImage* image, QString* error)
{
    // 8184 dots. Sizes are read as 64-bit numbers and compared before they are narrowed to int, so
    // a huge value cannot wrap into the allowed range; a missing size reads as 0 and is refused.
    constexpr int MaxDots = 1023 * 8;
    const qint64 width = json.value(QLatin1String("widthDots")).toInteger();
    const qint64 height = json.value(QLatin1String("heightDots")).toInteger();
    if (width < 1 || height < 1 || width > MaxDots || height > MaxDots) {
        *error = QStringLiteral("a stored picture of %1 x %2 dots (at most %3 each way)")
                     .arg(width)
                     .arg(height)
                     .arg(MaxDots);
        return false;
    }
    *image = unpackBits(fromBase64(json.value(QLatin1String("bits"))), static_cast<int>(width),
                        static_cast<int>(height));
    // The size was in range, so a null image here means that it could not be created.
    if (image->isNull()) {
        *error = QStringLiteral("no memory for a picture of %1 x %2 dots").arg(width).arg(height);
        return false;
    }
    return true;
}

QJsonObject memoryJson(const PrinterState& state, bool flash)
{
    return QJsonObject{{"total", flash ? PrinterState::FlashCapacity : PrinterState::DramCapacity},
                       {"free", state.FreeBytes(flash)}};
}

} // namespace

// Only reads the printer. Stored objects are written with their contents, since RestoreState
// rebuilds them from this same dump; the jobs, counters and recorded bytes are written for reading
// only and are not taken back.
QJsonObject StateToJson(const VirtualPrinter& printer)
{
    const PrinterState& state = printer.State();
    QJsonArray fonts;
    for (const StoredFont& font : state.fonts) {
        fonts.append(QJsonObject{
            {"size", font.data.size()},
            {"packets", font.packets},
            {"packetSize", font.packetSize},
            {"sha256",
             QString::fromLatin1(QCryptographicHash::hash(font.data, QCryptographicHash::Sha256).toHex())},
            {"data", base64(font.data)}});
    }
    QJsonArray images;
    for (int i = 0; i < state.images.size(); ++i) {
        const QImage& image = state.images[i];
        QJsonObject entry = pictureJson(image);
        // Numbers count from 1 and follow the list order, which is also the order RestoreState
        // puts the images back in.
        entry.insert("number", i + 1);
        images.append(entry);
    }
    QJsonArray files;
    for (const StoredFile& file : state.files) {
        files.append(QJsonObject{{"name", file.name},
                                 {"memory", file.flash ? "flash" : "dram"},
                                 {"size", file.data.size()},
                                 {"data", base64(file.data)}});
    }
    QJsonArray graphics;
    for (auto it = state.graphics.constBegin(); it != state.graphics.constEnd(); ++it) {
        QJsonObject entry = pictureJson(it.value());
        // The key is raw bytes, so it is written as hex; RestoreState decodes it with fromHex to
        // get the same map key.
        entry.insert("key", QString::fromLatin1(it.key().toHex().toUpper()));
        graphics.append(entry);
    }
    QJsonArray jobs;
    // The newest jobs in full; older ones by their size and kind, so that the dump of
    // a long stream stays small.
    const qsizetype detailedFrom = state.jobs.size() - std::max(1, printer.Limits().keepPictures);
    // With 10 jobs and keepPictures at 3, detailedFrom is 7 and jobs 7 to 9 are written in full.
    // It goes negative when there are fewer jobs than that, and then all are in full.
    for (qsizetype i = 0; i < state.jobs.size(); ++i)
        jobs.append(state.jobs[i].ToJson(i >= detailedFrom));
    // Receipts still open have no number of their own yet, so they are shown with the ones after
    // the last: with lastJobNumber at 12, two open receipts appear as 13 and 14. The printer's own
    // counter is not moved.
    qint64 openIndex = state.lastJobNumber;
    for (const PrintJob* open : printer.OpenReceipts()) {
        QJsonObject shown = open->ToJson();
        shown.insert("index", ++openIndex);
        jobs.append(shown);
    }
    return QJsonObject{
        {"family", state.family},
        {"printerName", state.printerName},
        {"language", LanguageName(state.language)},
        {"mode", state.firmwareUpdateMode ? "firmware-update" : "normal"},
        {"firmwareBytes", state.firmwareBytes},
        {"block", hex(state.block)},
        {"blockValid", Block::IsValid(state.block)},
        {"settings", Block::Decode(printer.Family(), state.block)},
        {"codePage", state.codePage},
        {"codePageName", CodePages::NameOf(state.codePage)},
        {"countryName", state.countryName},
        {"printedDotLines", state.printedDotLines},
        {"fonts", fonts},
        {"images", images},
        {"graphics", graphics},
        {"files", files},
        {"memory", QJsonObject{{"flash", memoryJson(state, true)}, {"dram", memoryJson(state, false)}}},
        {"counters", state.counters.ToJson()},
        {"rawBytes", hex(state.raw.Bytes())},
        {"rawByteCount", state.raw.Total()},
        {"recentBytes", hex(state.recent.Bytes())},
        {"jobsPrinted", state.jobsPrinted},
        {"lastJobNumber", state.lastJobNumber},
        {"jobs", jobs},
        {"faults", QJsonArray::fromStringList(printer.Faults().Names())},
        {"stopped", printer.Stopped()},
    };
}

// Returns false with the printer unchanged, or true with the stored fonts, images, graphics and
// files replaced by those of the dump. The error pointer may be null.
bool RestoreState(VirtualPrinter& printer, const QJsonObject& dump, QString* error)
{
    // This key serves as the mark of a dump, since StateToJson writes it in every one.
    if (!dump.contains(QLatin1String("printedDotLines"))) {
        if (error)
            *error = QStringLiteral("not a printer state");
        return false;
    }
    // Everything is checked before anything is taken over: a dump with one absurd
    // picture is refused whole.
    const auto refuse = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    // Collected locally, so that a bad picture later in the dump cannot leave the printer with
    // half of the images.
    QList<QImage> images;
    QString reason;
    for (const QJsonValue& value : dump.value(QLatin1String("images")).toArray()) {
        QImage image;
        if (!pictureOf(value.toObject(), &image, &reason))
            return refuse(reason);
        images.append(image);
    }
    QMap<QByteArray, QImage> graphics;
    for (const QJsonValue& value : dump.value(QLatin1String("graphics")).toArray()) {
        QImage image;
        if (!pictureOf(value.toObject(), &image, &reason))
            return refuse(reason);
        graphics.insert(
            QByteArray::fromHex(value.toObject().value(QLatin1String("key")).toString().toLatin1()), image);
    }
    // A single picture of the largest size already takes 1023 x 8184 = 8372232 bytes, so passing
    // pictureOf one by one does not bound the sum. It is added up in 64 bits for that reason.
    qint64 imageBytes = 0;
    for (const QImage& image : std::as_const(images))
        imageBytes += static_cast<qint64>((image.width() + 7) / 8) * image.height();
    if (imageBytes > 8 * PrinterState::ImageMemory)
        return refuse(QStringLiteral("%1 bytes of stored pictures").arg(imageBytes));
    QList<StoredFile> files;
    qint64 flashBytes = 0;
    for (const QJsonValue& value : dump.value(QLatin1String("files")).toArray()) {
        const QJsonObject file = value.toObject();
        // DRAM does not keep its files over a power cycle.
        if (file.value(QLatin1String("memory")).toString() != u"flash")
            continue;
        files.append(StoredFile{file.value(QLatin1String("name")).toString(), true,
                                fromBase64(file.value(QLatin1String("data")))});
        flashBytes += files.last().data.size();
    }
    if (flashBytes > PrinterState::FlashCapacity)
        return refuse(QStringLiteral("%1 bytes of files in a flash memory of %2")
                          .arg(flashBytes)
                          .arg(PrinterState::FlashCapacity));
    // A missing code page reads as 0, which is a valid table number.
    const int codePage = dump.value(QLatin1String("codePage")).toInt(0);
    if (codePage < 0 || codePage > 255)
        return refuse(QStringLiteral("code page %1").arg(codePage));

    // No check below returns early, so anything new that can refuse a dump belongs above this
    // line.
    PrinterState& state = printer.State();
    // The block's layout depends on the family, so one from another family is left out while the
    // rest of the dump is still used. A damaged block likewise leaves the present one in place.
    // fromHex skips the blanks that hex() put between the bytes.
    if (dump.value(QLatin1String("family")).toString() == state.family) {
        const QByteArray block =
            QByteArray::fromHex(dump.value(QLatin1String("block")).toString().toLatin1());
        if (Block::IsValid(block))
            state.block = block;
    }
    state.codePage = codePage;
    state.countryName = dump.value(QLatin1String("countryName")).toString().left(64);
    state.printedDotLines = std::max<qint64>(0, dump.value(QLatin1String("printedDotLines")).toInteger(0));
    // Clamped as a 64-bit number first, because narrowing a larger value to int could turn it
    // negative.
    state.lastJobNumber = static_cast<int>(std::clamp<qint64>(
        dump.value(QLatin1String("lastJobNumber")).toInteger(0), 0, std::numeric_limits<int>::max()));

    // Cleared first, so a dump without fonts leaves the printer with none.
    state.fonts.clear();
    for (const QJsonValue& value : dump.value(QLatin1String("fonts")).toArray()) {
        const QJsonObject font = value.toObject();
        state.fonts.append(StoredFont{fromBase64(font.value(QLatin1String("data"))),
                                      font.value(QLatin1String("packets")).toInt(),
                                      font.value(QLatin1String("packetSize")).toInt()});
    }
    state.images = images;
    state.graphics = graphics;
    state.files = files;
    return true;
}

} // namespace vprinter
