#pragma once

#include <QHash>
#include <QStringList>

#include <vector>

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
};

// Every command, grouped by the files that hold them.
std::vector<Command> InfoCommands();
std::vector<Command> ActionCommands();
std::vector<Command> ParamCommands();

std::vector<Command> AllCommands();

// Splits "--name value" options from the plain arguments; options in `flags` take no
// value. Throws CliFailure(UsageError) for an option the command does not know.
struct ParsedArguments {
    QStringList plain;
    QHash<QString, QString> options; // name without dashes -> value ("" for a flag)
};
ParsedArguments ParseArguments(const CliSession& session, const QStringList& arguments,
                               const QStringList& valued, const QStringList& flags = {});

} // namespace ppu::cli
