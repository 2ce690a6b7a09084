#include "StateJson.h"

#include "CodePages.h"
#include "VirtualPrinter.h"

#include <QCryptographicHash>
#include <QJsonArray>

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

QByteArray packedBits(const QImage& image)
{
    const int rowBytes = (image.width() + 7) / 8;
    QByteArray bits;
    bits.reserve(rowBytes * image.height());
    for (int y = 0; y < image.height(); ++y)
        bits.append(reinterpret_cast<const char*>(image.constScanLine(y)), rowBytes);
    return bits;
}

QImage unpackBits(const QByteArray& bits, int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height && (y + 1) * rowBytes <= bits.size(); ++y)
        std::memcpy(image.scanLine(y), bits.constData() + y * rowBytes, rowBytes);
    return image;
}

QJsonObject memoryJson(const PrinterState& state, bool flash)
{
    return QJsonObject{{"total", flash ? PrinterState::FlashCapacity : PrinterState::DramCapacity},
                       {"free", state.FreeBytes(flash)}};
}

} // namespace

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
        images.append(QJsonObject{{"number", i + 1},
                                  {"widthDots", image.width()},
                                  {"heightDots", image.height()},
                                  {"bits", base64(packedBits(image))}});
    }
    QJsonArray files;
    for (const StoredFile& file : state.files) {
        files.append(QJsonObject{{"name", file.name},
                                 {"memory", file.flash ? "flash" : "dram"},
                                 {"size", file.data.size()},
                                 {"data", base64(file.data)}});
    }
    QJsonArray jobs;
    for (const PrintJob& job : state.jobs)
        jobs.append(job.ToJson());
    if (const PrintJob* open = printer.OpenReceipt()) {
        PrintJob shown = *open;
        shown.index = static_cast<int>(state.jobs.size()) + 1;
        jobs.append(shown.ToJson());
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
        {"alignment", state.alignment},
        {"printedDotLines", state.printedDotLines},
        {"fonts", fonts},
        {"images", images},
        {"files", files},
        {"memory", QJsonObject{{"flash", memoryJson(state, true)}, {"dram", memoryJson(state, false)}}},
        {"counters", state.counters.ToJson()},
        {"rawBytes", hex(state.raw)},
        {"rawByteCount", state.rawTotal},
        {"jobs", jobs},
        {"faults", QJsonArray::fromStringList(printer.Faults().Names())},
    };
}

bool RestoreState(VirtualPrinter& printer, const QJsonObject& dump, QString* error)
{
    if (!dump.contains(QLatin1String("printedDotLines"))) {
        if (error)
            *error = QStringLiteral("not a printer state");
        return false;
    }
    PrinterState& state = printer.State();
    if (dump.value(QLatin1String("family")).toString() == state.family) {
        const QByteArray block =
            QByteArray::fromHex(dump.value(QLatin1String("block")).toString().toLatin1());
        if (Block::IsValid(block))
            state.block = block;
    }
    state.codePage = dump.value(QLatin1String("codePage")).toInt(state.codePage);
    state.countryName = dump.value(QLatin1String("countryName")).toString();
    state.printedDotLines = dump.value(QLatin1String("printedDotLines")).toInteger(0);

    state.fonts.clear();
    for (const QJsonValue& value : dump.value(QLatin1String("fonts")).toArray()) {
        const QJsonObject font = value.toObject();
        state.fonts.append(StoredFont{fromBase64(font.value(QLatin1String("data"))),
                                      font.value(QLatin1String("packets")).toInt(),
                                      font.value(QLatin1String("packetSize")).toInt()});
    }
    state.images.clear();
    for (const QJsonValue& value : dump.value(QLatin1String("images")).toArray()) {
        const QJsonObject image = value.toObject();
        const int width = image.value(QLatin1String("widthDots")).toInt();
        const int height = image.value(QLatin1String("heightDots")).toInt();
        if (width > 0 && height > 0)
            state.images.append(unpackBits(fromBase64(image.value(QLatin1String("bits"))), width, height));
    }
    // DRAM does not keep its files over a power cycle.
    state.files.clear();
    for (const QJsonValue& value : dump.value(QLatin1String("files")).toArray()) {
        const QJsonObject file = value.toObject();
        if (file.value(QLatin1String("memory")).toString() == u"flash")
            state.files.append(StoredFile{file.value(QLatin1String("name")).toString(), true,
                                          fromBase64(file.value(QLatin1String("data")))});
    }
    return true;
}

} // namespace vprinter
