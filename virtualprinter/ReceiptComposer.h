#pragma once

#include "PrintJob.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <functional>
#include <optional>

namespace vprinter {

class VirtualPrinter;

// The ESC/POS settings of barcodes, 2D codes and buffered graphics, kept per
// connection like every print mode (ESC @ resets them).
struct SymbolSettings {
    int barcodeHeight = 162; // GS h
    int barcodeWidth = 3;    // GS w: dots per narrow module
    int hriPosition = 0;     // GS H: 0 none, 1 above, 2 below, 3 both
    bool hriFontB = false;   // GS f
    int qrModule = 3;        // GS ( k: dots per module
    int qrLevel = 1;         // 1 L, 2 M, 3 Q, 4 H
    QByteArray qrData;
    int pdfColumns = 0;   // 0: automatic
    int pdfModule = 3;    // dots per module across
    int pdfRowHeight = 3; // rows are this many module widths high
    int pdfLevel = -1;    // -1: automatic
    QByteArray pdfData;
    int maxiMode = 2; // MaxiCode mode 2-6
    QByteArray maxiData;
    int twoDType = 0; // GS Z: the code ESC Z prints, 0 PDF417, 1 Data Matrix, 2 QR
    QImage graphics;  // GS ( L function 112, printed by function 50
    int graphicsScaleX = 1;
    int graphicsScaleY = 1;
};

// The receipt a connection prints on, laid down the way a line printer does: text
// and bit images gather in the line buffer and print when the line is ended or
// full; each line in the print mode and alignment in force. Paper past the paper
// length goes on in a new picture, so a receipt never grows without bound.
class ReceiptComposer {
public:
    static constexpr int DefaultLineSpacing = 30;

    explicit ReceiptComposer(VirtualPrinter& printer);
    ~ReceiptComposer();
    ReceiptComposer(const ReceiptComposer&) = delete;
    ReceiptComposer& operator=(const ReceiptComposer&) = delete;

    // Print modes (ESC !, ESC E, ESC -, ESC 4, ESC M, GS !, GS B, ESC {, ESC V, ESC SP, ESC 2, ESC 3).
    void SetPrintMode(int bits);
    void SetBold(bool on);
    void SetUnderline(bool on);
    void SetItalic(bool on);
    void SetFontB(bool on);
    void SetCharacterSize(int bits);
    void SetReverse(bool on);
    void SetUpsideDown(bool on);
    void SetRotated(bool on);
    void SetCharacterSpacing(int dots);
    void SetLineSpacing(int dots) { lineSpacing_ = std::clamp(dots, 0, 255); }
    // ESC a: 0 left, 1 centre, 2 right; taken for the line it begins.
    void SetAlignment(int alignment);
    int Alignment() const { return alignment_; }
    // GS L and GS W: where the print area starts and how wide it is, in dots.
    void SetLeftMargin(int dots);
    void SetPrintAreaWidth(int dots);
    // ESC D: tab stops in columns of the current character width; empty clears them.
    void SetTabStops(const QList<int>& columns);
    void ResetTabStops();
    // ESC @: every mode back to its power-on value; the line buffer is emptied.
    void Reset();

    // Text into the line buffer; a full line prints and the text goes on in the next.
    void AppendText(QByteArrayView bytes);
    // Decodes the text written so far (before the code page changes).
    void EndRun() { closeRun(); }
    void Tab();
    // ESC $ and ESC \: the next character's position, in dots from the print area's start.
    void SetAbsolutePosition(int dots);
    void MoveRelative(int dots);
    // ESC *: a bit image placed in the line buffer.
    void PlaceInLine(JobImage image);
    // LF: prints the line buffer, or feeds one line when it is empty.
    void LineFeed();
    // Prints what waits in the line buffer, if anything (before commands that move the paper).
    void FlushLine();
    // Feeds the paper by dots.
    void Feed(qint64 dots);
    // A block of its own (raster image, barcode): an image with texts around it, at the
    // alignment in force. Text positions are relative to the block's top left corner.
    void PrintBlock(JobImage image, QList<JobText> texts = {}, int height = -1);
    // The paper is cut (or the connection ends): the receipt is finished.
    void Cut();

    SymbolSettings symbols;

    bool HasPending() const { return !lineTexts_.isEmpty() || !lineImages_.isEmpty() || !run_.isEmpty(); }
    bool HasJob() const { return job_.has_value(); }
    const PrintJob* Job() const { return job_ ? &*job_ : nullptr; }

private:
    PrintJob& job();
    // Room for a block of this height on the current piece; starts the next piece at
    // the paper length. The block's top.
    int reserve(int height);
    void finishPiece(bool continued);
    void closeRun();
    void printLine(bool feedWhenEmpty);
    int charWidth() const { return std::min((fontB_ ? 9 : 12) * widthMul_, Dots::MaxCell); }
    int charHeight() const { return std::min((fontB_ ? 17 : 24) * heightMul_, Dots::MaxCell); }
    int advance() const { return (rotated_ ? charHeight() : charWidth()) + spacing_; }
    int areaWidth() const;

    VirtualPrinter& printer_;
    int paperWidth_;
    std::optional<PrintJob> job_;
    bool nextContinued_ = false;

    // Line buffer: closed runs and images with x from the print area's start, and the
    // run being written.
    QList<JobText> lineTexts_;
    QList<JobImage> lineImages_;
    QByteArray run_;
    int runX_ = 0;
    int x_ = 0;
    int lineAlignment_ = 0;

    bool fontB_ = false;
    bool bold_ = false;
    bool underline_ = false;
    bool italic_ = false;
    bool reverse_ = false;
    bool upsideDown_ = false;
    bool rotated_ = false;
    int widthMul_ = 1;
    int heightMul_ = 1;
    int spacing_ = 0;
    int lineSpacing_ = DefaultLineSpacing;
    int alignment_ = 0;
    int leftMargin_ = 0;
    int areaWidth_ = 0; // 0: to the right edge of the paper
    QList<int> tabStops_;
};

// Columns a text takes on the print head: wide (East Asian) characters take two.
int TextColumns(const QString& text);
// A text block's lines: paragraphs split at the break mark, words wrapped at the
// number of columns, a word longer than a line cut to it.
QStringList WrapWords(const QString& text, int columns, const QString& lineBreak);
// The same with the characters' own widths (a proportional font): lines at most
// width wide, a space as wide as charWidth gives it.
QStringList WrapWords(const QString& text, qint64 width, const QString& lineBreak,
                      const std::function<qint64(QChar)>& charWidth);

} // namespace vprinter
