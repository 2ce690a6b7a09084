#pragma once

#include <QString>

namespace ppu {

// The user may write the file, or create files in the folder, at path. Each platform
// answers in its own file (FileAccess_posix.cpp, FileAccess_windows.cpp).
bool MayWrite(const QString& path);

} // namespace ppu
