#pragma once

#include "ByteValues.h"
#include "Environment.h"
#include "FakePrinterLibrary.h"
#include "FormContext.h"
#include "QtPrinters.h"
#include "RecordingFileChooser.h"
#include "RecordingMessageBoxService.h"
#include "RecordingProcessLauncher.h"
#include "TempProgramDir.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace ppu::test {

// Records the waits and returns at once; a test may act while the window "waits"
// (the printer writing the font to flash, say), as a user could in the program.
class ActingPause final : public PauseService {
public:
    bool Sleep(int milliseconds) override
    {
        waits.append(milliseconds);
        if (during)
            during(milliseconds);
        return !Interrupted();
    }
    QList<int> waits;
    std::function<void(int milliseconds)> during;
};

// The download windows' world: the delivered language file and catalogue in English,
// recording services, and the given printer libraries and pause.
template <typename Libraries, typename Pause = ActingPause>
class DownloadFixture : public ::testing::Test, public WindowContext<Libraries, Pause> {
protected:
    DownloadFixture()
    {
        CopyDeliveredData(ProgramDir());
        StartShell(this->env, this->texts, this->catalogue, {QStringLiteral("-EN")}, ProgramDir());
    }

    QString ProgramDir() const { return dir.path() + QLatin1Char('/'); }
    QString Text(const char* key) const { return texts.TextOf(QLatin1String(key)); }
    QString Global(const char* key) const { return texts.Global(QLatin1String(key)); }

    QString WriteFile(const QString& name, const QByteArray& content) const
    {
        const QString path = ProgramDir() + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(content);
        return path;
    }
    // A picture of a black rectangle on white, in the format its suffix names (PNG
    // content for a name ending in something Qt does not write).
    QString WritePicture(const QString& name, int width, int height, QRect black = {}) const
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::white);
        for (int y = black.top(); y <= black.bottom(); ++y)
            for (int x = black.left(); x <= black.right(); ++x)
                image.setPixel(x, y, qRgb(0, 0, 0));
        const QString path = ProgramDir() + name;
        const QByteArray format = name.endsWith(QLatin1String(".bmp")) ? "BMP" : "PNG";
        image.save(path, format.constData());
        return path;
    }

    template <typename T = QWidget> static T* Child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }
    static QAbstractButton* Button(QWidget* window, const char* name)
    {
        return Child<QAbstractButton>(window, name);
    }
    static QString LabelText(QWidget* window, const char* name)
    {
        return Child<QLabel>(window, name)->text();
    }

    const RecordingMessageBoxService::Box* LastBox() const
    {
        return messages.boxes.isEmpty() ? nullptr : &messages.boxes.last();
    }
    // The one box shown since the last Clear, as "Error: text" or "Information: text".
    QString OnlyBox() const
    {
        if (messages.boxes.size() != 1)
            return QStringLiteral("%1 boxes").arg(messages.boxes.size());
        const auto& box = messages.boxes.first();
        const char* kind = box.kind == RecordingMessageBoxService::Kind::Error         ? "Error: "
                           : box.kind == RecordingMessageBoxService::Kind::Information ? "Information: "
                                                                                       : "Confirm: ";
        return QLatin1String(kind) + box.text;
    }
    QString Error(const QString& text) const { return QStringLiteral("Error: ") + text; }
    QString Information(const QString& text) const { return QStringLiteral("Information: ") + text; }

    using WindowContext<Libraries, Pause>::texts;
    using WindowContext<Libraries, Pause>::messages;

    QTemporaryDir dir;
};

} // namespace ppu::test
