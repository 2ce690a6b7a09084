// bare-window: the baseline of the utility's start-up. An empty Qt Widgets main window,
// built with the same flags as the utility and reporting its first frame the same way:
//
//   bare-window --size 497x539 [--caption TEXT --font FAMILY] --first-frame-and-quit
//
// With --caption it draws one line of text in the given font, so that what any window
// with text pays (the font database, the font itself, text shaping) can be told apart
// from what the utility adds.
#include "FirstFrame.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    const bool reportFirstFrame = ppu::TakeFirstFrameOption(arguments);
    const auto valueOf = [&arguments](const char* option) {
        const qsizetype at = arguments.indexOf(QLatin1String(option));
        return at > 0 ? arguments.value(at + 1) : QString();
    };
    const QStringList size = valueOf("--size").split(QLatin1Char('x'));
    QMainWindow window;
    if (size.size() == 2)
        window.setFixedSize(size[0].toInt(), size[1].toInt());
    if (const QString caption = valueOf("--caption"); !caption.isEmpty()) {
        auto* label = new QLabel(caption, &window);
        QFont font = label->font();
        font.setFamily(valueOf("--font"));
        label->setFont(font);
        label->setGeometry(8, 6, window.width() - 16, 20);
    }
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&window);
    window.show();
    return QApplication::exec();
}
