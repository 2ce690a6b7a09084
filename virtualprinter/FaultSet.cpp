/*
 * Turns the written form of the faults into fields and back again. Add parses a comma-separated
 * list into a copy of the set and replaces the set only when the whole list is understood, so
 * successive calls accumulate. A name the parser does not handle itself falls through to SetState,
 * which can also clear a state for a caller. Names writes the active settings in the same spelling
 * that the parser reads.
 */
#include "FaultSet.h"

namespace vprinter {
namespace {

// Leaves value untouched when the text is not a whole number, is negative or does not fit an int,
// so a caller's default survives a failed parse.
bool parseCount(const QString& text, int& value)
{
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < 0)
        return false;
    value = parsed;
    return true;
}

} // namespace

bool FaultSet::Add(const QString& faults, QString& error)
{
    // A fault list is taken whole or not at all.
    FaultSet result = *this;
    if (!result.add(faults, error))
        return false;
    *this = result;
    return true;
}

// Changes fields as it goes and stops at the first bad item, with the earlier items already
// applied; Add shields the set by running this on a copy.
bool FaultSet::add(const QString& faults, QString& error)
{
    for (const QString& piece : faults.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString item = piece.trimmed();
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = (equals < 0 ? item : item.left(equals)).toLower();
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        // Kept apart from an empty value: "delay=" has a value, which parseCount then refuses, and
        // "silent=" fails because a plain switch takes none.
        const bool hasValue = equals >= 0;
        bool ok = true;
        if (name == u"close-after") {
            ok = hasValue && parseCount(value, closeAfterBytes);
        } else if (name == u"refuse" && !hasValue) {
            refuseConnections = true;
        } else if (name == u"silent" && !hasValue) {
            silent = true;
        } else if (name == u"delay") {
            ok = hasValue && parseCount(value, delayMs);
        } else if (name == u"bad-checksum" && !hasValue) {
            badBlockChecksum = true;
        } else if (name == u"bad-marker" && !hasValue) {
            badBlockMarker = true;
        } else if (name == u"short-block") {
            // The default goes in first and a written value replaces it: "short-block" gives 100,
            // "short-block=20" gives 20, and "short-block=256" is refused.
            shortBlockBytes = 100;
            ok = !hasValue || (parseCount(value, shortBlockBytes) && shortBlockBytes < 256);
        } else if (name == u"short-answers" && !hasValue) {
            shortAnswers = true;
        } else if (name == u"garbage" && !hasValue) {
            garbageAnswers = true;
        } else if (name == u"stop-reading") {
            stopReadingAfterBytes = 0;
            ok = !hasValue || parseCount(value, stopReadingAfterBytes);
        } else if (name == u"reject-font") {
            rejectFontFromPacket = 0;
            ok = !hasValue || parseCount(value, rejectFontFromPacket);
        } else if (name == u"bad-font-sum" && !hasValue) {
            badFontAckSum = true;
        } else {
            ok = !hasValue && SetState(name, true);
        }
        if (!ok) {
            error = QStringLiteral("unknown or malformed fault \"%1\"").arg(item);
            return false;
        }
    }
    return true;
}

QStringList FaultSet::Names() const
{
    QStringList names;
    if (closeAfterBytes >= 0)
        names << QStringLiteral("close-after=%1").arg(closeAfterBytes);
    if (refuseConnections)
        names << QStringLiteral("refuse");
    if (silent)
        names << QStringLiteral("silent");
    // Zero is the off value here, while the byte and packet limits use -1, because 0 is a real
    // limit for them.
    if (delayMs > 0)
        names << QStringLiteral("delay=%1").arg(delayMs);
    if (badBlockChecksum)
        names << QStringLiteral("bad-checksum");
    if (badBlockMarker)
        names << QStringLiteral("bad-marker");
    if (shortBlockBytes >= 0)
        names << QStringLiteral("short-block=%1").arg(shortBlockBytes);
    if (shortAnswers)
        names << QStringLiteral("short-answers");
    if (garbageAnswers)
        names << QStringLiteral("garbage");
    if (stopReadingAfterBytes >= 0)
        names << QStringLiteral("stop-reading=%1").arg(stopReadingAfterBytes);
    if (rejectFontFromPacket >= 0)
        names << QStringLiteral("reject-font=%1").arg(rejectFontFromPacket);
    if (badFontAckSum)
        names << QStringLiteral("bad-font-sum");
    // The order must match StateNames, since the loop pairs the two by index.
    const bool states[] = {paperOut, coverOpen, headHot, bufferFull};
    const QStringList stateNames = StateNames();
    for (int i = 0; i < stateNames.size(); ++i) {
        if (states[i])
            names << stateNames[i];
    }
    return names;
}

QStringList FaultSet::StateNames()
{
    return {QStringLiteral("paper-out"), QStringLiteral("cover-open"), QStringLiteral("head-hot"),
            QStringLiteral("buffer-full")};
}

// The match is case-sensitive; add lowers the name before it calls this.
bool FaultSet::SetState(const QString& name, bool on)
{
    if (name == u"paper-out")
        paperOut = on;
    else if (name == u"cover-open")
        coverOpen = on;
    else if (name == u"head-hot")
        headHot = on;
    else if (name == u"buffer-full")
        bufferFull = on;
    else
        return false;
    return true;
}

} // namespace vprinter
