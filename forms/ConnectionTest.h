#pragma once

#include <QString>

namespace ppu {

struct FormContext;

// The connection test of the main window and the printer editor: opens the port
// through the dispatched library, keeps the open result as the printer's last
// result, says whether it worked, and closes the port once the box is closed.
void TestConnection(FormContext& ctx, const QString& port);

} // namespace ppu
