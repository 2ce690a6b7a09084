/*
 * Turns the failed step of a printer exchange into a message: OutcomeKey picks the language key,
 * and OutcomeText looks it up and may add the library's code.
 */
#include "ExchangeOutcome.h"

#include "TextStore.h"

namespace ppu {

QString OutcomeKey(ExchangeStep step)
{
    switch (step) {
    case ExchangeStep::None:
        break;
    case ExchangeStep::CreatePrinter:
        return QStringLiteral("_Err_CreatePrinter");
    case ExchangeStep::OpenPort:
        return QStringLiteral("_Err_OpenPort");
    case ExchangeStep::Write:
        return QStringLiteral("_Err_WriteData");
    // These three share one message, so the text alone does not tell them apart.
    case ExchangeStep::Read:
    case ExchangeStep::NoAnswer:
    case ExchangeStep::BadAnswer:
        return QStringLiteral("_Err_ReadData");
    case ExchangeStep::BadChecksum:
        return QStringLiteral("_Err_CheckSum");
    }
    // Reached for None; the empty key makes OutcomeText return an empty text without a lookup.
    return {};
}

QString OutcomeText(const TextStore& texts, const ExchangeOutcome& outcome, CodeInMessage code)
{
    const QString key = OutcomeKey(outcome.step);
    if (key.isEmpty())
        return {};
    // The library's code tells a technician which failure it was; a wrong or missing
    // answer has none.
    const bool libraryStep = outcome.step != ExchangeStep::NoAnswer &&
                             outcome.step != ExchangeStep::BadAnswer &&
                             outcome.step != ExchangeStep::BadChecksum;
    // With code -3 the message ends in ":-3".
    if (libraryStep && code == CodeInMessage::Shown)
        return texts.Global(key) + QLatin1Char(':') + QString::number(outcome.code);
    return texts.Global(key);
}

} // namespace ppu
