/*
 * Checks the pacing of an image counter by ticks: count 0 appears on the first tick and each
 * further count three ticks later, so n images finish on tick 3n + 1.
 */
#include "ImageDownload.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageProgressPacer, ShowsOneImageEveryThirdTickAfterTheImagesWereHandedOver)
{
    const struct {
        int images;
        QList<int> shownAtTick; // the tick (from 1) on which each count 0, 1, ... is shown
    } cases[] = {
        {1, {1, 4}},
        {3, {1, 4, 7, 10}},
    };
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const auto& c = cases[row];
        ppu::ImageProgressPacer pacer(c.images);
        pacer.DefineReturned();
        QList<int> shownAt;
        int tick = 0;
        bool finished = false;
        // The bound keeps a pacer that never finishes from hanging the test.
        while (!finished && tick < 100) {
            ++tick;
            const auto t = pacer.OnTick();
            if (t.advanced) {
                EXPECT_EQ(pacer.ImagesDone, shownAt.size()) << "row " << row;
                shownAt << tick;
            }
            finished = t.finished;
        }
        EXPECT_EQ(shownAt, c.shownAtTick) << "row " << row;
        EXPECT_EQ(tick, c.shownAtTick.last()) << "row " << row;
    }
    // The pacing starts again from the count the display had reached.
    ppu::ImageProgressPacer resumed(3);
    resumed.ImagesDone = 2;
    resumed.DefineReturned();
    // 2 x 3 - 1 = 5, one tick short of the point where count 2 is due.
    EXPECT_EQ(resumed.ProgressTicks, 5);
    EXPECT_EQ(resumed.ImagesDone, 1);
}

} // namespace
