// printer-cli: every function of the utility from the command line, through the same core
// code as the windows.
#include "CliSession.h"
#include "Commands.h"

#include "ConversionError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace ppu::cli;

namespace {

// Shared by the overview on standard output and by usage errors on standard error.
const char* Synopsis = "usage: printer-cli [--printer NAME] [--port PORT] [--list FILE] [--json] [--lang "
                       "CN|EN|TW|JP] COMMAND ...\n"
                       "       printer-cli COMMAND --help\n"
                       "       printer-cli --version\n";

void printOverview()
{
    QTextStream out(stdout);
    out << Synopsis << "\n"
        << "NAME is a printer name of the catalogue (see 'models'); PORT a port string as stored in the\n"
        << "printer list (USB, /dev/ttyUSB0,BAUDRATE_9600, /dev/usb/lp0, NET,192.168.0.33[:9100]).\n"
        << "With --printer alone the printer list gives the port; --list names another printer list file.\n"
        << "\nCommands:\n";
    constexpr int Column = 34;
    for (const Command& c : AllCommands()) {
        // A synopsis shorter than 34 characters is padded to that width with the summary beside
        // it. At exactly 34 no blank would be left between the two, so it already takes the
        // two-line form, whose indent of 36 is the column plus the two leading blanks. The field
        // width is set back to 0, or the summary would be padded as well.
        const QString synopsis = c.words.join(u' ') + u' ' + QLatin1String(c.usage);
        // A long synopsis has its summary on a line of its own.
        if (synopsis.size() >= Column)
            out << "  " << synopsis << "\n" << QString(Column + 2, u' ') << c.summary << "\n";
        else
            out << "  " << qSetFieldWidth(Column) << Qt::left << synopsis << qSetFieldWidth(0) << c.summary
                << "\n";
    }
    out << "\nExit status: 0 success, 1 refused or failed, 2 usage, 3 connection failed, 4 printer failed.\n";
}

// The text with its paragraphs broken into lines of at most 100 characters at blanks.
QString wrapped(const QString& text)
{
    constexpr int Width = 100;
    QStringList lines;
    for (const QString& paragraph : text.split(u'\n')) {
        QString line;
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
            // The added 1 is the blank before the word. A line of 95 characters still takes a word
            // of 4 (95 + 1 + 4 = 100), while a word of 5 starts a new line. A word longer than the
            // width stays whole on its own line, because an empty line is never broken.
            if (!line.isEmpty() && line.size() + 1 + word.size() > Width) {
                lines << line;
                line.clear();
            }
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        // Appended even when empty, which keeps the blank line that "\n\n" makes between two
        // paragraphs of a help text.
        lines << line;
    }
    return lines.join(u'\n');
}

void printHelp(const Command& c)
{
    QTextStream out(stdout);
    out << "usage: printer-cli" << (c.needsPrinter ? " --printer NAME [--port PORT]" : "") << " [--json] "
        << c.words.join(u' ') << ' ' << c.usage << "\n\n"
        << wrapped(QString::fromUtf8(c.help)) << "\n";
}

// The command whose words start the arguments, the longest match first.
const Command* findCommand(const std::vector<Command>& commands, const QStringList& arguments, int& used)
{
    const Command* best = nullptr;
    for (const Command& c : commands) {
        if (c.words.size() > arguments.size())
            continue;
        // Words are compared exactly, letter case included. A longer match replaces a shorter one,
        // so a two-word command wins over a one-word command that begins the same way; between
        // equal lengths the earlier entry stays.
        if (arguments.mid(0, c.words.size()) == c.words && (!best || c.words.size() > best->words.size()))
            best = &c;
    }
    // The caller cuts this many words off to get the command's own arguments.
    used = best ? static_cast<int>(best->words.size()) : 0;
    return best;
}

// A failure: the message on standard error and, with --json, the error as one JSON object
// on standard output, so a script reading the output still gets a document.
int reportFailure(const CliFailure& failure, bool json)
{
    // The message goes to standard error in both modes, so standard output holds nothing but the
    // JSON document.
    std::fprintf(stderr, "%s\n", qPrintable(failure.message));
    if (json) {
        const QJsonObject error{{"code", static_cast<int>(failure.code)},
                                {"key", failure.key},
                                {"message", failure.message},
                                {"details", failure.details}};
        QTextStream(stdout) << QJsonDocument(QJsonObject{{"error", error}}).toJson(QJsonDocument::Indented);
    }
    // The failure code is also the exit status of the process.
    return failure.code;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();

    CliOptions options;
    // --json anywhere before the command asks for a JSON error too, even when the
    // options around it are wrong.
    for (const QString& a : arguments) {
        if (!a.startsWith(QLatin1String("--")))
            break;
        options.json = options.json || a == u"--json";
    }
    // Captures the options by reference, so it sees --json as it stands when the error occurs. It
    // only prints and hands back the status; each caller has to return that value to end the
    // program.
    const auto usage = [&options](const QString& why) {
        reportFailure(CliFailure(UsageError, QStringLiteral("printer-cli: ") + why), options.json);
        std::fputs(Synopsis, stderr);
        return static_cast<int>(UsageError);
    };
    // Global options come before the command.
    const QStringList valued{"--printer", "--port", "--list", "--lang"};
    // The loop stops at the first argument without leading dashes, which is the command. Options
    // after it are left for ParseArguments, so --width never has to be known here.
    while (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--"))) {
        const QString option = arguments.takeFirst();
        if (option == u"--json") {
            options.json = true;
            continue;
        }
        if (option == u"--help") {
            printOverview();
            return Success;
        }
        if (option == u"--version") {
            std::printf("printer-cli %s\n", PPU_VERSION);
            return Success;
        }
        if (!valued.contains(option))
            return usage(QStringLiteral("unknown option %1").arg(option));
        if (arguments.isEmpty())
            return usage(QStringLiteral("%1 needs a value").arg(option));
        // The next argument is taken as the value whatever it looks like. When an option is
        // repeated, the last value stands.
        const QString value = arguments.takeFirst();
        if (option == u"--printer")
            options.printer = value;
        else if (option == u"--port")
            options.port = value;
        else if (option == u"--list")
            options.list = value;
        else if (!QStringList{"CN", "EN", "TW", "JP"}.contains(value))
            return usage(QStringLiteral("--lang takes CN, EN, TW or JP"));
        else
            options.language = value;
    }
    // A bare call shows the overview but still returns the usage status, so a script notices the
    // missing command. With --json it gets an error document instead.
    if (arguments.isEmpty()) {
        if (options.json)
            return usage(QStringLiteral("no command"));
        printOverview();
        return UsageError;
    }

    const std::vector<Command> commands = AllCommands();
    int used = 0;
    // The result points into the vector above, which must stay alive and unchanged until the
    // command has run.
    const Command* command = findCommand(commands, arguments, used);
    if (command == nullptr)
        return usage(QStringLiteral("unknown command '%1'").arg(arguments.join(u' ')));
    const QStringList rest = arguments.mid(used);
    // Help is answered before a session exists, so it needs neither a printer nor valid settings.
    // It counts anywhere after the command words, even where a value would stand.
    if (rest.contains(QStringLiteral("--help"))) {
        printHelp(*command);
        return Success;
    }

    // Declared outside the try block so that the handlers can still use its texts. It is empty
    // when its own construction failed, and the message is then made from the bare key and value.
    std::optional<CliSession> session;
    try {
        session.emplace(options);
        // The printer is selected before the feature check and the run, both of which work on the
        // session that this call prepares.
        if (command->needsPrinter)
            session->SelectPrinter();
        if (command->feature)
            session->RequireFeature(*command->feature);
        return command->run(*session, rest);
    } catch (const CliFailure& failure) {
        return reportFailure(failure, options.json);
    } catch (const ppu::ConversionError& error) {
        // A value the core refuses where no command expected it: refused, never a crash.
        const QString message = session ? error.Describe(session->texts) : error.Key() + u' ' + error.Value();
        return reportFailure(CliFailure(Failed, message, error.Key()), options.json);
    }
}

namespace ppu::cli {

std::vector<Command> AllCommands()
{
    std::vector<Command> all;
    // The order of the groups is the order of the commands in the overview.
    for (auto group : {InfoCommands, DiscoverCommands, ActionCommands, StatusCommands, TestToolCommands,
                       DownloadCommands, FileCommands, ParamCommands}) {
        for (Command& c : group())
            all.push_back(std::move(c));
    }
    return all;
}

ParsedArguments ParseArguments(const CliSession& session, const QStringList& arguments,
                               const QStringList& valued, const QStringList& flags)
{
    ParsedArguments parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // Only a double dash marks an option; "-5" counts as a plain argument. Options and plain
        // arguments may be mixed, and the plain ones keep their order.
        if (!a.startsWith(QLatin1String("--"))) {
            parsed.plain << a;
            continue;
        }
        const QString name = a.mid(2);
        // A flag takes no value and is stored with an empty one, so callers must test for it with
        // contains().
        if (flags.contains(name)) {
            parsed.options.insert(name, QString());
        } else if (valued.contains(name)) {
            if (i + 1 >= arguments.size())
                throw CliFailure(UsageError, session.Text("Cli_Err_MissingArgument", {a}));
            // Stepping the index past the value keeps it from being read again as a plain
            // argument: "--read 16" stores "16" under "read" and leaves nothing in the plain list.
            parsed.options.insert(name, arguments[++i]);
        } else {
            throw CliFailure(UsageError, session.Text("Cli_Err_UnknownOption", {a}));
        }
    }
    return parsed;
}

QString SingleArgument(const CliSession& session, const ParsedArguments& parsed, const char* what)
{
    // Throws when there is no plain argument, which is what makes front() below valid.
    RequireArguments(session, parsed, what);
    if (parsed.plain.size() > 1)
        throw CliFailure(UsageError, session.Text("Cli_Err_ExtraArgument", {parsed.plain[1]}));
    return parsed.plain.front();
}

void RequireArguments(const CliSession& session, const ParsedArguments& parsed, const char* what)
{
    if (parsed.plain.isEmpty())
        throw CliFailure(UsageError, session.Text("Cli_Err_MissingArgument", {QString::fromLatin1(what)}));
}

} // namespace ppu::cli
