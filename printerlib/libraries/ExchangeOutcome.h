#pragma once

#include "PrinterResult.h"

#include <QString>

namespace ppu {

class TextStore;

// The step of a printer exchange that failed. None: the exchange did what it should.
enum class ExchangeStep {
    None,
    CreatePrinter, // the library could not make the printer
    OpenPort,      // the port could not be opened (or the library holds no printer)
    Write,         // the printer did not take the data
    Read,          // the library's read failed
    NoAnswer,      // the read succeeded but nothing came back
    BadAnswer,     // an answer came back but is not the one the exchange waits for
    BadChecksum,   // the answer's checksum or acknowledgement does not fit what was sent
};

// How one printer exchange ended: the step that failed, the library's code for it (0
// where the data, not the library, was wrong) and the library's own description of the
// failure (which port, what the system or the peer said), empty when it has none.
struct ExchangeOutcome {
    ExchangeStep step = ExchangeStep::None;
    int code = PrinterResult::Ok;
    QString description;

    bool Ok() const { return step == ExchangeStep::None; }
    static ExchangeOutcome Failure(ExchangeStep step, int code = PrinterResult::Ok,
                                   const QString& description = {})
    {
        return {step, code, description};
    }
};

// The language key of the message for a failed step; empty for None.
QString OutcomeKey(ExchangeStep step);

// Whether a message names the library code. The test text dialogs and the downloads of
// the windows leave it out (their details say what the library said).
enum class CodeInMessage { Shown, Left };

// The message of an outcome in the current language: the key's text, and ":" with the
// library code for a step the library answered with a code of its own.
QString OutcomeText(const TextStore& texts, const ExchangeOutcome& outcome,
                    CodeInMessage code = CodeInMessage::Shown);

} // namespace ppu
