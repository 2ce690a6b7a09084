// The picture module (ppu-pictures.so): Qt's picture readers and the reduction to
// black and white, loaded by a program when it reads its first picture. Only the entry
// point is exported.
#include "PictureCodec.h"

#include <QImage>
#include <QImageReader>
#include <QStringList>

namespace ppu {

namespace {

class QtPictureCodec final : public PictureCodec {
public:
    bool ReadMonochrome(const QString& path, int maxWidth, bool dither, MonoImage& image,
                        QString& error) const override
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            error = reader.errorString();
            return false;
        }
        image = ToMonochrome(picture, maxWidth, dither);
        return true;
    }

    QString Problem(const QString& path) const override
    {
        // Read whole, as the download reads it: a picture whose header is fine but
        // whose data is cut short is no picture either.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (!reader.read().isNull())
            return {};
        return reader.errorString();
    }

    QString Patterns() const override
    {
        QStringList patterns;
        for (const QByteArray& format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        patterns.removeDuplicates();
        patterns.sort();
        return patterns.join(QLatin1Char(' '));
    }
};

} // namespace

} // namespace ppu

extern "C" Q_DECL_EXPORT const ppu::PictureCodec* ppu_picture_codec(int version)
{
    static const ppu::QtPictureCodec codec;
    return version == ppu::PictureCodecVersion ? &codec : nullptr;
}
