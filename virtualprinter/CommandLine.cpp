/*
 * Turns the program's arguments into one ServerOptions per printer. ParseCommandLines cuts the
 * list at "--and" and passes the groups one by one to ParseCommandLine, which starts from the
 * family's defaults and lets the given options override them. The first problem ends the work:
 * false comes back with a message in error, and the options may by then be partly filled, so they
 * count only after true.
 */
#include "CommandLine.h"

#include "CodePages.h"

#include <QCommandLineParser>

namespace vprinter {
namespace {

// Reads "PORT", "ADDR:PORT" or "[IPv6]:PORT". The split is at the last colon, so "[::1]:9101"
// gives host "[::1]" and port "9101", and the brackets are then stripped. A text without a colon
// is all port and keeps the loopback host.
bool parseAddress(const QString& text, QHostAddress& address, quint16& portNumber)
{
    QString host = QStringLiteral("127.0.0.1");
    QString port = text;
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    // setAddress() takes literal IP addresses and looks up no names, so this one name is
    // translated here; any other host name makes the function fail.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number > 65535 || !address.setAddress(host))
        return false;
    portNumber = static_cast<quint16>(number);
    return true;
}

// Both bounds are allowed values. The result is written only when the text is a whole number
// within them, so a caller can pass in a variable that holds its default and find it unchanged
// after a failure.
bool parseCount(const QString& text, int low, int high, int& value)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < low || number > high)
        return false;
    value = number;
    return true;
}

bool parseListen(const QString& text, ServerOptions& options, QString& error)
{
    if (!parseAddress(text, options.address, options.port)) {
        error = QStringLiteral("--listen wants ADDRESS:PORT or PORT, not \"%1\"").arg(text);
        return false;
    }
    options.listen = true;
    return true;
}

// Goes into the help text and both family errors, so a family added to AllFamilies() shows up in
// all three.
QString familyNames()
{
    QStringList names;
    for (const PrinterFamily& family : AllFamilies())
        names << family.name;
    return names.join(QStringLiteral(", "));
}

} // namespace

// The defaults and choices named here are plain text, not read from the options, so a change to
// one of them has to be repeated here. %1 takes the family list; another percent sign followed by
// a digit would be read by arg() as a placeholder too.
QString UsageText()
{
    return QStringLiteral(
               "Usage: virtual-printer --family NAME [options]\n"
               "\n"
               "Serves an emulated portable printer on a loopback TCP port and/or a pseudo-terminal.\n"
               "\n"
               "  --family NAME          printer family: %1\n"
               "                         (a printer name such as \"Egret E4\" also works)\n"
               "  --language LANG        ESC, TSPL, CPCL or ZPL (default: the family's own)\n"
               "  --name TEXT            model name on the configuration page (default: the family's "
               "printer)\n"
               "  --listen [ADDR:]PORT   TCP address; ADDR defaults to 127.0.0.1, PORT 0 picks a free port\n"
               "  --pty                  also serve a pseudo-terminal; its path is printed\n"
               "  --fault FAULTS         misbehave (repeatable, or comma-separated):\n"
               "                           close-after=N  refuse  silent  delay=MS\n"
               "                           bad-checksum  bad-marker  short-block[=N]  short-answers\n"
               "                           garbage  stop-reading[=N]\n"
               "                           reject-font[=INDEX]  bad-font-sum\n"
               "                         and the states that stop printing (also set from the live view):\n"
               "                           paper-out  cover-open  head-hot  buffer-full\n"
               "  --font-pause MS        pause before acknowledging the first font packet (default 50;\n"
               "                         a real printer takes 14000)\n"
               "  --font-packet-size N   1024 or 2048 (default: the family's)\n"
               "  --double-byte SET      a built-in double-byte font: GBK, Big5, Shift_JIS or windows-949\n"
               "                         (default: none)\n"
               "  --output-dir DIR       write every printed job as a PNG picture into DIR\n"
               "  --state-file FILE      JSON state dump; read at start so settings survive a restart\n"
               "                         (default without it: DIR/state.json with --output-dir)\n"
               "  --paper-length MM      a receipt longer than this goes on in a new picture (default 2000)\n"
               "  --keep-jobs N          jobs kept in the history, the newest (default 100)\n"
               "  --keep-pictures N      of those, the newest whose pictures are kept (default 10)\n"
               "  --http [ADDR:]PORT     serve a live web page of every printer's jobs and state\n"
               "  --help                 this text\n"
               "  --version              the program's version\n"
               "\n"
               "More printers in the same program: their options after \"--and\", e.g.\n"
               "  virtual-printer --family Plover --listen 9101 --and --family Egret --listen 9110\n"
               "\n"
               "Without --listen and --pty it listens on 127.0.0.1 on a free port.\n"
               "Printed on standard output: \"listening ADDR:PORT\", \"pty PATH\" (per printer),\n"
               "\"http URL\", then \"ready\".\n"
               "SIGUSR1 writes the state dump (\"state PATH\" is printed); SIGTERM and SIGINT\n"
               "write it and stop.\n")
        .arg(familyNames());
}

