#pragma once

#include "LibraryBinding.h"

#include <QStringList>

namespace ppu {

// The ESC library: the command console, the font and image downloads and the ESC
// parameter forms talk through it; ZPL printers are driven through it as well.
class EscLibrary : public LibraryBinding {
public:
    explicit EscLibrary(PrinterLink& link) : LibraryBinding(link, LibraryKind::Esc) {}

    enum Alignment { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    // The text in the ANSI code page, then a line feed.
    int PrintTextSA(const QString& text) { return Link().PrintTextSA(text); }
    int SetAlign(int alignment) { return Link().SetAlign(alignment); }
    // Stores the pictures in the printer, numbered from 1 in list order.
    int DefineNVImage(const QStringList& imagePaths) { return Link().DefineNVImage(imagePaths); }
    int PrintNVImage(int imageNumber) { return Link().PrintNVImage(imageNumber); }
};

} // namespace ppu
