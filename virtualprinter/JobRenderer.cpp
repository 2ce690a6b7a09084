#include "JobRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace vprinter {
namespace {

// A font whose character cell matches the printer's: cellHeight from the top of the
// tallest glyph to the bottom of the lowest, cellWidth per column.
QFont cellFont(int cellWidth, int cellHeight, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::NoAntialias);
    font.setBold(bold);
    font.setPixelSize(std::max(1, cellHeight));
    const QFontMetricsF natural(font);
    const int pixelSize = std::max(1, static_cast<int>(cellHeight * cellHeight / natural.height()));
    font.setPixelSize(pixelSize);
    const QFontMetricsF sized(font);
    const double advance = sized.horizontalAdvance(QLatin1Char('M'));
    if (advance > 0)
        font.setStretch(std::clamp(static_cast<int>(100.0 * cellWidth / advance), 1, 4000));
    return font;
}

void drawText(QPainter& painter, const JobText& text)
{
    const QFont font = cellFont(text.charWidth, text.charHeight, text.bold);
    painter.save();
    painter.setFont(font);
    QFont underlined = font;
    underlined.setUnderline(text.underline);
    painter.setFont(underlined);
    painter.translate(text.x, text.y);
    painter.rotate(text.rotation);
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), text.text);
    painter.restore();
}

} // namespace

QImage RenderJob(const PrintJob& job)
{
    QImage paper(std::max(1, job.widthDots), std::max(1, job.heightDots), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(Qt::black);
    for (const JobBox& box : job.boxes) {
        if (box.thickness <= 0) {
            painter.fillRect(box.rect, Qt::black);
        } else {
            const QRect r = box.rect.normalized();
            const int t = box.thickness;
            painter.fillRect(QRect(r.left(), r.top(), r.width(), t), Qt::black);
            painter.fillRect(QRect(r.left(), r.bottom() - t + 1, r.width(), t), Qt::black);
            painter.fillRect(QRect(r.left(), r.top(), t, r.height()), Qt::black);
            painter.fillRect(QRect(r.right() - t + 1, r.top(), t, r.height()), Qt::black);
        }
    }
    for (const JobImage& image : job.images)
        painter.drawImage(QRect(image.x, image.y, image.Width(), image.Height()), image.bitmap);
    for (const JobText& text : job.texts)
        drawText(painter, text);
    painter.end();
    return paper;
}

bool WriteJobPng(const PrintJob& job, const QString& path)
{
    return RenderJob(job).save(path, "PNG");
}

} // namespace vprinter