// Handles the options of one printer. The first argument must be the program's name, because the
// parser skips it.
bool ParseCommandLine(const QStringList& arguments, ServerOptions& options, QString& error)
{
    QCommandLineParser parser;
    // In the parser's default mode "-pty" would mean the short options p, t and y; in this one a
    // single dash before a long name works like two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption family(QStringLiteral("family"), {}, QStringLiteral("NAME"));
    const QCommandLineOption language(QStringLiteral("language"), {}, QStringLiteral("LANG"));
    const QCommandLineOption name(QStringLiteral("name"), {}, QStringLiteral("TEXT"));
    const QCommandLineOption listen(QStringLiteral("listen"), {}, QStringLiteral("ADDR:PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"));
    const QCommandLineOption fault(QStringLiteral("fault"), {}, QStringLiteral("FAULTS"));
    const QCommandLineOption fontPause(QStringLiteral("font-pause"), {}, QStringLiteral("MS"));
    const QCommandLineOption packetSize(QStringLiteral("font-packet-size"), {}, QStringLiteral("N"));
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), {}, QStringLiteral("DIR"));
    const QCommandLineOption stateFile(QStringLiteral("state-file"), {}, QStringLiteral("FILE"));
    const QCommandLineOption paperLength(QStringLiteral("paper-length"), {}, QStringLiteral("MM"));
    const QCommandLineOption keepJobs(QStringLiteral("keep-jobs"), {}, QStringLiteral("N"));
    const QCommandLineOption keepPictures(QStringLiteral("keep-pictures"), {}, QStringLiteral("N"));
    const QCommandLineOption http(QStringLiteral("http"), {}, QStringLiteral("ADDR:PORT"));
    const QCommandLineOption doubleByte(QStringLiteral("double-byte"), {}, QStringLiteral("SET"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({family, language, name, listen, pty, fault, fontPause, packetSize, outputDir,
                       stateFile, paperLength, keepJobs, keepPictures, http, doubleByte, help, version});
    // parse() only reports a failure, whereas process() would print the message and end the
    // program itself; here the caller decides what to do.
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    // Help and version are answered before the checks on stray arguments and --family, so each
    // works without a family. The rest of the options then stays at its defaults.
    if (parser.isSet(help)) {
        options.help = true;
        return true;
    }
    if (parser.isSet(version)) {
        options.version = true;
        return true;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first());
        return false;
    }
    if (!parser.isSet(family)) {
        error = QStringLiteral("--family is required (%1)").arg(familyNames());
        return false;
    }
    const PrinterFamily* found = FindFamily(parser.value(family));
    if (!found) {
        error = QStringLiteral("unknown family \"%1\" (%2)").arg(parser.value(family), familyNames());
        return false;
    }
    // Replaces the whole engine part, so it has to come before every option that overrides a
    // family default; an override set earlier would be lost.
    options.engine = EngineOptions::ForFamily(*found);
    if (parser.isSet(language) && !ParseLanguage(parser.value(language), options.engine.language)) {
        error = QStringLiteral("--language wants ESC, TSPL, CPCL or ZPL");
        return false;
    }
    if (parser.isSet(name))
        options.engine.printerName = parser.value(name);
    // values() returns every occurrence of the option, where value() would give just the last, so
    // repeated --fault options add up.
    for (const QString& faultList : parser.values(fault)) {
        if (!options.engine.faults.Add(faultList, error))
            return false;
    }
    if (parser.isSet(fontPause)) {
        // toInt() gives 0 for a text that is no number, and 0 is a valid pause, so only the flag
        // tells "abc" from "0".
        bool ok = false;
        options.engine.fontPauseMs = parser.value(fontPause).toInt(&ok);
        if (!ok || options.engine.fontPauseMs < 0) {
            error = QStringLiteral("--font-pause wants milliseconds");
            return false;
        }
    }
    if (parser.isSet(packetSize)) {
        // No flag is needed here: a text that is no number becomes 0, which is neither of the two
        // accepted sizes.
        options.engine.fontPacketSize = parser.value(packetSize).toInt();
        if (options.engine.fontPacketSize != 1024 && options.engine.fontPacketSize != 2048) {
            error = QStringLiteral("--font-packet-size wants 1024 or 2048");
            return false;
        }
    }
    if (parser.isSet(doubleByte)) {
        options.engine.doubleByte = parser.value(doubleByte).toLatin1();
        // The check asks whether this host has a decoder for the name, so an unusable set is
        // refused at start instead of being ignored while printing.
        if (!CodePages::IsDoubleByteSet(options.engine.doubleByte)) {
            error = QStringLiteral("--double-byte wants a character set such as GBK, Big5, Shift_JIS or "
                                   "windows-949");
            return false;
        }
    }
    if (parser.isSet(listen) && !parseListen(parser.value(listen), options, error))
        return false;
    // With neither --listen nor --pty the printer could not be reached at all, so TCP is switched
    // on with the address and port ServerOptions starts with: loopback and port 0.
    options.pty = parser.isSet(pty);
    if (!options.listen && !options.pty)
        options.listen = true; // loopback, any free port
    // value() is empty for an option that was not given, so an empty string here means that no
    // directory or file was named.
    options.outputDir = parser.value(outputDir);
    options.stateFile = parser.value(stateFile);
    EngineLimits& limits = options.engine.limits;
    // The limit is kept in dots, 8 to the millimetre, while the option is in millimetres: 2000
    // becomes 16000 dots. Without the option the family's limit passes through both conversions,
    // which rounds it down to a whole millimetre.
    int millimetres = limits.paperLengthDots / 8;
    if (parser.isSet(paperLength) && !parseCount(parser.value(paperLength), 10, 10000, millimetres)) {
        error = QStringLiteral("--paper-length wants 10 to 10000 millimetres");
        return false;
    }
    limits.paperLengthDots = millimetres * 8;
    if (parser.isSet(keepJobs) && !parseCount(parser.value(keepJobs), 1, 100000, limits.keepJobs)) {
        error = QStringLiteral("--keep-jobs wants 1 to 100000");
        return false;
    }
    // Unlike the number of jobs, which must be at least 1, 0 is allowed here.
    if (parser.isSet(keepPictures) && !parseCount(parser.value(keepPictures), 0, 1000, limits.keepPictures)) {
        error = QStringLiteral("--keep-pictures wants 0 to 1000");
        return false;
    }
    if (parser.isSet(http)) {
        options.http = true;
        if (!parseAddress(parser.value(http), options.httpAddress, options.httpPort)) {
            error = QStringLiteral("--http wants ADDRESS:PORT or PORT, not \"%1\"").arg(parser.value(http));
            return false;
        }
    }
    return true;
}

