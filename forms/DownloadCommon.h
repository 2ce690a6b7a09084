#pragma once

#include "DialogSupport.h"
#include "FormContext.h"

#include <QString>

class QDialog;
class QWidget;

namespace ppu {

// What the download windows (fonts, images, files, the template manager) share.

// The window icon and the caption font, as every download window sets them when shown.
// Returns false after reporting a font setting that is not a number.
bool PrepareDownloadWindow(QDialog* dialog, FormContext& ctx, bool applyFont);

// "<path> file does not exist."
void ShowFileMissing(const FormContext& ctx, const QString& path);
// A file with nothing in it, refused before anything is sent.
void ShowFileEmpty(const FormContext& ctx, const QString& path);
// A file that exists but cannot be read: its name and what the system said.
void ShowFileUnreadable(const FormContext& ctx, const QString& path, const QString& reason);
// The window was closed while a transfer ran: the printer holds only part of it.
void ShowTransferCutShort(const FormContext& ctx);

// A dialog's outer height (with its frame) in pixels, where the window system draws a
// frame; the client area takes the rest.
void SetOuterHeight(QWidget* window, int outerHeight);
int OuterHeight(const QWidget* window);

} // namespace ppu
