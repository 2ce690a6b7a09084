#pragma once

#include "LibraryBinding.h"

namespace ppu {

// The TSPL library: the file download, the template manager, the label test text
// and the Egret parameter form talk through it.
class TsplLibrary : public LibraryBinding {
public:
    explicit TsplLibrary(PrinterLink& link) : LibraryBinding(link, LibraryKind::Tspl) {}

    // Answers to the printer's file commands end with a carriage return.
    static constexpr int AnswerBufferSize = 1024;
    static constexpr char AnswerTerminator = 13;

    // Reads one answer line: up to the carriage return, 1024 bytes or the time-out.
    int ReadDataEOF(QByteArray& buffer);
};

} // namespace ppu
