#include "PrinterListStore.h"

#include "ByteText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ppu {
namespace {

QByteArray linesToBytes(const QStringList& lines)
{
    QByteArray content;
    for (const QString& line : lines) {
        content += line.toUtf8();
        content += "\r\n";
    }
    return content;
}

QString displayName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

PrinterEntry PrinterEntry::Parse(const QString& line)
{
    const QStringList pieces = SplitText(line, QLatin1Char('|'));
    if (pieces.size() < 3)
        throw PrinterListError(
            QStringLiteral("The printer list entry \"%1\" needs a name, a port type and a port.").arg(line));
    return {pieces[0], pieces[1], pieces[2]};
}

bool PrinterListStore::Exists() const
{
    return QFileInfo(path_).isFile();
}

QStringList PrinterListStore::Lines() const
{
    return LoadUtf8Lines(path_);
}

QStringList PrinterListStore::LoadWithFirstRunEntry(const QStringList& companyPrinterList)
{
    QStringList lines = Lines();
    if (!lines.isEmpty())
        return lines;
    // A list that is there but cannot be read is not an empty list: starting it
    // afresh would throw the user's printers away.
    const QFileInfo info(path_);
    if (info.isFile() && info.size() > 0) {
        QFile existing(path_);
        if (!existing.open(QIODevice::ReadOnly))
            throw PrinterListError(
                QStringLiteral("%1 cannot be read: %2").arg(displayName(path_), existing.errorString()));
    }
    if (companyPrinterList.isEmpty()) {
        writeAtomically({});
        throw PrinterListError(
            QStringLiteral("%1: the company printer list holds no printer to start the list with.")
                .arg(displayName(path_)));
    }
    RewritePrinterList({PrinterEntry::FormatPrinterEntry(companyPrinterList.first(), QStringLiteral("USB"),
                                                         QStringLiteral("USB"))});
    return Lines();
}

void PrinterListStore::AppendPrinterEntry(const QString& line)
{
    QByteArray content;
    QFile file(path_);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            throw PrinterListError(
                QStringLiteral("%1 cannot be read: %2").arg(displayName(path_), file.errorString()));
        content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw PrinterListError(
                QStringLiteral("%1 cannot be read: %2").arg(displayName(path_), file.errorString()));
    }
    // A last line without its line end must not run into the new entry.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += "\r\n";
    content += linesToBytes({line});
    writeAtomically(content);
}

void PrinterListStore::ReplacePrinterEntry(int index, const QString& line)
{
    QStringList lines = Lines();
    if (index < 0 || index >= lines.size())
        throw PrinterListError(
            QStringLiteral("%1 holds no entry number %2.").arg(displayName(path_)).arg(index + 1));
    lines[index] = line;
    RewritePrinterList(lines);
}

void PrinterListStore::RewritePrinterList(const QStringList& lines)
{
    writeAtomically(linesToBytes(lines));
}

void PrinterListStore::writeAtomically(const QByteArray& content)
{
    const QFileInfo info(path_);
    // Replacing the file would bypass its write protection.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw PrinterListError(
            QStringLiteral("%1 cannot be written: %2")
                .arg(displayName(path_), info.isFile() ? QStringLiteral("the file is write-protected")
                                                       : QStringLiteral("it is not a file")));
    QSaveFile file(path_);
    // A list the user may write in a folder where no new file can be made is
    // written in place instead.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a short write (disk full, file size limit) shows in the
    // count write() returns instead of passing unnoticed in a buffer flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PrinterListError(
            QStringLiteral("%1 cannot be written: %2").arg(displayName(path_), file.errorString()));
    if (file.write(content) != content.size()) {
        const QString reason = file.error() != QFileDevice::NoError
                                   ? file.errorString()
                                   : QStringLiteral("not every byte could be written (is the disk full?)");
        file.cancelWriting();
        throw PrinterListError(QStringLiteral("%1 cannot be written: %2").arg(displayName(path_), reason));
    }
    if (!file.commit())
        throw PrinterListError(
            QStringLiteral("%1 cannot be written: %2").arg(displayName(path_), file.errorString()));
}

} // namespace ppu
