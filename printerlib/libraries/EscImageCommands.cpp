/*
 * Builds the ESC/POS byte commands for justification and stored pictures, and looks up how many
 * dots wide a model prints. Picture files go through DefineNvImages, which has the picture module
 * turn each into a MonoImage and hands the whole list to EncodeNvImages. That function checks
 * every picture and the total size before it writes the first byte, so a refused list leaves the
 * command empty. The two short builders touch their output only when the arguments are in range.
 */
#include "EscImageCommands.h"

#include "ByteText.h"
#include "PictureCodec.h"
#include "PrinterResult.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace ppu::EscImageCommands {

namespace {

constexpr int NarrowHeadDots = 384; // 58 mm paper
constexpr int WideHeadDots = 576;   // 80 mm paper and wider

// Appends the low 16 bits of value, low byte first: 300 (0x012C) goes out as 2C 01.
void AppendWord(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
}

} // namespace

int PrintWidthDots(const QString& libraryModel)
{
    // Keyed by the case-blind form of the model.
    static const QHash<QString, int> widths = [] {
        const std::pair<const char*, int> models[] = {
            {"LM-58", NarrowHeadDots},  {"LM-58W", NarrowHeadDots}, {"LM-58F", NarrowHeadDots},
            {"LM-58R", NarrowHeadDots}, {"STORK", NarrowHeadDots},  {"LM-80", WideHeadDots},
            {"LM-80Q", WideHeadDots},   {"LM-80N", WideHeadDots},   {"LM-C3", WideHeadDots},
            {"LM-C3S", WideHeadDots},   {"LM-C2", WideHeadDots},    {"LM-T4", WideHeadDots},
            {"LM-T2", WideHeadDots},    {"LM-Z4", WideHeadDots},    {"LARK", WideHeadDots},
        };
        QHash<QString, int> byFold;
        for (const auto& [model, dots] : models)
            byFold.insert(FoldCase(QString::fromLatin1(model)), dots);
        return byFold;
    }();
    // Trimming and case folding let " lm-80 " find LM-80 and give 576.
    return widths.value(FoldCase(libraryModel.trimmed()), NarrowHeadDots);
}

bool SelectJustification(int alignment, QByteArray& command)
{
    // A refused value returns before the assignment, so the caller's command keeps its old
    // content.
    if (alignment < 0 || alignment > 2)
        return false;
    command = QByteArray("\x1B\x61", 2);
    command.append(static_cast<char>(alignment));
    return true;
}

bool PrintNvImage(int imageNumber, int mode, QByteArray& command)
{
    if (imageNumber < 1 || imageNumber > MaxStoredImages || mode < 0 || mode > 3)
        return false;
    command = QByteArray("\x1C\x70", 2);
    command.append(static_cast<char>(imageNumber));
    command.append(static_cast<char>(mode));
    return true;
}

int EncodeNvImages(const std::vector<MonoImage>& images, QByteArray& command, QString& error)
{
    // Cleared first, so that every failure return below leaves no stale command behind.
    command.clear();
    if (images.empty()) {
        error = QStringLiteral("no pictures to store");
        return PrinterResult::NoPictures;
    }
    // The count travels in a single byte, so a longer list could not be expressed.
    if (images.size() > static_cast<size_t>(MaxStoredImages)) {
        error =
            QStringLiteral("%1 pictures: at most %2 can be stored").arg(images.size()).arg(MaxStoredImages);
        return PrinterResult::BadArgument;
    }
    qsizetype total = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        const MonoImage& image = images[i];
        // Rounds up to whole units: 100 dots become 13 units, while 0 dots stay 0 and are refused
        // below.
        const int xUnits = (image.width + 7) / 8;
        const int yUnits = (image.height + 7) / 8;
        if (xUnits < 1 || yUnits < 1 || xUnits > MaxImageUnits || yUnits > MaxImageUnits) {
            error = QStringLiteral("picture %1 is %2 x %3 dots; a stored picture is 1 to %4 dots each way")
                        .arg(i + 1)
                        .arg(image.width)
                        .arg(image.height)
                        .arg(MaxImageUnits * 8);
            return PrinterResult::PictureTooLarge;
        }
        // Each unit pair covers 8 x 8 dots, or 8 bytes: 384 x 100 dots is 48 x 13 units, 4992
        // bytes. The sum counts padding, as it is sent too.
        total += static_cast<qsizetype>(xUnits) * yUnits * 8;
    }
    if (total > NvImageDataLimit) {
        error = QStringLiteral("the pictures need %1 bytes; stored pictures may take at most %2 bytes")
                    .arg(total)
                    .arg(NvImageDataLimit);
        return PrinterResult::PictureTooLarge;
    }

    // Room for the two command bytes and the count, four size bytes per picture and all the data,
    // so the appends below need not reallocate.
    command.reserve(3 + static_cast<qsizetype>(images.size()) * 4 + total);
    command.append("\x1C\x71", 2);
    command.append(static_cast<char>(images.size()));
    for (const MonoImage& image : images) {
        const int xUnits = (image.width + 7) / 8;
        const int yUnits = (image.height + 7) / 8;
        AppendWord(command, xUnits);
        AppendWord(command, yUnits);
        const qsizetype start = command.size();
        // The zero fill is the white padding: the loops below only set bits for black dots and
        // never visit the padding.
        command.resize(start + static_cast<qsizetype>(xUnits) * yUnits * 8, '\0');
        // Taken after the resize, which may move the buffer; an earlier pointer could dangle.
        auto* data = reinterpret_cast<unsigned char*>(command.data() + start);
        // Column by column; each column is yUnits bytes from the top down. Each band
        // of 8 rows is gathered into its column bytes in one pass along the rows.
        for (int band = 0; band < yUnits; ++band) {
            // The last band may hold fewer than 8 rows: at height 100, band 12 has 4, and reading
            // more would run past the dots.
            const int rows = std::min(8, image.height - band * 8);
            for (int r = 0; r < rows; ++r) {
                // Stepping by yUnits moves one dot to the right in the output. With yUnits 13, the
                // dot at x 10, y 19 lies in band 2, row 3, so it sets bit 0x10 of byte 10 * 13 + 2
                // = 132.
                const unsigned char bit = static_cast<unsigned char>(0x80 >> r);
                const unsigned char* row =
                    image.dots.data() + static_cast<size_t>(band * 8 + r) * image.width;
                unsigned char* column = data + band;
                for (int x = 0; x < image.width; ++x, column += yUnits)
                    *column |= row[x] ? bit : 0;
            }
        }
    }
    return PrinterResult::Ok;
}

int DefineNvImages(const QStringList& paths, int printWidthDots, bool dither, QByteArray& command,
                   QString& error)
{
    command.clear();
    const PictureCodec* pictures = Pictures(&error);
    if (pictures == nullptr)
        return PrinterResult::PictureUnreadable;
    std::vector<MonoImage> images;
    images.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths) {
        MonoImage image;
        QString why;
        // The first unreadable file ends the whole call, since skipping it would shift the numbers
        // of the pictures after it.
        if (!pictures->ReadMonochrome(path, printWidthDots, dither, image, why)) {
            error = QStringLiteral("%1: %2").arg(path, why);
            return PrinterResult::PictureUnreadable;
        }
        images.push_back(std::move(image));
    }
    return EncodeNvImages(images, command, error);
}

} // namespace ppu::EscImageCommands
