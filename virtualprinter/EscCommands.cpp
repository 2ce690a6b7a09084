#include "EscCommands.h"

#include "VirtualPrinter.h"

namespace vprinter::EscCommands {
namespace {

constexpr char DLE = 0x10;
constexpr char DC2 = 0x12;
constexpr char ESC = 0x1B;
constexpr char FS = 0x1C;
constexpr char GS = 0x1D;

unsigned char at(QByteArrayView in, qsizetype i)
{
    return static_cast<unsigned char>(in[i]);
}

int le16(QByteArrayView in, qsizetype i)
{
    return at(in, i) | (at(in, i + 1) << 8);
}

QImage blankMono(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    image.fill(0);
    return image;
}

int keepRaw(QByteArrayView in, int count, SessionContext& context)
{
    context.Printer().KeepRaw(in.first(count).toByteArray());
    return count;
}

// Prints what waits in the line buffer before a command that moves the paper.
void flushLine(VirtualPrinter& printer)
{
    if (printer.Receipt().HasPending())
        printer.PrintPendingLine();
}

// The family's printers store pictures of 1 to 1023 units of 8 dots each way; a
// logo reduced to the print width may well be taller than it is wide.
constexpr int MaxImageUnits = 1023;

int defineImages(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 3)
        return NeedMore;
    const int count = at(in, 2);
    QList<QImage> images;
    qsizetype pos = 3;
    for (int i = 0; i < count; ++i) {
        if (in.size() < pos + 4)
            return NeedMore;
        const int widthBytes = le16(in, pos);
        const int heightBytes = le16(in, pos + 2);
        if (widthBytes < 1 || widthBytes > MaxImageUnits || heightBytes < 1 || heightBytes > MaxImageUnits)
            return keepRaw(in, 3, context); // not an image definition after all
        const qsizetype size = static_cast<qsizetype>(widthBytes) * heightBytes * 8;
        if (in.size() < pos + 4 + size)
            return NeedMore;
        images << ImageFromColumns(in.sliced(pos + 4, size), widthBytes, heightBytes);
        pos += 4 + size;
    }
    context.Printer().DefineImages(images);
    return static_cast<int>(pos);
}

int rasterImage(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 8)
        return NeedMore;
    const int widthBytes = le16(in, 4);
    const int height = le16(in, 6);
    const qsizetype size = static_cast<qsizetype>(widthBytes) * height;
    if (widthBytes < 1 || height < 1)
        return keepRaw(in, 8, context);
    if (in.size() < 8 + size)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    flushLine(printer);
    const int mode = at(in, 3) & 0x03;
    JobImage image;
    image.bitmap = ImageFromRows(in.sliced(8, size), widthBytes, height);
    image.scaleX = (mode & 1) ? 2 : 1;
    image.scaleY = (mode & 2) ? 2 : 1;
    printer.PrintImage(image);
    return static_cast<int>(8 + size);
}

int dc2(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    switch (at(in, 1)) {
    case 0x62: // read the parameter block
        context.Answer(printer.BlockAnswer());
        return 2;
    case 0x63: // the parameter block follows
        context.ExpectBlock();
        return 2;
    case 0x46: // font download
        context.Answer("OK");
        context.StartFontTransfer();
        return 2;
    case 0x54: // self-test page
        printer.PrintConfigPage();
        return 2;
    default:
        return keepRaw(in, 1, context);
    }
}

int esc(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    ReceiptComposer& receipt = printer.Receipt();
    const unsigned char command = at(in, 1);
    // Commands with one parameter byte.
    if (QByteArrayView("t!aEGM-d3JRV{ =").contains(static_cast<char>(command))) {
        if (in.size() < 3)
            return NeedMore;
        const int n = at(in, 2);
        switch (command) {
        case 't':
            printer.SelectCodePage(n);
            break;
        case '!':
            receipt.SetPrintMode(n);
            break;
        case 'a':
            printer.SetAlignment(n >= '0' ? n - '0' : n);
            break;
        case 'E':
        case 'G':
            receipt.SetBold(n & 1);
            break;
        case 'M':
            receipt.SetFontB(n & 1);
            break;
        case '-':
            receipt.SetUnderline(n & 3);
            break;
        case 'd':
            flushLine(printer);
            printer.FeedDots(n * ReceiptComposer::DefaultLineSpacing);
            break;
        case 'J':
            flushLine(printer);
            printer.FeedDots(n);
            break;
        case '3':
            receipt.SetLineSpacing(n);
            break;
        default: // international set, rotation, upside down, spacing, peripheral: no visible effect here
            break;
        }
        return 3;
    }
    switch (command) {
    case '@':
        printer.Initialize();
        return 2;
    case '2':
        receipt.SetLineSpacing(ReceiptComposer::DefaultLineSpacing);
        return 2;
    case 'c': // ESC c 3 n / ESC c 4 n / ESC c 5 n: paper sensors and panel keys
        return in.size() < 4 ? NeedMore : 4;
    case 'p': // drawer kick
        return in.size() < 5 ? NeedMore : 5;
    default:
        return keepRaw(in, 2, context);
    }
}

