#include "ReceiptComposer.h"

#include <algorithm>

namespace vprinter {

int TextColumns(const QString& text)
{
    int columns = 0;
    for (QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        columns += wide ? 2 : 1;
    }
    return columns;
}

void ReceiptComposer::SetPrintMode(int bits)
{
    fontB_ = bits & 0x01;
    bold_ = bits & 0x08;
    heightMul_ = (bits & 0x10) ? 2 : 1;
    widthMul_ = (bits & 0x20) ? 2 : 1;
    underline_ = bits & 0x80;
}

void ReceiptComposer::SetCharacterSize(int bits)
{
    widthMul_ = ((bits >> 4) & 0x07) + 1;
    heightMul_ = (bits & 0x07) + 1;
}

void ReceiptComposer::Reset()
{
    pending_.clear();
    fontB_ = bold_ = underline_ = false;
    widthMul_ = heightMul_ = 1;
    lineSpacing_ = DefaultLineSpacing;
}

PrintJob& ReceiptComposer::job(Language language)
{
    if (!job_) {
        job_.emplace();
        job_->kind = PrintJob::Kind::Receipt;
        job_->language = language;
        job_->widthDots = widthDots_;
        job_->open = true;
    }
    return *job_;
}

int ReceiptComposer::PrintLine(const QString& text, int alignment, Language language)
{
    pending_.clear();
    // A line longer than the print head continues on the next line, as on paper.
    const int columns = std::max(1, widthDots_ / charWidth());
    QStringList pieces;
    QString piece;
    for (QChar c : text) {
        if (!c.isLowSurrogate() && TextColumns(piece + c) > columns) {
            pieces << piece;
            piece.clear();
        }
        piece.append(c);
    }
    pieces << piece;
    int advanced = 0;
    for (const QString& line : pieces)
        advanced += printOneLine(line, alignment, language);
    return advanced;
}

int ReceiptComposer::printOneLine(const QString& text, int alignment, Language language)
{
    PrintJob& strip = job(language);
    const int advance = std::max(lineSpacing_, charHeight());
    if (!text.isEmpty()) {
        JobText run;
        run.charWidth = charWidth();
        run.charHeight = charHeight();
        run.bold = bold_;
        run.underline = underline_;
        run.text = text;
        const int width = TextColumns(text) * run.charWidth;
        if (alignment == 1)
            run.x = std::max(0, (widthDots_ - width) / 2);
        else if (alignment == 2)
            run.x = std::max(0, widthDots_ - width);
        run.y = strip.heightDots + (advance - run.charHeight);
        strip.texts.append(run);
    }
    strip.heightDots += advance;
    return advance;
}

int ReceiptComposer::FeedDots(int dots, Language language)
{
    job(language).heightDots += dots;
    return dots;
}

int ReceiptComposer::PrintImage(JobImage image, int alignment, Language language)
{
    PrintJob& strip = job(language);
    if (alignment == 1)
        image.x = std::max(0, (widthDots_ - image.Width()) / 2);
    else if (alignment == 2)
        image.x = std::max(0, widthDots_ - image.Width());
    image.y = strip.heightDots;
    strip.heightDots += image.Height();
    strip.images.append(image);
    return image.Height();
}

std::optional<PrintJob> ReceiptComposer::Finish()
{
    std::optional<PrintJob> finished;
    finished.swap(job_);
    if (finished)
        finished->open = false;
    return finished;
}

} // namespace vprinter
