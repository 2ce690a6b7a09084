#pragma once

#include "Services.h"

#include <QStringList>

namespace ppu::test {

// Hands out the files a test queued instead of showing a dialog, and remembers what
// was asked. An empty queue answers as a cancelled dialog.
class RecordingFileChooser final : public FileChooserService {
public:
    QList<QStringList> queued; // one entry per dialog, in order
    QStringList titles;
    QStringList filters; // the filter each dialog was given

    void Queue(const QStringList& files) { queued.append(files); }

    QString OpenFile(const QString& title, const QString& filter) override
    {
        const QStringList files = next(title, filter);
        return files.isEmpty() ? QString() : files.front();
    }
    QStringList OpenFiles(const QString& title, const QString& filter) override
    {
        return next(title, filter);
    }
    QString SaveFile(const QString& title, const QString& filter) override { return OpenFile(title, filter); }
    QString ChooseFolder(const QString& title) override { return OpenFile(title, QString()); }

private:
    QStringList next(const QString& title, const QString& filter)
    {
        titles.append(title);
        filters.append(filter);
        return queued.isEmpty() ? QStringList() : queued.takeFirst();
    }
};

} // namespace ppu::test
