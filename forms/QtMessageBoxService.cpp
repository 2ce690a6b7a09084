/*
 * Shows modal message boxes over the active window and launches other programs. Each box lives on
 * the stack and exec() runs a nested event loop, so the caller goes on only once the user has
 * answered.
 */
#include "QtMessageBoxService.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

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
    // Enter pressed without reading answers Cancel, and so does Escape; only a deliberate Ok makes
    // the result true.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Ok;
}

bool QtProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    // The program's folder becomes its working directory, so relative paths inside it resolve
    // there. True means it was started, not that it succeeded.
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

} // namespace ppu
