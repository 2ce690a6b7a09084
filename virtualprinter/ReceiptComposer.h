#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <optional>

namespace vprinter {

// Lays printed lines and pictures down on a receipt strip the way a line printer
// does: one line after the other, each in the print mode and alignment in force.
class ReceiptComposer {
public:
    static constexpr int DefaultLineSpacing = 30;

    explicit ReceiptComposer(int widthDots) : widthDots_(widthDots) {}

    // Print mode commands (ESC !, ESC E, ESC -, ESC M, GS !, ESC 2, ESC 3).
    void SetPrintMode(int bits);
    void SetBold(bool on) { bold_ = on; }
    void SetUnderline(bool on) { underline_ = on; }
    void SetFontB(bool on) { fontB_ = on; }
    void SetCharacterSize(int bits);
    void SetLineSpacing(int dots) { lineSpacing_ = dots; }
    // ESC @: every mode back to its power-on value.
    void Reset();

    // Text waiting in the line buffer for its line feed.
    void Append(const QByteArray& bytes) { pending_.append(bytes); }
    bool HasPending() const { return !pending_.isEmpty(); }
    const QByteArray& Pending() const { return pending_; }

    // Prints the line buffer (decoded by the caller) and advances the paper; the
    // advance in dot lines is returned.
    int PrintLine(const QString& text, int alignment, Language language);
    int FeedDots(int dots, Language language);
    int PrintImage(JobImage image, int alignment, Language language);

    bool HasJob() const { return job_.has_value(); }
    const PrintJob* Job() const { return job_ ? &*job_ : nullptr; }
    // Ends the strip (paper cut or end of the connection); empty when nothing was printed.
    std::optional<PrintJob> Finish();

private:
    PrintJob& job(Language language);
    int printOneLine(const QString& text, int alignment, Language language);
    int charWidth() const { return (fontB_ ? 9 : 12) * widthMul_; }
    int charHeight() const { return (fontB_ ? 17 : 24) * heightMul_; }

    int widthDots_;
    std::optional<PrintJob> job_;
    QByteArray pending_;
    bool fontB_ = false;
    bool bold_ = false;
    bool underline_ = false;
    int widthMul_ = 1;
    int heightMul_ = 1;
    int lineSpacing_ = DefaultLineSpacing;
};

// Columns a text takes on the print head: wide (East Asian) characters take two.
int TextColumns(const QString& text);

} // namespace vprinter
