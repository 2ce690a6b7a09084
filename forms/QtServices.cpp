#include "QtServices.h"

#include "ByteText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

namespace ppu {

namespace {

// Messages quote names, values and answers that come from files and printers: they are
// shown as they are, never as markup, and a text no message needs is cut, so that
// laying out the box stays quick whatever it quotes.
constexpr int MaxTextCharacters = 2000;
constexpr int MaxDetailCharacters = 20000;

// A message keeps its line breaks (the reason for a failure comes on its second line);
// each line is quoted as Excerpt quotes a text.
constexpr int MaxTextLines = 20;

void prepare(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > MaxTextLines)
        lines.resize(MaxTextLines);
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = Excerpt(line, MaxTextCharacters);
    }
    box.setText(lines.join(QLatin1Char('\n')));
}

} // namespace

void QtMessageBoxService::Error(const QString& title, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, QApplication::activeWindow());
    prepare(box, text);
    if (!details.isEmpty())
        box.setDetailedText(details.left(MaxDetailCharacters));
    box.exec();
}

void QtMessageBoxService::Information(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    prepare(box, text);
    box.exec();
}

bool QtMessageBoxService::Confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, QString(), QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    prepare(box, text);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Ok;
}

bool QtProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

QString QtFileChooser::OpenFile(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), filter);
}

QStringList QtFileChooser::OpenFiles(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileNames(QApplication::activeWindow(), title, QString(), filter);
}

void EventLoopPause::Sleep(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    // Waits a user would notice say so with the cursor.
    constexpr int NoticeableMs = 200;
    const bool busy = milliseconds >= NoticeableMs && QApplication::instance() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (busy)
        QApplication::restoreOverrideCursor();
}

} // namespace ppu
