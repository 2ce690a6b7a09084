// Writes the window icon in the sizes desktop menus ask for, as PNG files of the
// hicolor icon theme: FOLDER/NxN/apps/NAME.png. A size the icon file holds is taken
// as drawn; the others are scaled from its largest picture.
//
//   ppu-icon-sizes ICON.ico FOLDER NAME SIZE...
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QMap>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: ppu-icon-sizes ICON.ico FOLDER NAME SIZE...\n");
        return 2;
    }
    QImageReader reader(args[1]);
    QMap<int, QImage> drawn; // by width
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage picture = reader.read();
        if (!picture.isNull() && picture.width() == picture.height())
            drawn.insert(picture.width(), picture);
    }
    if (drawn.isEmpty()) {
        std::fprintf(stderr, "ppu-icon-sizes: %s holds no square picture (%s)\n", qPrintable(args[1]),
                     qPrintable(reader.errorString()));
        return 1;
    }
    const QImage largest = drawn.last();
    for (const QString& text : args.mid(4)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size <= 0) {
            std::fprintf(stderr, "ppu-icon-sizes: %s is no size\n", qPrintable(text));
            return 2;
        }
        const QImage picture =
            drawn.contains(size) ? drawn.value(size)
                                 : largest.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args[2]).arg(size);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, args[3]);
        if (!QDir().mkpath(folder) || !picture.save(path, "PNG")) {
            std::fprintf(stderr, "ppu-icon-sizes: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
