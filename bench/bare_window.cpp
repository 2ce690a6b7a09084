// bare-window: the baseline of the utility's start-up. An empty Qt Widgets main window,
// built with the same flags as the utility and reporting its first frame the same way:
//
//   bare-window --size 497x539 --first-frame-and-quit
#include "FirstFrame.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments();
    const bool reportFirstFrame = ppu::TakeFirstFrameOption(arguments);
    const qsizetype at = arguments.indexOf(QStringLiteral("--size"));
    const QStringList size = arguments.value(at + 1).split(QLatin1Char('x'));
    QMainWindow window;
    if (at > 0 && size.size() == 2)
        window.setFixedSize(size[0].toInt(), size[1].toInt());
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&window);
    window.show();
    return QApplication::exec();
}
