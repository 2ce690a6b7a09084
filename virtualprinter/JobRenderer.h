#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vprinter {

// The paper as it leaves the printer: a one-bit picture, printed dots black, one
// pixel per dot. Texts are drawn with a monospaced font scaled to each text's
// character cell; elements are drawn in printing order, a few hundred rows at a
// time. Needs a QGuiApplication (fonts); safe to call from any thread.
QImage RenderJob(const PrintJob& job);
QByteArray JobPng(const PrintJob& job);
bool WriteJobPng(const PrintJob& job, const QString& path);

} // namespace vprinter
