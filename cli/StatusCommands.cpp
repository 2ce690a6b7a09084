// The printer's state in words, once or watched.
#include "CliSession.h"
#include "Commands.h"
#include "ConsoleCommands.h"
#include "PrinterStatusQuery.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>

#include <csignal>

namespace ppu::cli {
namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int)
{
    interrupted = 1;
}

QString words(const CliSession& session, const StatusReport& report)
{
    return StateWords(session.texts, report.states);
}

QJsonObject document(const PrinterLink& link, const StatusReport& report)
{
    const QJsonArray states = QJsonArray::fromStringList(StateNames(report.states));
    return {{"printer", link.ActivePrinter.PrinterName},
            {"language", LanguageName(link.ActivePrinter.ProtocolKind)},
            {"states", states},
            {"raw", BytesToHex(report.raw).trimmed()}};
}

// One query. A port that cannot be opened or a printer that cannot be written to or
// read from fails the command, unless `watching`: then the printer counts as not
// answering, and the watch goes on until it answers again.
StatusReport ask(CliSession& session, bool watching)
{
    PrinterLink& link = session.link;
    const StatusQueryResult result = QueryPrinterStatus(link);
    if (watching || result.result.Ok())
        return result.result.Ok() ? result.report : StatusReport{{PrinterState::NoAnswer}, {}};
    // A printer that stays silent is a state in words, not an error of the port.
    if (result.result.step == ExchangeStep::NoAnswer)
        session.Fail(PrinterFailed, session.Text("PrinterState_NoAnswer"));
    session.FailOutcome(result.result);
}

int watch(CliSession& session, const QString& secondsText)
{
    bool ok = false;
    const double seconds = secondsText.toDouble(&ok);
    if (!ok || seconds < 0.1 || seconds > 86400)
        session.Fail(UsageError, session.Text("Cli_Err_WatchSeconds", {secondsText}));
    // Ctrl+C ends the watch between two queries, as a normal end.
    interrupted = 0;
    // The C library's signal(), which Windows has too (Ctrl+C arrives there as SIGINT).
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    QTextStream out(stdout);
    QList<PrinterState> last;
    bool first = true;
    while (interrupted == 0) {
        const StatusReport report = ask(session, true);
        if (first || report.states != last) {
            // Local time with its offset from UTC, so that lines from machines in other
            // time zones still compare.
            const QDateTime now = QDateTime::currentDateTime();
            const QString time = now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
            if (session.Options().json) {
                QJsonObject line = document(session.link, report);
                line.insert("time", time);
                out << QJsonDocument(line).toJson(QJsonDocument::Compact) << Qt::endl;
            } else {
                out << time << '\t' << words(session, report) << '\t' << BytesToHex(report.raw).trimmed()
                    << Qt::endl;
            }
            last = report.states;
            first = false;
        }
        // The wait is cut into short steps so that an interruption ends it at once.
        for (qint64 waited = 0; waited < static_cast<qint64>(seconds * 1000) && interrupted == 0;
             waited += 50)
            QThread::msleep(50);
    }
    return Success;
}

int status(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {QStringLiteral("watch")});
    if (!parsed.plain.isEmpty())
        session.Fail(UsageError, session.Text("Cli_Err_ExtraArgument", {parsed.plain.first()}));
    if (parsed.options.contains(QStringLiteral("watch")))
        return watch(session, parsed.options.value(QStringLiteral("watch")));
    const StatusReport report = ask(session, false);
    session.Print(document(session.link, report),
                  {session.link.ActivePrinter.PrinterName + QStringLiteral(": ") + words(session, report) +
                   QStringLiteral(" (") + BytesToHex(report.raw).trimmed() + u')'});
    return Success;
}

} // namespace

std::vector<Command> StatusCommands()
{
    return {
        {{QStringLiteral("status")},
         "[--watch SECONDS]",
         "the printer's state in words",
         "Asks the printer for its state with the status query of its command language (which changes "
         "nothing on the printer) and shows it in words: ready, paper out, paper near end, cover open, "
         "head too hot, buffer full, offline / busy. The answer is awaited for at most a second; a "
         "printer that does not answer fails the command (exit status 4). With --watch the printer is "
         "asked every SECONDS seconds and each change is printed with its time, until the command is "
         "interrupted (Ctrl+C ends it with status 0); a printer that cannot be reached then shows as "
         "not answering. JSON: {printer, language, states: [...], raw}, with --watch one such document "
         "per line with its time.",
         true,
         status},
    };
}

} // namespace ppu::cli
