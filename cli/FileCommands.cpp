// The files in a TSPL printer's two memories, as the template manager handles them:
// list, space, run, delete, download.
#include "CliSession.h"
#include "Commands.h"
#include "TsplFiles.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QScopeGuard>

namespace ppu::cli {
namespace {

// Looks after files stored in a TSPL printer. The functions parse their arguments, set a scope
// guard that closes the TSPL port, and then talk to the printer through the session's link. Run
// and delete look the name up in a fresh listing before they send a command; delete and download
// read the listing afterwards, so the file names they print are the printer's own answer. Errors
// go out through session.Fail or FailOutcome, and the code after such a call counts on it not
// returning. FileCommands puts the functions into the command table with their help text.
const QString DramOption = QStringLiteral("dram");
// Option names are kept without the dashes the user types. The same constant declares the option
// to ParseArguments and looks it up in parsed.options, so both must keep using it.
const QString OwnNameOption = QStringLiteral("own-name");

// Flash is the default; DRAM is chosen by the mere presence of the option, which carries no value.
TsplMemory memoryOf(const ParsedArguments& parsed)
{
    return parsed.options.contains(DramOption) ? TsplMemory::Dram : TsplMemory::Flash;
}

// The fixed word for JSON output. It does not follow the session's language as memoryText does,
// because the help text promises scripts exactly "flash" or "dram".
QString memoryKey(TsplMemory memory)
{
    return memory == TsplMemory::Dram ? QStringLiteral("dram") : QStringLiteral("flash");
}

// The memory as the template manager's position list names it.
QString memoryText(const CliSession& session, TsplMemory memory)
{
    // DRAM is the first item of the position list and flash the second, the reverse of the
    // flash-then-DRAM order in which the commands here loop. Exchanging the keys would label each
    // memory with the other's name.
    return session.Text(memory == TsplMemory::Dram ? "FormTempletManage_cmbTempletSavePosition_Item1"
                                                   : "FormTempletManage_cmbTempletSavePosition_Item2");
}

// The port the file commands use, closed when the command ends on any path.
auto closingTsplPort(PrinterLink& link)
{
    // The guard must be kept in a named local variable: a discarded one would close the port at
    // once instead of at the end of the command. It holds the link by reference, so the link has
    // to outlive it.
    return qScopeGuard([&link] { link.ClosePort(LibraryKind::Tspl); });
}

// What the memory holds, read as the template manager refreshes: the file list, then the
// space figures. A printer that does not answer the space query fails the command, as
// the manager reports it.
TemplateListing readListing(CliSession& session, TsplMemory memory)
{
    const TemplateListing listing = ReadTemplates(session.link, memory);
    // The opening is tested before the space figures, so that a port that did not open is reported
    // with its own outcome and not as a data error.
    if (!listing.opened.Ok())
        session.FailOutcome(listing.opened);
    // Once past this test the figures are present, which is why list dereferences listing.space
    // without asking again.
    if (!listing.space)
        session.Fail(PrinterFailed, session.Text("_Err_ReadData"));
    return listing;
}

// JSON keeps the plain byte counts; the text output of the space command goes through SpaceText
// instead.
QJsonObject spaceJson(const MemorySpace& space)
{
    return {{"free", space.freeBytes}, {"total", space.totalBytes}};
}

void sendCommand(CliSession& session, const QByteArray& command)
{
    // The return value tells only that sending failed. The reason lies in the link's last outcome,
    // so it is fetched right here, before another call on the link.
    if (SendTsplCommand(session.link, command) != 0)
        session.FailOutcome(session.link.LastOutcome());
}

int list(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {}, {DramOption});
    // Set after the arguments are parsed and before the first read: a usage error ends the command
    // with the port untouched, and a failed read still closes it.
    const auto closing = closingTsplPort(session.link);
    const TsplMemory memory = memoryOf(parsed);
    const TemplateListing listing = readListing(session, memory);
    // A copy, because the "no files" sentence added below is for the text output alone. With an
    // empty memory the JSON still gets an empty "files" array built from listing.names.
    QStringList lines = listing.names;
    if (lines.isEmpty())
        lines << session.Text("Cli_NoFiles", {memoryText(session, memory)});
    session.Print(QJsonObject{{"memory", memoryKey(memory)},
                              {"files", QJsonArray::fromStringList(listing.names)},
                              {"space", spaceJson(*listing.space)}},
                  lines);
    return Success;
}

int space(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const auto closing = closingTsplPort(session.link);
    // One answer holds the figures of both memories.
    const TemplateListing listing = readListing(session, TsplMemory::Flash);
    QJsonObject json;
    QStringList lines;
    const QString spaceTemplate = session.Text("FormTempletManage_lblSpaceInfo");
    // Flash comes first, which fixes the order of the text lines. Both rounds parse the one answer
    // already read, so the printer is not asked again.
    for (const TsplMemory memory : {TsplMemory::Flash, TsplMemory::Dram}) {
        // readListing has insisted on figures for the memory it was asked about, the flash. Where
        // the answer yields none for a memory, a default MemorySpace is shown and the command goes
        // on.
        const MemorySpace space = ParseSpaceAnswer(listing.spaceAnswer, memory).value_or(MemorySpace{});
        json.insert(memoryKey(memory), spaceJson(space));
        lines << memoryText(session, memory) + QStringLiteral(": ") + SpaceText(spaceTemplate, space);
    }
    session.Print(json, lines);
    return Success;
}

int run(CliSession& session, const QStringList& arguments)
{
    // There is no --dram here: the name alone decides, and both memories are searched for it.
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const QString name = SingleArgument(session, parsed, "NAME");
    const auto closing = closingTsplPort(session.link);
    // The manager runs a file picked from a memory's list; so does this, from either memory.
    QString holder;
    // Flash is searched first and the search stops at the first hit, so a name present in both
    // memories is reported as "flash", and the DRAM is listed only when the flash lacks the name.
    for (const TsplMemory memory : {TsplMemory::Flash, TsplMemory::Dram}) {
        if (readListing(session, memory).names.contains(name)) {
            holder = memoryKey(memory);
            break;
        }
    }
    // memoryKey gives no empty string, so an empty holder means that neither list had the name.
    // The message therefore names both memories.
    if (holder.isEmpty())
        session.Fail(Failed,
                     session.Text("Cli_Err_NoSuchFile",
                                  {name, memoryText(session, TsplMemory::Flash) + QStringLiteral(" / ") +
                                             memoryText(session, TsplMemory::Dram)}));
    // The run command carries just the file name. The memory found above serves the report and is
    // not passed to the printer.
    sendCommand(session, TsplFileCommands::RunFile(name));
    // Nothing is read back after the command, so the output says that it was sent, not that the
    // file has printed.
    session.Print(QJsonObject{{"file", name}, {"memory", holder}}, {session.Text("Cli_Sent")});
    return Success;
}

// Stands behind the "delete" command word, which C++ reserves as a keyword. The order is: check
// the arguments, list, send one command, list again, compare.
int remove(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed =
        ParseArguments(session, arguments, {}, {QStringLiteral("all"), DramOption});
    const bool all = parsed.options.contains(QStringLiteral("all"));
    // Exactly one of NAME and --all must be given. With --all and a name both sides are true and
    // the command is refused; with neither both are false and it is refused too. One name alone
    // gives false against true and passes, while two names fail on the size test.
    if (all == !parsed.plain.isEmpty() || parsed.plain.size() > 1)
        session.Fail(UsageError, session.Text("Cli_Err_MissingArgument", {QStringLiteral("NAME | --all")}));
    const TsplMemory memory = memoryOf(parsed);
    const auto closing = closingTsplPort(session.link);
    // Needed with --all as well: this list says which names must have vanished afterwards and
    // which are reported as deleted.
    const QStringList before = readListing(session, memory).names;
    // The manager deletes a file picked from the memory's list.
    const QStringList doomed = all ? before : parsed.plain;
    // front() is reached only without --all, where the argument check has left exactly one name in
    // the list.
    if (!all && !before.contains(doomed.front()))
        session.Fail(Failed,
                     session.Text("Cli_Err_NoSuchFile", {doomed.front(), memoryText(session, memory)}));
    // With --all a single command clears the memory instead of one per file. It is sent even when
    // the list was empty; the report then names no deleted file.
    sendCommand(session, all ? TsplFileCommands::DeleteMemory(memory)
                             : TsplFileCommands::DeleteFile(memory, doomed.front()));
    // Read back, as the manager refreshes after every delete: the files must be gone.
    const QStringList after = readListing(session, memory).names;
    // Only names that were to go are looked for. A file that appears in the second list but was
    // not in the first does not fail the command; it shows up under "files".
    for (const QString& name : doomed) {
        if (after.contains(name))
            session.Fail(PrinterFailed, session.Text("Cli_Err_NotDeleted", {name}));
    }
    QStringList lines;
    for (const QString& name : doomed)
        lines << session.Text("Cli_Deleted", {name});
    session.Print(QJsonObject{{"memory", memoryKey(memory)},
                              {"deleted", QJsonArray::fromStringList(doomed)},
                              {"files", QJsonArray::fromStringList(after)}},
                  lines);
    return Success;
}

int download(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {}, {DramOption, OwnNameOption});
    RequireArguments(session, parsed, "FILE");
    // The paths are checked in a pass of their own, before a file's form is looked at and before
    // the port is used.
    for (const QString& path : parsed.plain)
        session.RequireExistingFile(path);
    // A file that does not name itself would be run as commands and stored nowhere: it
    // goes under its own name when asked to, and otherwise nothing is sent.
    QList<TsplFileSender::Entry> entries;
    // The list is completed before the port opens, so a refusal of the third file means that the
    // first two have not been sent either.
    for (const QString& path : parsed.plain) {
        // storeAs stays empty for a file that names itself; it is filled in below only for a plain
        // one.
        TsplFileSender::Entry entry{path, {}};
        if (TsplPreparedFiles::FormOfFile(path) == TsplPreparedFiles::FileForm::Plain) {
            // Worked out before the option is tested, because the refusal also tells the user
            // under which name the file would be stored.
            entry.storeAs = TsplPreparedFiles::StoredName(path);
            if (!parsed.options.contains(OwnNameOption))
                session.Fail(Failed, session.Text("Cli_Err_NotPrepared", {path, entry.storeAs}));
        }
        entries << entry;
    }
    const TsplMemory memory = memoryOf(parsed);
    PrinterLink& link = session.link;
    const auto closing = closingTsplPort(link);
    TsplFileSender sender(link, memory, entries);
    // Opening can fail on the printer's side or on a file's. The fault decides whether the link's
    // outcome or the path with its file error is reported.
    if (!sender.Open()) {
        if (sender.LastFault() == TsplFileSender::Fault::Printer)
            session.FailOutcome(sender.Outcome());
        session.Fail(Failed, session.Text("_Err_ReadFile", {sender.FailedPath(), sender.FileError()}));
    }
    // The callbacks hold the sender and the session by reference, so both have to live until
    // RunTransfer returns.
    const TransferRunner::End end = session.RunTransfer(
        [&] { return sender.SendNext(); }, 0,
        [&](qint64 done, qint64 total) {
            // Kilobytes are rounded up, so that a small file does not show as 0: 1 byte gives (1 +
            // 1023) / 1024 = 1, 1024 bytes give 1, and 1025 give 2.
            return session.Text("Cli_Progress_KB", {QString::number((done + 1023) / 1024),
                                                    QString::number((total + 1023) / 1024)});
        });
    // A file can also become unreadable while the transfer runs, so that fault is told apart here
    // again. Other ends are reported with the sender's outcome.
    if (end != TransferRunner::End::Finished) {
        if (sender.LastFault() == TsplFileSender::Fault::FileUnreadable)
            session.Fail(Failed, session.Text("_Err_ReadFile", {sender.FailedPath(), sender.FileError()}));
        session.FailOutcome(sender.Outcome());
    }
    // The manager shows the memory again once the download window closes.
    const TemplateListing listing = readListing(session, memory);
    // "sent" holds the paths as typed and "files" the names the printer lists now. The two can
    // differ, for instance after --own-name.
    session.Print(QJsonObject{{"memory", memoryKey(memory)},
                              {"sent", QJsonArray::fromStringList(parsed.plain)},
                              {"bytes", sender.BytesSent()},
                              {"files", QJsonArray::fromStringList(listing.names)}},
                  {session.Text("_DownloadSuccess")});
    return Success;
}

} // namespace

