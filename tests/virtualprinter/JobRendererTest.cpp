// The pictures of printed jobs: texts and images where the commands put them.
#include "JobRenderer.h"
#include "DarkPixels.h"
#include "EngineFixture.h"

#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::DarkPixels;
using vprinter::test::Engine;

namespace {

TEST(JobRenderer, ALabelShowsEachTextLineInsideTheCellItsTextCommandPlaced)
{
    Engine engine("Egret");
    engine.Send(
        "CLS\r\nSIZE 30 mm,30 mm\r\nTEXT 10,10,\"3\",0,1,1,\"AB\"\r\nTEXT 10,64,\"3\",0,1,1,\"CD\"\r\n"
        "PRINT 1\r\n");
    const QImage picture = RenderJob(engine.State().jobs.first());
    ASSERT_EQ(picture.size(), QSize(240, 240));
    // Each text fills its 2 x 16 x 24 cell and nothing else is printed.
    EXPECT_GT(DarkPixels(picture, QRect(10, 10, 32, 24)), 60);
    EXPECT_GT(DarkPixels(picture, QRect(10, 64, 32, 24)), 60);
    const int all = DarkPixels(picture, picture.rect());
    EXPECT_EQ(DarkPixels(picture, QRect(10, 10, 32, 24)) + DarkPixels(picture, QRect(10, 64, 32, 24)), all);
}

TEST(JobRenderer, AReceiptShowsItsImagesAsStoredAndItsBars)
{
    Engine engine("Plover");
    engine.Send(QByteArray::fromHex("1c7101") + QByteArray::fromHex("01000100") + QByteArray(8, '\xFF'));
    engine.Send(QByteArray::fromHex("1b6102") + QByteArray::fromHex("1c700100"));
    engine.Reconnect();
    const QImage picture = RenderJob(engine.State().jobs.first());
    ASSERT_EQ(picture.size(), QSize(384, 8));
    EXPECT_EQ(DarkPixels(picture, QRect(376, 0, 8, 8)), 64);
    EXPECT_EQ(DarkPixels(picture, picture.rect()), 64);

    PrintJob label;
    label.widthDots = 100;
    label.heightDots = 50;
    label.boxes << JobBox{QRect(10, 10, 20, 5), 0} << JobBox{QRect(50, 10, 20, 20), 2};
    const QImage boxes = RenderJob(label);
    EXPECT_EQ(DarkPixels(boxes, QRect(10, 10, 20, 5)), 100);
    EXPECT_EQ(DarkPixels(boxes, QRect(52, 12, 16, 16)), 0); // an outline is hollow
    EXPECT_EQ(DarkPixels(boxes, QRect(50, 10, 20, 20)), 20 * 20 - 16 * 16);
}

TEST(JobRenderer, AnImageComesOutDotForDotAcrossBandsAndRowsEndClear)
{
    // An odd width and an odd place, rows that cross from one drawn band to the next.
    QImage bitmap(257, 300, QImage::Format_Mono);
    bitmap.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    quint32 seed = 12345;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            seed = seed * 1103515245u + 12345u;
            bitmap.setPixel(x, y, (seed >> 16) & 1);
        }
    }
    PrintJob job;
    job.widthDots = 301;
    job.heightDots = 600;
    JobImage image;
    image.x = 3;
    image.y = 250;
    image.bitmap = bitmap;
    job.images << image;

    const QImage picture = RenderJob(job);
    ASSERT_EQ(picture.size(), QSize(301, 600));
    const bool blackIsOne = qGray(picture.color(1)) < qGray(picture.color(0));
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QPoint at(x - image.x, y - image.y);
            const bool expected = bitmap.rect().contains(at) && bitmap.pixelIndex(at) == 1;
            const bool printed = (picture.pixelIndex(x, y) == 1) == blackIsOne;
            wrong += expected != printed ? 1 : 0;
        }
        // Bits after the last dot of a row are clear.
        const uchar* row = picture.constScanLine(y);
        EXPECT_EQ(row[300 / 8] & 0x07, 0) << "row " << y;
        for (qsizetype i = 301 / 8 + 1; i < picture.bytesPerLine(); ++i)
            EXPECT_EQ(row[i], 0) << "row " << y << ", byte " << i;
    }
    EXPECT_EQ(wrong, 0);
}

// How far the top of a band of text lies right of its bottom: the mean x of the dark
// dots in its top four rows less that of its bottom four.
double Slant(const QImage& picture, int top, int bottom)
{
    const auto meanX = [&](int from, int to) {
        double sum = 0;
        int count = 0;
        for (int y = from; y <= to; ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (qGray(picture.pixel(x, y)) < 128) {
                    sum += x;
                    ++count;
                }
            }
        }
        return count > 0 ? sum / count : 0.0;
    };
    return meanX(top, top + 3) - meanX(bottom - 3, bottom);
}

TEST(JobRenderer, ItalicTextSlantsToTheRightUntilItIsTurnedOff)
{
    Engine engine("Plover");
    // Double size, so the slant spans several dots: upright, ESC 4 italic, ESC 5 upright,
    // ESC 4 then ESC @ (every mode back to upright).
    const QByteArray line = QByteArray::fromHex("1d2111") + "IIII\n";
    engine.Send(line + QByteArray::fromHex("1b34") + line + QByteArray::fromHex("1b35") + line +
                QByteArray::fromHex("1b34") + QByteArray::fromHex("1b40") + line);
    engine.Reconnect();
    ASSERT_EQ(engine.State().jobs.size(), 1);
    const QImage picture = RenderJob(engine.State().jobs.first());
    // The printed lines: runs of rows with dark dots.
    QList<std::pair<int, int>> bands;
    for (int y = 0; y < picture.height(); ++y) {
        if (DarkPixels(picture, QRect(0, y, picture.width(), 1)) == 0)
            continue;
        if (!bands.isEmpty() && bands.last().second == y - 1)
            bands.last().second = y;
        else
            bands.append({y, y});
    }
    ASSERT_EQ(bands.size(), 4);
    const bool italic[] = {false, true, false, false};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto [top, bottom] = bands[i];
        ASSERT_GT(bottom - top, 20);
        const double slant = Slant(picture, top, bottom);
        if (italic[i])
            EXPECT_GT(slant, 0.2 * (bottom - top - 4));
        else
            EXPECT_LT(std::abs(slant), 1.0);
    }
}

} // namespace
