#include "CommandLine.h"

#include "CodePages.h"

#include <QCommandLineParser>

namespace vprinter {
namespace {

bool parseListen(const QString& text, ServerOptions& options, QString& error)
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
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        host = QStringLiteral("127.0.0.1");
    bool ok = false;
    const uint number = port.toUInt(&ok);
    if (!ok || number > 65535 || !options.address.setAddress(host)) {
        error = QStringLiteral("--listen wants ADDRESS:PORT or PORT, not \"%1\"").arg(text);
        return false;
    }
    options.port = static_cast<quint16>(number);
    options.listen = true;
    return true;
}

QString familyNames()
{
    QStringList names;
    for (const PrinterFamily& family : AllFamilies())
        names << family.name;
    return names.join(QStringLiteral(", "));
}

} // namespace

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
               "                           bad-checksum  bad-marker  short-block[=N]\n"
               "                           reject-font[=INDEX]  bad-font-sum\n"
               "  --font-pause MS        pause before acknowledging the first font packet (default 50;\n"
               "                         a real printer takes 14000)\n"
               "  --font-packet-size N   1024 or 2048 (default: the family's)\n"
               "  --double-byte SET      a built-in double-byte font: GBK, Big5, Shift_JIS or windows-949\n"
               "                         (default: none)\n"
               "  --output-dir DIR       write every printed job as a PNG picture into DIR\n"
               "  --state-file FILE      JSON state dump; read at start so settings survive a restart\n"
               "                         (default without it: DIR/state.json with --output-dir)\n"
               "  --help                 this text\n"
               "\n"
               "Without --listen and --pty it listens on 127.0.0.1 on a free port.\n"
               "Printed on standard output: \"listening ADDR:PORT\", \"pty PATH\", then \"ready\".\n"
               "SIGUSR1 writes the state dump (\"state PATH\" is printed); SIGTERM and SIGINT\n"
               "write it and stop.\n")
        .arg(familyNames());
}

bool ParseCommandLine(const QStringList& arguments, ServerOptions& options, QString& error)
{
    QCommandLineParser parser;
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
    const QCommandLineOption doubleByte(QStringLiteral("double-byte"), {}, QStringLiteral("SET"));
    const QCommandLineOption help(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    parser.addOptions({family, language, name, listen, pty, fault, fontPause, packetSize, outputDir,
                       stateFile, doubleByte, help});
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return false;
    }
    if (parser.isSet(help)) {
        options.help = true;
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
    options.engine = EngineOptions::ForFamily(*found);
    if (parser.isSet(language) && !ParseLanguage(parser.value(language), options.engine.language)) {
        error = QStringLiteral("--language wants ESC, TSPL, CPCL or ZPL");
        return false;
    }
    if (parser.isSet(name))
        options.engine.printerName = parser.value(name);
    for (const QString& faultList : parser.values(fault)) {
        if (!options.engine.faults.Add(faultList, error))
            return false;
    }
    if (parser.isSet(fontPause)) {
        bool ok = false;
        options.engine.fontPauseMs = parser.value(fontPause).toInt(&ok);
        if (!ok || options.engine.fontPauseMs < 0) {
            error = QStringLiteral("--font-pause wants milliseconds");
            return false;
        }
    }
    if (parser.isSet(packetSize)) {
        options.engine.fontPacketSize = parser.value(packetSize).toInt();
        if (options.engine.fontPacketSize != 1024 && options.engine.fontPacketSize != 2048) {
            error = QStringLiteral("--font-packet-size wants 1024 or 2048");
            return false;
        }
    }
    if (parser.isSet(doubleByte)) {
        options.engine.doubleByte = parser.value(doubleByte).toLatin1();
        if (!CodePages::IsDoubleByteSet(options.engine.doubleByte)) {
            error = QStringLiteral("--double-byte wants a character set such as GBK, Big5, Shift_JIS or "
                                   "windows-949");
            return false;
        }
    }
    if (parser.isSet(listen) && !parseListen(parser.value(listen), options, error))
        return false;
    options.pty = parser.isSet(pty);
    if (!options.listen && !options.pty)
        options.listen = true; // loopback, any free port
    options.outputDir = parser.value(outputDir);
    options.stateFile = parser.value(stateFile);
    return true;
}

} // namespace vprinter
