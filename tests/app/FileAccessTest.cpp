// The durable writing of a file on each platform: flushed to the disk, then put in place
// of the old file in one step (Windows' own rename refuses an existing target).
#include "FileAccess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ppu {
namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(FlushToDisk(file));
}

TEST(FileAccess, ReplaceTakesThePlaceOfAnExistingOrMissingTarget)
{
    for (const bool targetExists : {true, false}) {
        QTemporaryDir dir;
        const QString staged = dir.filePath("new.tmp"), target = dir.filePath("list.txt");
        write(staged, "new content");
        if (targetExists)
            write(target, "old content that is longer");
        EXPECT_EQ(PutFileInPlace(staged, target), QString()) << "target exists: " << targetExists;
        EXPECT_EQ(contentOf(target), "new content");
        EXPECT_FALSE(QFile::exists(staged));
    }
}

TEST(FileAccess, ReplaceFromAMissingFileSaysWhyAndLeavesTheTarget)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("list.txt");
    write(target, "kept");
    EXPECT_FALSE(PutFileInPlace(dir.filePath("absent.tmp"), target).isEmpty());
    EXPECT_EQ(contentOf(target), "kept");
}

} // namespace
} // namespace ppu