int fs(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    switch (at(in, 1)) {
    case 'p': {
        if (in.size() < 4)
            return NeedMore;
        flushLine(context.Printer());
        context.Printer().PrintStoredImage(at(in, 2), at(in, 3));
        return 4;
    }
    case 'q':
        return defineImages(in, context);
    case '&': // double-byte character mode on and off
    case '.':
        return 2;
    case '!':
    case 'C':
    case 'W':
        return in.size() < 3 ? NeedMore : 3;
    default:
        return keepRaw(in, 2, context);
    }
}

int gs(QByteArrayView in, SessionContext& context)
{
    if (in.size() < 2)
        return NeedMore;
    VirtualPrinter& printer = context.Printer();
    switch (at(in, 1)) {
    case '(': {
        if (in.size() < 5)
            return NeedMore;
        const int length = 5 + le16(in, 3);
        if (in.size() < length)
            return NeedMore;
        if (in.first(length) == QByteArrayView("\x1D\x28\x41\x02\x00\x00\x02", 7))
            printer.PrintConfigPage();
        else
            printer.KeepRaw(in.first(length).toByteArray());
        return length;
    }
    case 'g': {
        if (in.size() < 6)
            return NeedMore;
        if (in.first(6) == QByteArrayView("\x1D\x67\x32\x00\x14\x00", 6))
            context.Answer(printer.PrintedLengthAnswer());
        else
            printer.KeepRaw(in.first(6).toByteArray());
        return 6;
    }
    case 'u': {
        if (in.size() < 4)
            return NeedMore;
        if (at(in, 2) == 0x55 && at(in, 3) == 0xAA) {
            printer.EnterFirmwareUpdate();
            return 4;
        }
        return keepRaw(in, 2, context);
    }
    case '!':
        if (in.size() < 3)
            return NeedMore;
        printer.Receipt().SetCharacterSize(at(in, 2));
        return 3;
    case 'V': {
        if (in.size() < 3)
            return NeedMore;
        const int mode = at(in, 2);
        const int length = (mode == 65 || mode == 66) ? 4 : 3;
        if (in.size() < length)
            return NeedMore;
        printer.FinishReceipt();
        return length;
    }
    case 'v':
        if (in.size() < 3)
            return NeedMore;
        if (at(in, 2) == '0')
            return rasterImage(in, context);
        return keepRaw(in, 2, context);
    case 'B':
    case 'b':
    case 'H':
    case 'f':
    case 'h':
    case 'w':
    case 'a':
        return in.size() < 3 ? NeedMore : 3;
    default:
        return keepRaw(in, 2, context);
    }
}

} // namespace

bool StartsBinaryCommand(unsigned char byte)
{
    return byte == DLE || byte == DC2 || byte == ESC || byte == FS || byte == GS;
}

int StepCommand(QByteArrayView in, SessionContext& context)
{
    VirtualPrinter& printer = context.Printer();
    switch (in[0]) {
    case '\n':
        printer.PrintPendingLine();
        return 1;
    case '\r':
        return 1;
    case '\t':
        printer.Receipt().Append("    ");
        return 1;
    case DLE:
        if (in.size() < 3)
            return in.size() < 2 || in[1] == 0x04 ? NeedMore : keepRaw(in, 1, context);
        if (in[1] == 0x04) { // real-time status: online, no error, paper present
            context.Answer(QByteArray(1, 0x12));
            return 3;
        }
        return keepRaw(in, 1, context);
    case DC2:
        return dc2(in, context);
    case ESC:
        return esc(in, context);
    case FS:
        return fs(in, context);
    case GS:
        return gs(in, context);
    default:
        return keepRaw(in, 1, context);
    }
}

int StepText(QByteArrayView in, SessionContext& context)
{
    qsizetype end = 0;
    while (end < in.size() && static_cast<unsigned char>(in[end]) >= 0x20)
        ++end;
    context.Printer().Receipt().Append(in.first(end).toByteArray());
    return static_cast<int>(end);
}

QImage ImageFromColumns(QByteArrayView data, int widthBytes, int heightBytes)
{
    const int width = widthBytes * 8;
    const int height = heightBytes * 8;
    QImage image = blankMono(width, height);
    for (int x = 0; x < width; ++x) {
        for (int row = 0; row < heightBytes; ++row) {
            const unsigned char byte = at(data, static_cast<qsizetype>(x) * heightBytes + row);
            for (int bit = 0; bit < 8; ++bit) {
                if (byte & (0x80 >> bit))
                    image.setPixel(x, row * 8 + bit, 1);
            }
        }
    }
    return image;
}

QImage ImageFromRows(QByteArrayView data, int widthBytes, int height)
{
    QImage image = blankMono(widthBytes * 8, height);
    for (int y = 0; y < height; ++y) {
        for (int xb = 0; xb < widthBytes; ++xb) {
            const unsigned char byte = at(data, static_cast<qsizetype>(y) * widthBytes + xb);
            for (int bit = 0; bit < 8; ++bit) {
                if (byte & (0x80 >> bit))
                    image.setPixel(xb * 8 + bit, y, 1);
            }
        }
    }
    return image;
}

} // namespace vprinter::EscCommands
