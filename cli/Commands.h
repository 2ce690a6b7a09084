#pragma once

#include <QHash>
#include <QStringList>

#include <optional>
#include <vector>

namespace ppu {
class ModelCatalogue;
enum class ProtocolKind : int;
enum class PrinterFeature : int;
} // namespace ppu

namespace ppu::cli {

class CliSession;

// One command of printer-cli: its words ("param get"), what it takes, what it does, and
// the function that runs it with the arguments after its words.
struct Command {
    QStringList words;
    const char* usage;   // arguments and options after the words
    const char* summary; // one line for the overview
    const char* help;    // the whole description for --help
    bool needsPrinter;
    int (*run)(CliSession& session, const QStringList& arguments);
    // The main window's function the command stands for, when its button is not always
    // shown: the command is refused for a printer that is not offered it.
    std::optional<PrinterFeature> feature = std::nullopt;
};

// Every command, grouped by the files that hold them.
std::vector<Command> InfoCommands();
std::vector<Command> ActionCommands();
std::vector<Command> ParamCommands();
std::vector<Command> TestToolCommands();
std::vector<Command> DownloadCommands();
std::vector<Command> FileCommands();
std::vector<Command> StatusCommands();
std::vector<Command> DiscoverCommands();

std::vector<Command> AllCommands();

// Splits "--name value" options from the plain arguments; options in `flags` take no
// value. Throws CliFailure(UsageError) for an option the command does not know.
struct ParsedArguments {
    QStringList plain;
    QHash<QString, QString> options; // name without dashes -> value ("" for a flag)
};
// "ESC", "TSPL", "CPCL" or "ZPL".
QString LanguageName(ProtocolKind kind);

ParsedArguments ParseArguments(const CliSession& session, const QStringList& arguments,
                               const QStringList& valued, const QStringList& flags = {});

// The one plain argument a command takes (`what` names it in the usage text); throws
// CliFailure(UsageError) when it is missing or followed by another.
QString SingleArgument(const CliSession& session, const ParsedArguments& parsed, const char* what);
// Throws CliFailure(UsageError) naming `what` when there is no plain argument at all.
void RequireArguments(const CliSession& session, const ParsedArguments& parsed, const char* what);

} // namespace ppu::cli
