#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <atomic>

namespace vprinter {

// The paper as it leaves the printer: a one-bit picture, printed dots black, one
// pixel per dot. Texts are drawn with a monospaced font scaled to each text's
// character cell (a label's font 0 with a proportional one); elements are drawn
// in printing order, a few hundred rows at a time. Needs a QGuiApplication
// (fonts); safe to call from any thread.
// cancel: when it turns true the drawing stops between two bands and gives a null
// picture (an empty PNG).
QImage RenderJob(const PrintJob& job, const std::atomic<bool>* cancel = nullptr);
QByteArray JobPng(const PrintJob& job, const std::atomic<bool>* cancel = nullptr);
bool WriteJobPng(const PrintJob& job, const QString& path);

// A label printer's scalable font 0 is proportional: its glyphs are scaled to the
// cell's height and stretched by charWidth / charHeight (equal: the font's own
// shape). The advance of one character in dots, and of a whole text (characters
// add up: the font is drawn without kerning, so a wrapped line measures the same
// as its characters). Safe to call from any thread.
double ProportionalAdvance(QChar c, int charWidth, int charHeight);
int ProportionalLength(QStringView text, int charWidth, int charHeight);

} // namespace vprinter
