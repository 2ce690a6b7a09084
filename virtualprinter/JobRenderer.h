#pragma once

#include "PrintJob.h"

#include <QImage>
#include <QString>

namespace vprinter {

// The paper as it leaves the printer: white, printed dots black, one pixel per dot.
// Texts are drawn with a monospaced font scaled to each text's character cell.
// Needs a QGuiApplication (fonts).
QImage RenderJob(const PrintJob& job);
bool WriteJobPng(const PrintJob& job, const QString& path);

} // namespace vprinter
