// What widely used client libraries send, recorded once from each library against a
// running printer (scripts/record-conformance.sh) and replayed here: every code the
// library printed reads back, its texts are on the paper, and a picture it sent
// comes out dot for dot where the job placed it.
#include "BarcodeReader.h"
#include "EngineFixture.h"
#include "JobRenderer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

using namespace vprinter;
using vprinter::test::Engine;
using vprinter::test::ReadCode;

namespace {

const QString fixtures = QStringLiteral(PPU_TEST_SOURCE_DIR "/tests/virtualprinter/conformance/");

QByteArray readFixture(const QString& name)
{
    QFile file(fixtures + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Dots of the printed picture that differ from the source picture placed at (x, y).
int differingDots(const QImage& printed, const QImage& source, int x, int y)
{
    int differing = 0;
    for (int row = 0; row < source.height(); ++row) {
        for (int column = 0; column < source.width(); ++column) {
            const bool want = qGray(source.pixel(column, row)) < 128;
            const QPoint at(x + column, y + row);
            const bool got = printed.rect().contains(at) && qGray(printed.pixel(at)) < 128;
            differing += want != got ? 1 : 0;
        }
    }
    return differing;
}

TEST(Conformance, EachLibrarysRecordedJobPrintsItsCodesTextsAndPicture)
{
    const QJsonArray manifest = QJsonDocument::fromJson(readFixture("conformance.json")).array();
    ASSERT_GE(manifest.size(), 5);
    const QImage source(fixtures + "picture.pbm");
    ASSERT_FALSE(source.isNull());
    for (const QJsonValue& entry : manifest) {
        const QJsonObject c = entry.toObject();
        const QString name = c["name"].toString();
        SCOPED_TRACE(name.toStdString());
        Language language = Language::Esc;
        ASSERT_TRUE(ParseLanguage(c["language"].toString(), language));
        const QByteArray bytes = readFixture(name + ".bin");
        ASSERT_FALSE(bytes.isEmpty());
        Engine engine(c["family"].toString().toLatin1().constData(), language);
        engine.Send(bytes);
        engine.Reconnect();
        // One job each: a line feed a library sends after its cut makes no job.
        ASSERT_EQ(engine.State().jobs.size(), 1);
        const PrintJob& job = engine.State().jobs.first();
        const QImage printed = RenderJob(job);
        // Each code is read where the job placed it: libraries stack a barcode and a QR
        // code with no gap, as a printer prints them, leaving no quiet zone between.
        QStringList read;
        for (const JobImage& image : job.images) {
            if (!image.symbology.isEmpty())
                read << ReadCode(printed.copy(image.x, image.y, image.Width(), image.Height()));
        }
        for (const QJsonValue& code : c["codes"].toArray())
            EXPECT_TRUE(read.contains(code.toString())) << read.join(QLatin1Char(' ')).toStdString();
        QString texts;
        for (const JobText& text : job.texts)
            texts += text.text + QLatin1Char('\n');
        for (const QJsonValue& text : c["texts"].toArray())
            EXPECT_TRUE(texts.contains(text.toString())) << texts.toStdString();
        if (c["picture"].toBool()) {
            const auto found = std::find_if(job.images.begin(), job.images.end(), [&](const JobImage& image) {
                return image.symbology.isEmpty() && image.Width() == source.width() &&
                       image.Height() == source.height();
            });
            ASSERT_NE(found, job.images.end());
            EXPECT_EQ(differingDots(printed, source, found->x, found->y), 0);
        }
        // Every byte the library sent was taken by some command.
        EXPECT_EQ(engine.State().raw.Total(), 0) << engine.State().raw.Bytes().toHex(' ').toStdString();
    }
}

} // namespace
