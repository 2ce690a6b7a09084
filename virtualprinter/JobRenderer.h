#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>

namespace vprinter {

// The paper as it leaves the printer: a one-bit picture, printed dots black, one
// pixel per dot. Texts are drawn with a monospaced font scaled to each text's
// character cell; elements are drawn in printing order, a few hundred rows at a
// time. Needs a QGuiApplication (fonts); safe to call from any thread.
// cancel: when it turns true the drawing stops between two bands and gives a null
// picture (an empty PNG).
QImage RenderJob(const PrintJob& job, const std::atomic<bool>* cancel = nullptr);
QByteArray JobPng(const PrintJob& job, const std::atomic<bool>* cancel = nullptr);
bool WriteJobPng(const PrintJob& job, const QString& path);

} // namespace vprinter
