#include "FormContext.h"

#include "ByteText.h"

namespace ppu {

ReasonedMessage WithReason(const QString& text, const QString& description)
{
    // A reason longer than a line of a message box is quoted by its start; the whole
    // description then stays in the details.
    constexpr int ReasonCharacters = 200;
    const QString trimmed = description.trimmed();
    if (trimmed.isEmpty())
        return {text, {}};
    const qsizetype lineEnd = trimmed.indexOf(u'\n');
    const QString firstLine = (lineEnd < 0 ? trimmed : trimmed.left(lineEnd)).trimmed();
    const bool whole = lineEnd < 0 && firstLine.size() <= ReasonCharacters;
    return {text + QLatin1Char('\n') + Excerpt(firstLine, ReasonCharacters), whole ? QString() : trimmed};
}

void FormContext::ShowError(const QString& text, const QString& details) const
{
    const ReasonedMessage message = WithReason(text, details);
    messages.Error(Global("_MSG_Title_Error"), message.text, message.details);
}

void FormContext::ShowInformation(const QString& text) const
{
    messages.Information(Global("_MSG_Title_Message"), text);
}

void FormContext::ShowOutcome(const ExchangeOutcome& outcome, CodeInMessage code) const
{
    ShowError(OutcomeText(texts, outcome, code), outcome.description);
}

} // namespace ppu
