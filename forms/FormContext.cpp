#include "FormContext.h"

namespace ppu {

void FormContext::ShowError(const QString& text, const QString& details) const
{
    messages.Error(Global("_MSG_Title_Error"), text, details);
}

void FormContext::ShowInformation(const QString& text) const
{
    messages.Information(Global("_MSG_Title_Message"), text);
}

void FormContext::ShowLibraryError(const char* key, int code, LibraryKind library) const
{
    ShowError(LibraryErrorText(texts, QString::fromLatin1(key), code), printer.LastErrorDescription(library));
}

} // namespace ppu
