// bare-window: the baseline of the utility's start-up. An empty Qt Widgets main window,
// built with the same flags as the utility and reporting its first frame the same way:
//
//   bare-window --size 497x539 [--caption TEXT --font FAMILY [--controls]] --first-frame-and-quit
//
// With --caption it draws one line of text in the given font, so that what any window
// with text pays (the font database, the font itself, text shaping) can be told apart
// from what the utility adds. With --controls it also holds the controls of the
// utility's main window, captioned, where that window has them (a three-column list
// of ten rows, four buttons beside it, a group box of nine buttons and two buttons
// below): what Qt itself costs for such a window, without the utility's data files.
#include "FirstFrame.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

void addControls(QMainWindow& window, const QFont& font)
{
    auto* client = new QWidget(&window);
    window.setCentralWidget(client);
    client->setFont(font);
    auto* rows = new QStandardItemModel(10, 3, client);
    for (int row = 0; row < 10; ++row) {
        rows->setItem(row, 0, new QStandardItem(QStringLiteral("Printer %1").arg(row)));
        rows->setItem(row, 1, new QStandardItem(QStringLiteral("NET")));
        rows->setItem(row, 2, new QStandardItem(QStringLiteral("NET,127.0.0.1:%1").arg(9100 + row)));
    }
    auto* list = new QTreeView(client);
    list->setModel(rows);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setGeometry(8, 28, 361, 134);
    const auto button = [](const QString& caption, QWidget* parent, QRect where) {
        auto* b = new QPushButton(caption, parent);
        b->setGeometry(where);
    };
    for (int i = 0; i < 4; ++i)
        button(QStringLiteral("Printer Action %1").arg(i), client, QRect(377, 28 + 34 * i, 112, 32));
    auto* group = new QGroupBox(QStringLiteral("Functions"), client);
    group->setGeometry(8, 170, 481, 315);
    for (int i = 0; i < 9; ++i)
        button(QStringLiteral("Function %1").arg(i), group,
               QRect(8 + 236 * (i % 2), 24 + 56 * (i / 2), 220, 48));
    button(QStringLiteral("Firmware Update"), client, QRect(16, 492, 220, 40));
    button(QStringLiteral("Quit"), client, QRect(252, 492, 220, 40));
}

} // namespace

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
        if (arguments.contains(QLatin1String("--controls")))
            addControls(window, font);
    }
    if (reportFirstFrame)
        ppu::ReportFirstFrameAndQuit(&window);
    window.show();
    return QApplication::exec();
}