// The entries carry true before the function, and a feature after it, since these commands talk to
// the printer; the table in InfoCommands has false there and no feature. The help texts describe
// the JSON keys the functions print, so a changed key has to be changed in both places.
std::vector<Command> FileCommands()
{
    // The same word that the models command prints in its feature column, so a user can read there
    // which command group a printer offers.
    const QString files = FeatureWord(PrinterFeature::FileManagement);
    return {
        {{files, QStringLiteral("list")},
         "[--dram]",
         "the files in the printer's flash or DRAM",
         "Lists the files (label templates, programs) stored in the TSPL printer's flash, or with --dram in "
         "its DRAM, with the memory's space figures.\n\n"
         "JSON: {memory: \"flash\"|\"dram\", files: [names], space: {free, total}} (bytes)",
         true,
         list,
         PrinterFeature::FileManagement},
        {{files, QStringLiteral("space")},
         "",
         "free and total space of both memories",
         "Shows the free and total space of the printer's flash and DRAM.\n\n"
         "JSON: {flash: {free, total}, dram: {free, total}} (bytes)",
         true,
         space,
         PrinterFeature::FileManagement},
        {{files, QStringLiteral("run")},
         "NAME",
         "print a stored file",
         "Runs (prints) the file NAME, stored in flash or DRAM. A name the printer does not list is "
         "refused.\n\n"
         "JSON: {file, memory}",
         true,
         run,
         PrinterFeature::FileManagement},
        {{files, QStringLiteral("delete")},
         "NAME|--all [--dram]",
         "delete files",
         "Deletes the file NAME, or with --all every file, from the flash or with --dram from the DRAM, and "
         "reads the list back to make sure they are gone. A name the memory does not list is refused and "
         "nothing is sent.\n\nJSON: {memory, deleted: [names], files: [names left]}",
         true,
         remove,
         PrinterFeature::FileManagement},
        {{files, QStringLiteral("download")},
         "FILE... [--dram] [--own-name]",
         "send files into a memory",
         "Sends prepared files to the flash, or with --dram to the DRAM: each goes out after \"DOWNLOAD F,\" "
         "(\"DOWNLOAD \" for the DRAM) and itself holds the rest of the download command (the quoted "
         "name, and the size or the program lines). A file that does not begin with a quoted name is "
         "refused unless --own-name is given: it is then stored under its own file name in the printer's "
         "form (at most 8 characters, a dot and 3, upper case; other characters become _), sent as "
         "DOWNLOAD [F,]\"NAME\",size, and the file. Every file is checked before anything is "
         "sent. A progress bar shows on standard error when it is a terminal.\n\n"
         "JSON: {memory, sent: [paths], bytes, files: [names in the memory afterwards]}",
         true,
         download,
         PrinterFeature::FileManagement},
    };
}

} // namespace ppu::cli
