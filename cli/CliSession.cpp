/*
 * Carries one command from its options to its exit: the constructor loads the shell, SelectPrinter
 * activates the printer, and the commands then work on the public link. Failures leave as a thrown
 * CliFailure, so code after a Fail call runs only on success. Text and the Fail methods are
 * coupled through the last key and text made, which lets a failure name its key without the caller
 * passing it. Progress and EndProgress share a flag in the same way. These members are mutable
 * because the methods that speak to the user are const.
 */
#include "CliSession.h"

#include "Commands.h"

#include "ByteText.h"
#include "PortAddress.h"
#include "PrinterListStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace ppu::cli {

CliSession::CliSession(const CliOptions& options, const QString& programDir) : options_(options)
{
    StartShell(env, texts, catalogue, {QStringLiteral("-") + options.language}, programDir, ShellFonts::Skip);
}

QString CliSession::Text(const char* key, const QStringList& args) const
{
    // A leading underscore sends the key to the global texts, any other key to TextOf. The first
    // argument fills "%1", the second "%2".
    const QString k = QString::fromLatin1(key);
    QString text = k.startsWith(u'_') ? texts.Global(k) : texts.TextOf(k);
    if (text.isEmpty())
        text = k; // a missing key still says which message it was
    for (qsizetype i = 0; i < args.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), args[i]);
    lastKey_ = k;
    lastText_ = text;
    return text;
}

void CliSession::Fail(ExitCode code, const QString& message) const
{
    // Looks for the last text inside the message, not for equality, because callers put a path in
    // front of it, as in path + Text("_Err_FileNotExist"). An empty last text is ruled out first:
    // every string contains it, so an unrelated message would seem to match.
    const bool keyed = !lastText_.isEmpty() && message.contains(lastText_);
    throw CliFailure(code, message, keyed ? lastKey_ : QString());
}

QList<PrinterEntry> CliSession::PrinterEntries() const
{
    const PrinterListStore store(PrinterListPath());
    // Only a list named with --list must exist; the default one goes to the store as it is.
    // QFileInfo::exists follows links and is false for a dangling one, so the link test lets that
    // case through to the store.
    if (!options_.list.isEmpty() && !QFileInfo::exists(options_.list) &&
        !QFileInfo(options_.list).isSymLink())
        Fail(Failed, options_.list + Text("_Err_FileNotExist"));
    try {
        return store.Entries();
    } catch (const PrinterListError& error) {
        Fail(Failed, error.Describe(texts), error.Key());
    }
}

void CliSession::SelectPrinter()
{
    if (options_.printer.isEmpty())
        Fail(UsageError, Text("Cli_Err_NoPrinter"));
    // A port given with --port wins and the list is not read at all. Otherwise the first entry
    // with exactly this name decides, and later ones of the same name are not looked at.
    QString port = options_.port;
    if (port.isEmpty()) {
        for (const PrinterEntry& entry : PrinterEntries()) {
            if (entry.PrinterName == options_.printer) {
                port = entry.PortString;
                break;
            }
        }
        if (port.isEmpty())
            Fail(UsageError, Text("Cli_Err_NotInList", {options_.printer, PrinterListPath()}));
    }
    // Parsed only to check the string, so that a malformed one ends as a usage error before the
    // link is touched; the link gets the original string, not the parsed address.
    PortAddress address;
    QString why;
    if (ParsePortString(port, address, why) != 0)
        Fail(UsageError, Text("Cli_Err_BadPort", {port, why}));
    if (link.ActivatePrinter(options_.printer, port) != 0)
        FailOutcome(link.LastOutcome());
}

void CliSession::RequireFeature(PrinterFeature feature) const
{
    // Reads the name of the active printer, so SelectPrinter has to come first.
    const QString& name = link.ActivePrinter.PrinterName;
    if (!catalogue.FeaturesOf(name).Has(feature))
        Fail(Failed, Text("Cli_Err_NotOffered", {name, FeatureWord(feature)}));
}

ExitCode ExitCodeOf(ExchangeStep step)
{
    switch (step) {
    case ExchangeStep::None:
        return Success;
    case ExchangeStep::CreatePrinter:
    case ExchangeStep::OpenPort:
        return ConnectionFailed;
    case ExchangeStep::Write:
    case ExchangeStep::Read:
    case ExchangeStep::NoAnswer:
    case ExchangeStep::BadAnswer:
    case ExchangeStep::BadChecksum:
        break;
    }
    return PrinterFailed;
}

