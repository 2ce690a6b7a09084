#pragma once

#include "Environment.h"
#include "ModelCatalogue.h"
#include "PrinterLink.h"
#include "Services.h"
#include "TextStore.h"

namespace ppu {

// A message with the reason for it on its second line, and what the description says
// beyond that reason (empty when nothing): the text and the details of an error box.
struct ReasonedMessage {
    QString text;
    QString details;
};
ReasonedMessage WithReason(const QString& text, const QString& description);

// Everything a window needs from the layers below, handed in by whoever creates it:
// the program wires the real services, tests wire recording stand-ins.
struct FormContext {
    Environment& env;
    TextStore& texts;
    ModelCatalogue& catalogue;
    MessageBoxService& messages;
    PauseService& pause;
    ProcessLauncher& launcher;
    FileChooserService& files;
    PrinterLink& printer;

    // A shared message text (keys beginning with "_").
    QString Global(const char* key) const { return texts.Global(QString::fromLatin1(key)); }

    // Error box titled "_MSG_Title_Error". Details, what the library or the system said
    // about the failure, explain it further: their first line (the reason, "connection
    // refused") shows on the message's second line, where the user reads it; only what
    // they say beyond it stays behind the box's details.
    void ShowError(const QString& text, const QString& details = {}) const;
    // Information box titled "_MSG_Title_Message".
    void ShowInformation(const QString& text) const;
    // The error box of a printer exchange that failed: the message of its step (with the
    // library code where the library gave one), the library's own description as details.
    void ShowOutcome(const ExchangeOutcome& outcome, CodeInMessage code = CodeInMessage::Shown) const;
};

} // namespace ppu
