#pragma once

#include "Environment.h"
#include "ModelCatalogue.h"
#include "PortPrinterLibrary.h"
#include "PrinterLink.h"
#include "PrinterListStore.h"
#include "Services.h"
#include "TextStore.h"
#include "TransferRunner.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace ppu::cli {

// How printer-cli ends; scripts tell the kinds of failure apart by these.
enum ExitCode : int {
    Success = 0,
    Failed = 1,           // a refused value, a file that cannot be read or written, a wrong backup
    UsageError = 2,       // unknown command or option, missing argument, malformed port string
    ConnectionFailed = 3, // the printer cannot be made or its port cannot be opened
    PrinterFailed = 4,    // the printer did not take or send what it should
};

// The exit status of a printer exchange's outcome.
ExitCode ExitCodeOf(ExchangeStep step);

// Ends a command: the message (already in the user's language) goes to standard error
// and the code becomes the exit status; with --json the failure is also printed on
// standard output as {"error": {code, key, message, details}}.
struct CliFailure : std::runtime_error {
    CliFailure(ExitCode code, const QString& message, const QString& key = {}, const QString& details = {})
        : std::runtime_error(message.toStdString()), code(code), message(message), key(key), details(details)
    {
    }
    ExitCode code;
    QString message;
    QString key;     // the language key of the message, empty when it has none
    QString details; // the library's own words about the failure, when it has them
};

// The options every command shares.
struct CliOptions {
    QString printer; // catalogue name
    QString port;    // port string as stored in the printer list
    QString list;    // a printer list file other than the utility's
    bool json = false;
    QString language = QStringLiteral("EN"); // CN, EN, TW or JP
};

// The shell, the libraries and the active printer of one run of printer-cli, and how it
// speaks: results on standard output (text or JSON), messages on standard error in the
// chosen language.
class CliSession {
public:
    CliSession(const CliOptions& options, const QString& programDir = {});

    const CliOptions& Options() const { return options_; }
    Environment env;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    ThreadPause pause;
    PortPrinterLibrary tspl{LibraryKind::Tspl};
    PortPrinterLibrary cpcl{LibraryKind::Cpcl};
    PortPrinterLibrary esc{LibraryKind::Esc};
    PrinterLink link{tspl, cpcl, esc, catalogue, pause};

    // The printer list the commands use.
    QString PrinterListPath() const
    {
        return options_.list.isEmpty() ? env.PrinterListPath() : options_.list;
    }

    // The entries of the printer list, read and parsed as the main window reads them.
    // Throws CliFailure(Failed) when the list cannot be read or holds a line that is no
    // entry, and when a list named with --list is missing.
    QList<PrinterEntry> PrinterEntries() const;

    // The language's text of a key; "%1", "%2"... replaced by the arguments. The key is
    // remembered, so that a failure whose message holds the text names its key.
    QString Text(const char* key, const QStringList& args = {}) const;

    // Makes the printer of --printer/--port the active printer (the printer list gives
    // the port when only the name is given). Throws CliFailure on a missing printer,
    // a malformed port string or a library that cannot make the printer.
    void SelectPrinter();

    // Throws CliFailure(Failed) when the main window does not offer the function for
    // the selected printer.
    void RequireFeature(PrinterFeature feature) const;

    // Throws CliFailure for a printer exchange that failed: the message of its step with
    // the library's own words in brackets, exit 3 when the printer could not be made or
    // its port not opened, 4 when the printer did not take or answer what it should.
    [[noreturn]] void FailOutcome(const ExchangeOutcome& outcome) const;
    // Throws CliFailure(code) with the key's text and, when the library has them, its
    // own words about the failure in brackets.
    [[noreturn]] void FailWithDetails(ExitCode code, const QString& text, LibraryKind library) const;
    // Throws CliFailure(code) with the message; its key is that of the last text made
    // with Text() when the message holds that text.
    [[noreturn]] void Fail(ExitCode code, const QString& message) const;
    [[noreturn]] void Fail(ExitCode code, const QString& message, const QString& key) const
    {
        throw CliFailure(code, message, key);
    }

    // True when a question can be asked: standard input and standard error are a terminal.
    bool CanAsk() const;
    // Asks the question on standard error and reads the answer from standard input; true
    // for "y" or "yes" in either letter case.
    bool Ask(const QString& question) const;

    // Prints a result: the JSON value with --json, else the lines.
    void Print(const QJsonValue& json, const QStringList& lines) const;
    // A line of progress on standard error when it is a terminal; EndProgress ends the
    // line when one was shown.
    void Progress(qint64 done, qint64 total, const QString& what) const;
    void EndProgress() const;

    // Runs a transfer straight through, pausing intervalMs between steps, with a
    // progress bar on standard error whose caption `what` gives for the units done (none
    // when `what` is empty: the step shows its own progress).
    TransferRunner::End RunTransfer(const TransferRunner::Step& step, int intervalMs,
                                    const std::function<QString(qint64 done, qint64 total)>& what);

    // Throws CliFailure(Failed) with "<path> file does not exist." when nothing is there.
    void RequireExistingFile(const QString& path) const;

private:
    CliOptions options_;
    mutable bool progressShown_ = false;
    mutable QString lastKey_, lastText_;
};

} // namespace ppu::cli