void CliSession::FailOutcome(const ExchangeOutcome& outcome) const
{
    QString message = OutcomeText(texts, outcome);
    if (!outcome.description.isEmpty())
        message += QStringLiteral(" (") + outcome.description + QLatin1Char(')');
    // The key comes from the step here, not from the last text made, since OutcomeText builds the
    // message without Text().
    throw CliFailure(ExitCodeOf(outcome.step), message, OutcomeKey(outcome.step), outcome.description);
}

void CliSession::FailWithDetails(ExitCode code, const QString& text, LibraryKind library) const
{
    QString message = text;
    const QString details = const_cast<PrinterLink&>(link).LastErrorDescription(library);
    if (!details.isEmpty())
        message += QStringLiteral(" (") + details + QLatin1Char(')');
    // Matches against the text without the bracketed details, which reach the failure both in the
    // message and in a field of their own.
    const bool keyed = !lastText_.isEmpty() && text.contains(lastText_);
    throw CliFailure(code, message, keyed ? lastKey_ : QString(), details);
}

void CliSession::Print(const QJsonValue& json, const QStringList& lines) const
{
    QTextStream out(stdout);
    if (options_.json) {
        // A value that is not an array is printed as an object, so a command has to pass one of
        // these two.
        const QJsonDocument doc =
            json.isArray() ? QJsonDocument(json.toArray()) : QJsonDocument(json.toObject());
        out << doc.toJson(QJsonDocument::Indented);
    } else {
        for (const QString& line : lines)
            out << line << '\n';
    }
}

bool CliSession::CanAsk() const
{
    // Standard output is left out on purpose of the test: a result can be piped while the question
    // still reaches the terminal.
    return isatty(STDIN_FILENO) && isatty(STDERR_FILENO);
}

bool CliSession::Ask(const QString& question) const
{
    std::fprintf(stderr, "%s %s ", qPrintable(question), qPrintable(Text("Cli_AskYesNo")));
    std::fflush(stderr);
    // At end of input readLine gives a null string, which matches neither word and so counts as
    // no.
    const QString answer = QTextStream(stdin).readLine().trimmed();
    return SameIgnoringCase(answer, QStringLiteral("y")) || SameIgnoringCase(answer, QStringLiteral("yes"));
}

void CliSession::Progress(qint64 done, qint64 total, const QString& what) const
{
    if (!isatty(STDERR_FILENO))
        return;
    constexpr int Width = 30;
    // Capped at the total so that the bar cannot outgrow its width. With 7 of 20 done, 30 * 7 / 20
    // gives 10 marks and 100 * 7 / 20 gives 35%. A total of 0 shows an empty bar instead of
    // dividing by it.
    const int filled = total > 0 ? static_cast<int>(Width * qMin(done, total) / total) : 0;
    const int percent = total > 0 ? static_cast<int>(100 * qMin(done, total) / total) : 0;
    // The caption first, the bar after it, and the rest of a longer line before cleared.
    std::fprintf(stderr, "\r%s [%s%s] %3d%%\033[K", qPrintable(what), QByteArray(filled, '#').constData(),
                 QByteArray(Width - filled, '.').constData(), percent);
    std::fflush(stderr);
    progressShown_ = true;
}

void CliSession::EndProgress() const
{
    if (progressShown_)
        std::fprintf(stderr, "\n");
    progressShown_ = false;
}

// Reports how the run ended and leaves the failure to the caller. The lambda holds references to
// the caller's objects, which is sound because the runner, and the connection with it, ends inside
// this method. EndProgress runs even without `what`, since the step may have drawn a bar itself.
TransferRunner::End CliSession::RunTransfer(const TransferRunner::Step& step, int intervalMs,
                                            const std::function<QString(qint64, qint64)>& what)
{
    TransferRunner runner;
    if (what)
        QObject::connect(&runner, &TransferRunner::progress,
                         [&](qint64 done, qint64 total) { Progress(done, total, what(done, total)); });
    const TransferRunner::End end = runner.RunToEnd(step, intervalMs, pause);
    EndProgress();
    return end;
}

void CliSession::RequireExistingFile(const QString& path) const
{
    // Tests existence only, so a directory passes; callers that need to read the file open it
    // themselves.
    if (path.isEmpty() || !QFileInfo::exists(path))
        Fail(Failed, path + Text("_Err_FileNotExist"));
}

} // namespace ppu::cli