// The split comes before any option is parsed, so an argument that is exactly "--and" separates
// printers even where an option expects its value.
bool ParseCommandLines(const QStringList& arguments, QList<ServerOptions>& printers, QString& error)
{
    printers.clear();
    QStringList group{arguments.value(0)};
    bool http = false;
    ServerOptions httpOptions;
    // Runs one step past the last argument so that the final group is closed without an "--and"
    // after it. With ten arguments and "--and" at index 5, the groups are parsed at i = 5 and i =
    // 10. An "--and" at the very end leaves a group with no options, which fails for want of
    // --family.
    for (qsizetype i = 1; i <= arguments.size(); ++i) {
        if (i < arguments.size() && arguments[i] != u"--and") {
            group << arguments[i];
            continue;
        }
        ServerOptions options;
        if (!ParseCommandLine(group, options, error))
            return false;
        // A request for help or the version replaces the printers collected so far and leaves
        // later groups unread; an error in an earlier group still comes first.
        if (options.help || options.version) {
            printers = {options};
            return true;
        }
        if (options.http) {
            if (http) {
                error = QStringLiteral("--http is given more than once");
                return false;
            }
            http = true;
            httpOptions = options;
        }
        printers << options;
        // Each group needs the program's name in front again, or the parser would skip its first
        // option.
        group = QStringList{arguments.value(0)};
    }
    // The first printer exists here, since http is set only in a pass that goes on to append its
    // printer.
    if (http) {
        printers.first().http = true;
        printers.first().httpAddress = httpOptions.httpAddress;
        printers.first().httpPort = httpOptions.httpPort;
    }
    return true;
}

} // namespace vprinter
