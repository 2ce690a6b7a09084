// Timing of answers and the fault specifications, without any real waiting.
#include "ReplyQueue.h"
#include "FaultSet.h"

#include <gtest/gtest.h>

using namespace vprinter;

namespace {

TEST(ReplyQueue, AnswersLeaveInOrderWhenDueAndADelayedOneHoldsBackThoseBehindIt)
{
    ReplyQueue queue;
    queue.Push({"a", 0}, 0);
    queue.Push({"b", 100}, 0);
    // With no delay of its own, c would be due at 10, but b ahead of it is due at 0 + 100, so c
    // waits until 100.
    queue.Push({"c", 0}, 10);
    EXPECT_EQ(queue.TakeDue(10), "a");
    EXPECT_EQ(queue.NextDueMs(), 100);
    EXPECT_EQ(queue.TakeDue(99), "");
    EXPECT_EQ(queue.TakeDue(100), "bc");
    EXPECT_TRUE(queue.IsEmpty());
    // -1 stands for an empty queue, as 0 can be a real due time.
    EXPECT_EQ(queue.NextDueMs(), -1);
}

TEST(FaultSet, SpecificationsAreReadSingleOrCommaSeparated)
{
    FaultSet faults;
    QString error;
    ASSERT_TRUE(faults.Add(QStringLiteral("delay=120, bad-checksum"), error));
    ASSERT_TRUE(faults.Add(QStringLiteral("close-after=0"), error));
    // Given without a value, this fault takes 100.
    ASSERT_TRUE(faults.Add(QStringLiteral("short-block"), error));
    ASSERT_TRUE(faults.Add(QStringLiteral("reject-font=2"), error));
    EXPECT_EQ(faults.delayMs, 120);
    EXPECT_TRUE(faults.badBlockChecksum);
    EXPECT_EQ(faults.closeAfterBytes, 0);
    EXPECT_EQ(faults.shortBlockBytes, 100);
    EXPECT_EQ(faults.rejectFontFromPacket, 2);
    // The order is not that of adding: delay went in first, yet close-after leads, and its 0 still
    // counts as set.
    EXPECT_EQ(faults.Names(), QStringList({"close-after=0", "delay=120", "bad-checksum", "short-block=100",
                                           "reject-font=2"}));

    for (const char* wrong :
         {"delay", "delay=-5", "close-after=x", "short-block=256", "silent=1", "explode"}) {
        FaultSet none;
        EXPECT_FALSE(none.Add(QString::fromLatin1(wrong), error)) << wrong;
        // The error must name the fault, the part before the equals sign: "delay" for "delay=-5".
        EXPECT_TRUE(error.contains(QString::fromLatin1(wrong).section(QLatin1Char('='), 0, 0)))
            << qPrintable(error);
        // A refused specification must leave the set empty.
        EXPECT_FALSE(none.Any()) << wrong;
    }
}

} // namespace
