#include "ZplInterpreter.h"

#include "TextCommand.h"
#include "VirtualPrinter.h"

namespace vprinter {
namespace {

struct ZplFont {
    char name;
    int height;
    int width;
};

// The resident bitmap fonts at 8 dots per mm.
constexpr ZplFont fonts[] = {{'A', 9, 5},   {'B', 11, 7},  {'C', 18, 10}, {'D', 18, 10}, {'E', 28, 15},
                             {'F', 26, 13}, {'G', 60, 40}, {'H', 21, 13}, {'0', 15, 12}};

const ZplFont* findFont(char name)
{
    for (const ZplFont& font : fonts) {
        if (font.name == name)
            return &font;
    }
    return nullptr;
}

QByteArray withoutLineBreaks(QByteArrayView bytes)
{
    QByteArray out;
    for (char c : bytes) {
        if (c != '\r' && c != '\n')
            out.append(c);
    }
    return out;
}

} // namespace

int ZplInterpreter::Step(QByteArrayView in, SessionContext& context)
{
    VirtualPrinter& printer = context.Printer();
    const char first = in[0];
    if (first == '\r' || first == '\n' || first == ' ' || first == '\t')
        return 1;
    if (first != '^' && first != '~') {
        // Text outside any command belongs to no label.
        qsizetype end = 1;
        while (end < in.size() && in[end] != '^' && in[end] != '~' &&
               !(static_cast<unsigned char>(in[end]) < 0x20 && in[end] != '\r' && in[end] != '\n'))
            ++end;
        if (!inLabel_)
            printer.KeepRaw(in.first(end).toByteArray());
        return static_cast<int>(end);
    }
    if (in.size() < 3)
        return NeedMore;
    const QByteArray name = in.sliced(1, 2).toByteArray().toUpper();

    if (!inLabel_) {
        if (first == '^' && name == "XA") {
            inLabel_ = true;
            label_ = {};
            label_.language = Language::Zpl;
            label_.widthDots = printer.Family().printWidthDots;
            labelLength_ = 0;
            homeX_ = homeY_ = fieldX_ = fieldY_ = 0;
            fontHeight_ = fontWidth_ = 0;
            haveData_ = false;
            data_.clear();
            return 3;
        }
        if (first == '~' && name == "WC") {
            printer.PrintConfigPage();
            return 3;
        }
    } else if (first == '^' && name == "XZ") {
        finishField(printer);
        inLabel_ = false;
        if (labelLength_ > 0) {
            label_.heightDots = labelLength_;
        } else { // no ^LL: the label ends below its lowest field
            int bottom = 0;
            for (const JobText& text : label_.texts)
                bottom = std::max(bottom, text.y + text.charHeight);
            for (const JobBox& box : label_.boxes)
                bottom = std::max(bottom, box.rect.bottom() + 1);
            label_.heightDots = std::max(80, bottom + 16);
        }
        printer.PrintLabel(label_);
        label_ = {};
        return 3;
    }

    // Parameters run to the next command prefix; field data only to the next caret.
    const bool fieldData = (first == '^' && name == "FD");
    qsizetype end = 1;
    while (end < in.size() && in[end] != '^' && (fieldData || in[end] != '~'))
        ++end;
    if (end == in.size())
        return NeedMore;
    const QByteArray commandText = in.first(end).toByteArray();
    if (!inLabel_) {
        printer.KeepRaw(commandText);
        return static_cast<int>(end);
    }
    // ^A takes its font name in place of a second command letter.
    if (first == '^' && name[0] == 'A' && name != "A@")
        command("A", withoutLineBreaks(in.sliced(2, end - 2)), printer);
    else if (fieldData)
        command(name, in.sliced(3, end - 3).toByteArray(), printer);
    else
        command(name, withoutLineBreaks(in.sliced(3, end - 3)), printer);
    return static_cast<int>(end);
}

void ZplInterpreter::command(const QByteArray& name, const QByteArray& parameters, VirtualPrinter& printer)
{
    const QList<QByteArray> values = parameters.split(',');
    const auto number = [&](int i, int fallback) {
        bool ok = false;
        const int n = values.value(i).trimmed().toInt(&ok);
        return ok ? n : fallback;
    };
    if (name == "FO" || name == "FT") {
        fieldX_ = homeX_ + number(0, 0);
        fieldY_ = homeY_ + number(1, 0);
        baseline_ = (name == "FT");
    } else if (name == "A") {
        // ^Afo,h,w: font name, orientation, height, width.
        const ZplFont* font =
            findFont(static_cast<char>(std::toupper(parameters.isEmpty() ? '0' : parameters[0])));
        const QList<QByteArray> sizes = parameters.mid(1).split(',');
        const int base = font ? font->height : 15;
        fontHeight_ = sizes.size() > 1 && sizes[1].trimmed().toInt() > 0 ? sizes[1].trimmed().toInt() : base;
        const int width = sizes.size() > 2 ? sizes[2].trimmed().toInt() : 0;
        fontWidth_ = width > 0 ? width : (font ? font->width * fontHeight_ / base : fontHeight_ * 6 / 10);
    } else if (name == "CF") {
        const ZplFont* font =
            findFont(static_cast<char>(std::toupper(parameters.isEmpty() ? '0' : parameters[0])));
        defaultHeight_ = number(1, font ? font->height : 15);
        defaultWidth_ =
            number(2, font ? font->width * defaultHeight_ / font->height : defaultHeight_ * 6 / 10);
    } else if (name == "FD") {
        data_ = parameters;
        haveData_ = true;
    } else if (name == "FS") {
        finishField(printer);
    } else if (name == "GB") {
        JobBox box;
        const int thickness = std::max(1, number(2, 1));
        box.rect =
            QRect(fieldX_, fieldY_, std::max(thickness, number(0, 1)), std::max(thickness, number(1, 1)));
        box.thickness = (box.rect.width() <= thickness || box.rect.height() <= thickness) ? 0 : thickness;
        label_.boxes << box;
    } else if (name == "PW") {
        label_.widthDots = std::max(8, number(0, label_.widthDots));
    } else if (name == "LL") {
        labelLength_ = std::max(0, number(0, 0));
    } else if (name == "PQ") {
        label_.copies = std::max(1, number(0, 1));
    } else if (name == "LH") {
        homeX_ = number(0, 0);
        homeY_ = number(1, 0);
    } else if (name == "CI") {
        utf8_ = number(0, 0) == 28;
    }
    // Everything else (barcodes, print rate, media settings, comments) leaves no text to show.
}

void ZplInterpreter::finishField(VirtualPrinter& printer)
{
    if (haveData_ && !data_.isEmpty()) {
        JobText run;
        run.charHeight = fontHeight_ > 0 ? fontHeight_ : defaultHeight_;
        run.charWidth = fontWidth_ > 0 ? fontWidth_ : defaultWidth_;
        run.x = fieldX_;
        run.y = baseline_ ? std::max(0, fieldY_ - run.charHeight) : fieldY_;
        run.text = utf8_ ? QString::fromUtf8(data_) : printer.Decode(data_);
        label_.texts << run;
    }
    haveData_ = false;
    data_.clear();
    fontHeight_ = fontWidth_ = 0;
}

void ZplInterpreter::End(SessionContext&)
{
    inLabel_ = false;
    label_ = {};
}

} // namespace vprinter
