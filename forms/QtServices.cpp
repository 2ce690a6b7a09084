#include "QtServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

namespace ppu {

void QtMessageBoxService::Error(const QString& title, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

void QtMessageBoxService::Information(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtMessageBoxService::Confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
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
