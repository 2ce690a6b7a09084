#pragma once

#include "LibraryBinding.h"

namespace ppu {

// The CPCL library: the Crane parameter form talks through it.
class CpclLibrary : public LibraryBinding {
public:
    explicit CpclLibrary(PrinterLink& link) : LibraryBinding(link, LibraryKind::Cpcl) {}
};

} // namespace ppu
