/*
 * Checks how pictures turn into printer commands: they are reduced to black and white dots, packed
 * into one command that stores them, and later printed by number. Many checks compare exact bytes,
 * which fixes the layout: a three-byte head ending in the picture count, then for each picture its
 * width and height in units of 8 dots, low byte first, and its columns from left to right. The
 * DefineNvImages test joins the steps by comparing the command made from files with one made by
 * converting and encoding the same files separately.
 */
#include "ByteValues.h"
#include "EscImageCommands.h"
#include "MonoImage.h"
#include "PrinterResult.h"
#include "TempProgramDir.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace ppu;
using ppu::test::Bytes;

namespace {

// Makes a white picture and blackens the listed dots. Dots lie row by row, so (x, y) is at y *
// width + x; in a picture 10 wide, (9, 2) is index 29. Coordinates are not checked and must lie
// inside the picture.
MonoImage Mono(int width, int height, std::initializer_list<std::pair<int, int>> blackDots)
{
    MonoImage image;
    image.width = width;
    image.height = height;
    image.dots.assign(static_cast<size_t>(width) * height, 0);
    for (auto [x, y] : blackDots)
        image.dots[static_cast<size_t>(y) * width + x] = 1;
    return image;
}

TEST(FsQ, EncodesPicturesColumnByColumnWithTheTopDotInTheHighBit)
{
    QByteArray command;
    QString error;
    // 8 x 8: the top-left dot and the bottom dot of the last column.
    ASSERT_EQ(EscImageCommands::EncodeNvImages({Mono(8, 8, {{0, 0}, {7, 7}})}, command, error), 0);
    // Row 0 is bit 0x80 and row 7 is bit 0x01, so the dot (7, 7) becomes 0x01 in the eighth and
    // last column byte.
    EXPECT_EQ(command, Bytes({0x1C, 0x71, 1, 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0, 0x01}));

    // 10 x 3 pads to 16 x 8 dots; 9 x 9 pads to 16 x 16 (2 bytes per column).
    std::vector<MonoImage> two{Mono(10, 3, {{9, 2}, {1, 0}}), Mono(9, 9, {{0, 8}, {8, 0}})};
    ASSERT_EQ(EscImageCommands::EncodeNvImages(two, command, error), 0);
    // The sizes are those after padding: 10 x 3 counts as 2 by 1 units. The head comes once; the
    // second picture adds just its own four size bytes.
    QByteArray expected = Bytes({0x1C, 0x71, 2, 2, 0, 1, 0});
    QByteArray first(16, '\0');
    first[1] = static_cast<char>(0x80);
    // Dot (9, 2): column 9, and 0x80 >> 2 for row 2.
    first[9] = 0x20;
    // A column's bytes stand together, upper band first, so the index is column * 2 + band.
    QByteArray second(32, '\0');
    second[0 * 2 + 1] = static_cast<char>(0x80); // column 0, second band, its top dot (row 8)
    second[8 * 2 + 0] = static_cast<char>(0x80); // column 8, first band, row 0
    expected += first + Bytes({2, 0, 2, 0}) + second;
    EXPECT_EQ(command, expected);
}

TEST(FsQ, RefusesWhatAStoredPictureCannotHold)
{
    // The two tall pictures need 129600 and 133056 bytes: each fits alone, but the sum of 262656
    // is over 262144. The last row fails on the count, since 256 does not fit the head's single
    // count byte.
    const struct {
        std::vector<MonoImage> images;
        int code;
    } cases[] = {
        {{}, PrinterResult::NoPictures},
        {{Mono(8, 1023 * 8 + 1, {})}, PrinterResult::PictureTooLarge}, // 1024 units high
        {{Mono(1023 * 8 + 1, 8, {})}, PrinterResult::PictureTooLarge}, // 1024 units wide
        {{Mono(0, 8, {})}, PrinterResult::PictureTooLarge},
        {{Mono(576, 3648, {})}, PrinterResult::PictureTooLarge}, // 72 x 456 x 8 bytes > 256 KiB
        {{Mono(576, 1800, {}), Mono(576, 1848, {})}, PrinterResult::PictureTooLarge}, // together too much
        {std::vector<MonoImage>(256, Mono(8, 8, {})), PrinterResult::BadArgument},
    };
    for (const auto& c : cases) {
        // Old content shows that a refusal empties the buffer instead of leaving it as it was.
        QByteArray command("stale");
        QString error;
        EXPECT_EQ(EscImageCommands::EncodeNvImages(c.images, command, error), c.code) << c.images.size();
        EXPECT_TRUE(command.isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    QByteArray command;
    QString error;
    // The largest height that fits at this width: 262080 bytes, 64 under the limit, while one more
    // unit of height adds 576.
    EXPECT_EQ(EscImageCommands::EncodeNvImages({Mono(576, 3640, {})}, command, error), 0)
        << "72 x 455 x 8 fits";
    EXPECT_EQ(command.size(), 3 + 4 + 72 * 455 * 8);
}

TEST(Dithering, AGreyRampKeepsItsToneAndTheEndsStayPure)
{
    // Each column holds one grey value equal to its x. At 256 dots the ramp is narrower than the
    // 576-dot head, so no scaling blurs that relation.
    QImage ramp(256, 128, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.scanLine(y)[x] = static_cast<uchar>(x);
    const MonoImage mono = ToMonochrome(ramp, 576, true);
    ASSERT_EQ(mono.width, 256);
    ASSERT_EQ(mono.height, 128);
    // Error diffusion keeps the tone: the share of black dots in each band of 16
    // columns follows the band's mean grey closely.
    for (int band = 0; band < 16; ++band) {
        int black = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = band * 16; x < band * 16 + 16; ++x)
                black += mono.Black(x, y) ? 1 : 0;
        const double ink = black / (16.0 * 128.0);
        // Band 0 covers greys 0 to 15 with a mean of 7.5, so about 97% of its dots should be
        // black. The tolerance of 0.015 is about 30 of the band's 2048 dots.
        const double tone = 1.0 - (band * 16 + 7.5) / 255.0;
        EXPECT_NEAR(ink, tone, 0.015) << "band " << band;
    }
    // Error carried over from neighbours must not put white dots into pure black or black dots
    // into pure white.
    for (int y = 0; y < 128; ++y) {
        EXPECT_TRUE(mono.Black(0, y));
        EXPECT_FALSE(mono.Black(255, y));
    }
    // The plain cut makes a hard edge at mid grey instead.
    const MonoImage cut = ToMonochrome(ramp, 576, false);
    for (int x = 0; x < 256; ++x)
        EXPECT_EQ(cut.Black(x, 10), x < 128) << x;
}

TEST(Dithering, TransparencyIsPaperAndWidePicturesShrinkToTheHead)
{
    // The colour channels are black here, so a conversion that ignored alpha would print a solid
    // square.
    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(qRgba(0, 0, 0, 0));
    const MonoImage blank = ToMonochrome(clear, 384, true);
    EXPECT_EQ(std::count(blank.dots.begin(), blank.dots.end(), 1), 0);

    // Twice the head's width, so both sides are halved and 100 rows become 50.
    QImage wide(1152, 100, QImage::Format_RGB32);
    wide.fill(Qt::black);
    const MonoImage scaled = ToMonochrome(wide, 576, true);
    EXPECT_EQ(scaled.width, 576);
    EXPECT_EQ(scaled.height, 50);
    EXPECT_EQ(std::count(scaled.dots.begin(), scaled.dots.end(), 1), 576 * 50);
    const MonoImage narrow = ToMonochrome(wide.copy(0, 0, 100, 30), 576, true);
    EXPECT_EQ(narrow.width, 100) << "narrow pictures are never enlarged";
}

TEST(PrintWidth, FollowsTheHeadOfTheLibraryModel)
{
    for (const char* narrow : {"LM-58", "LM-58W", "LM-58F", "LM-58R", "Stork", "lm-58", "LM-99", ""})
        EXPECT_EQ(EscImageCommands::PrintWidthDots(narrow), 384) << narrow;
    for (const char* wide :
         {"LM-80", "LM-80Q", "LM-80N", "LM-C3", "LM-C3S", "LM-C2", "LM-T4", "LM-T2", "LM-Z4", "Lark"})
        EXPECT_EQ(EscImageCommands::PrintWidthDots(wide), 576) << wide;
}

TEST(DefineNvImages, ReadsTheFilesInOrderAndRefusesAnUnreadableOne)
{
    test::TempProgramDir dir;
    // Picture a is narrower than the 384 dots asked for and keeps its size; b is wider and has to
    // shrink.
    QImage a(20, 16, QImage::Format_RGB32);
    a.fill(Qt::white);
    a.setPixel(3, 4, qRgb(0, 0, 0));
    QImage b(700, 40, QImage::Format_RGB32);
    b.fill(Qt::black);
    const QString pathA = dir.FilesDir() + "a.png";
    const QString pathB = dir.FilesDir() + "b.bmp";
    const QString pathC = dir.FilesDir() + "c.jpg";
    ASSERT_TRUE(a.save(pathA));
    ASSERT_TRUE(b.save(pathB));
    ASSERT_TRUE(b.save(pathC));

    QByteArray command;
    QString error;
    ASSERT_EQ(EscImageCommands::DefineNvImages({pathA, pathB, pathC}, 384, true, command, error), 0)
        << error.toStdString();
    // The expected command is made from the saved files, not from a and b, because JPEG does not
    // keep pixels exactly.
    QByteArray expected;
    EscImageCommands::EncodeNvImages({ToMonochrome(QImage(pathA), 384, true),
                                      ToMonochrome(QImage(pathB), 384, true),
                                      ToMonochrome(QImage(pathC), 384, true)},
                                     expected, error);
    EXPECT_EQ(command, expected);
    // 20 dots pad to 24, which is 3 units. With 2 bytes per column, column 3 starts 6 bytes after
    // the 7 bytes of head and sizes, and row 4 is 0x80 >> 4 = 0x08.
    EXPECT_EQ(command.mid(3, 4), Bytes({3, 0, 2, 0})) << "20 x 16 dots";
    EXPECT_EQ(static_cast<unsigned char>(command[7 + 3 * 2]), 0x08) << "dot (3,4) in column 3";

    const QString broken = dir.WriteFile("broken.png", "not a picture");
    // The readable first file must not leave half a command behind when the second one fails.
    command = "stale";
    EXPECT_EQ(EscImageCommands::DefineNvImages({pathA, broken}, 384, true, command, error),
              PrinterResult::PictureUnreadable);
    EXPECT_TRUE(command.isEmpty());
    EXPECT_NE(error.indexOf("broken.png"), -1);
    EXPECT_EQ(EscImageCommands::DefineNvImages({dir.FilesDir() + "missing.gif"}, 384, true, command, error),
              PrinterResult::PictureUnreadable);
}

TEST(EscCommands, AlignmentAndStoredPicturePrinting)
{
    QByteArray command;
    // The same buffer serves every call and is compared whole, so each command replaces the one
    // before it.
    for (int n : {0, 1, 2}) {
        ASSERT_TRUE(EscImageCommands::SelectJustification(n, command));
        EXPECT_EQ(command, Bytes({0x1B, 0x61, n}));
    }
    EXPECT_FALSE(EscImageCommands::SelectJustification(3, command));
    EXPECT_FALSE(EscImageCommands::SelectJustification(-1, command));
    // Picture numbers run from 1 to 255 and the last argument from 0 to 3; the refusals below lie
    // just outside.
    ASSERT_TRUE(EscImageCommands::PrintNvImage(1, 0, command));
    EXPECT_EQ(command, Bytes({0x1C, 0x70, 1, 0}));
    ASSERT_TRUE(EscImageCommands::PrintNvImage(255, 3, command));
    EXPECT_EQ(command, Bytes({0x1C, 0x70, 255, 3}));
    EXPECT_FALSE(EscImageCommands::PrintNvImage(0, 0, command));
    EXPECT_FALSE(EscImageCommands::PrintNvImage(256, 0, command));
    EXPECT_FALSE(EscImageCommands::PrintNvImage(1, 4, command));
}

} // namespace
