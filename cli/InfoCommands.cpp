// Commands that need no printer: the system's ports, the printer list, the catalogue.
#include "CliSession.h"
#include "Commands.h"
#include "ParameterFamilies.h"
#include "PrinterListStore.h"
#include "SystemPorts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ppu::cli {
namespace {

// Answers questions about this computer and the printer catalogue without using the printer link.
// The functions gather their data from the system's ports, the session's environment, the printer
// list or the model catalogue, and hand session.Print a JSON value together with text lines. In
// ports, where and printers both forms are filled; models fills just the one the user asked for.
// InfoCommands ties the functions to their command words and help text.
int ports(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const SystemPorts found = EnumerateSystemPorts();
    QStringList lines;
    const QString noAccess = session.Text("Cli_PortNoAccess");
    // A port without access stays in its serial or parallel list and merely gets a remark after
    // its name, so the user sees that it exists. JSON carries the same fact in the separate
    // "noAccess" array.
    const auto line = [&](const char* kind, const QString& port) {
        return QStringLiteral("%1 %2").arg(QLatin1String(kind), port) +
               (found.NoAccess.contains(port) ? u' ' + noAccess : QString());
    };
    for (const QString& port : found.Serial)
        lines << line("COM", port);
    for (const QString& port : found.Parallel)
        lines << line("LPT", port);
    // The sentence is for text output; in JSON a machine without ports shows as empty arrays.
    if (lines.isEmpty())
        lines << session.Text("Cli_NoPorts");
    session.Print(QJsonObject{{"serial", QJsonArray::fromStringList(found.Serial)},
                              {"parallel", QJsonArray::fromStringList(found.Parallel)},
                              {"noAccess", QJsonArray::fromStringList(found.NoAccess)}},
                  lines);
    return Success;
}

int where(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const Environment& env = session.env;
    // Key and path are parted by a tab, so a script can split the line even when the path contains
    // spaces. The text key is "user-data" while the JSON key is "userData".
    session.Print(
        QJsonObject{
            {"data", env.FilesDir}, {"list", session.PrinterListPath()}, {"userData", env.UserDataDir}},
        {QStringLiteral("data\t") + env.FilesDir, QStringLiteral("list\t") + session.PrinterListPath(),
         QStringLiteral("user-data\t") + env.UserDataDir});
    return Success;
}

int printers(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    QJsonArray json;
    QStringList lines;
    // The columns are parted by tabs, as names may contain spaces. An empty list prints no line at
    // all, unlike ports, which says so in a sentence.
    for (const PrinterEntry& entry : session.PrinterEntries()) {
        json.append(QJsonObject{
            {"name", entry.PrinterName}, {"portType", entry.PortType}, {"port", entry.PortString}});
        lines << entry.PrinterName + u'\t' + entry.PortType + u'\t' + entry.PortString;
    }
    session.Print(json, lines);
    return Success;
}

QString languageOf(const ModelCatalogue& c, const QString& name)
{
    // A value outside the kinds LanguageName knows, handed over as the fallback. Getting it back
    // means that the catalogue could not classify the name, which becomes an empty string and not
    // a wrong language.
    const ProtocolKind none = static_cast<ProtocolKind>(-1);
    const ProtocolKind kind = c.ClassifyProtocol(name, none);
    return kind == none ? QString() : LanguageName(kind);
}

int models(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const ModelCatalogue& c = session.catalogue;
    // Only the form asked for is built: a script starts this often.
    const bool asJson = session.Options().json;
    QJsonArray json;
    QStringList lines;
    for (const QString& name : session.env.CompanyPrinterList) {
        // The trimmed name is used for the lookups and the output alike; a stray blank in the list
        // would otherwise keep the catalogue from matching it.
        const QString trimmed = name.trimmed();
        QStringList features;
        const PrinterFeatureSet offered = c.FeaturesOf(trimmed);
        // Goes through the full feature set and not the printer's own, so the words come in the
        // same order for each printer.
        for (PrinterFeature feature : PrinterFeatureSet::All()) {
            if (offered.Has(feature))
                features << FeatureWord(feature);
        }
        const QString language = languageOf(c, trimmed);
        const QString form = FormClassForPrinter(c, trimmed);
        const QString width = c.PaperWidthOf(trimmed);
        const QString model = c.ModelOf(trimmed);
        if (asJson) {
            json.append(QJsonObject{{"name", trimmed},
                                    {"language", language},
                                    {"form", form},
                                    {"features", QJsonArray::fromStringList(features)},
                                    {"paperWidth", width},
                                    {"model", model}});
        } else {
            // The five values go into one arg call, which replaces the places in a single pass; a
            // percent sign in a name is therefore not taken for a place marker. An unknown
            // language prints as "-" to keep the column filled, whereas JSON gets the empty
            // string.
            lines << QStringLiteral("%1\t%2\t%3\t%4 mm\t%5")
                         .arg(trimmed, language.isEmpty() ? QStringLiteral("-") : language, form, width,
                              features.join(u','));
        }
    }
    // The form that was not asked for is still empty here.
    session.Print(json, lines);
    return Success;
}

} // namespace

QString LanguageName(ProtocolKind kind)
{
    // Without a default branch a compiler can warn when a new kind has no name here. A value
    // outside the cases leaves the switch and gives an empty string.
    switch (kind) {
    case ProtocolKind::Tspl:
        return QStringLiteral("TSPL");
    case ProtocolKind::Cpcl:
        return QStringLiteral("CPCL");
    case ProtocolKind::Zpl:
        return QStringLiteral("ZPL");
    case ProtocolKind::Esc:
        return QStringLiteral("ESC");
    }
    return {};
}

// These entries carry false before the function and stop after it, leaving the feature at its
// default: the commands do not depend on what the chosen printer can do.
std::vector<Command> InfoCommands()
{
    return {
        {{QStringLiteral("ports")},
         "",
         "the serial and parallel ports of this machine",
         "Lists the serial ports (USB serial, Bluetooth rfcomm, on-board) and parallel printer ports the "
         "printer editor offers; ports this user may not open are marked.",
         false,
         ports},
        {{QStringLiteral("where")},
         "",
         "where the data and the printer list lie",
         "Shows the folder of the delivered data, the printer list the utility and printer-cli use, and "
         "the folder where the virtual printers started with the utility keep their state. An installed "
         "copy keeps the list in the user's configuration folder.",
         false,
         where},
        {{QStringLiteral("printers")},
         "",
         "the printer list",
         "Lists the entries of the printer list: name, port type, port string.",
         false,
         printers},
        {{QStringLiteral("models")},
         "",
         "the printers of the catalogue",
         "Lists every printer name that may be chosen, with its command language, parameter form, "
         "functions, paper width and library model.",
         false,
         models},
    };
}

} // namespace ppu::cli
