// The printer's parameter block by setting name: show, change, back up, restore, compare.
// Every setting is read and written through the printer's parameter form schema, with the
// same codings and checks as the form.
#include "CliSession.h"
#include "Commands.h"
#include "FormBlock.h"
#include "ParameterExchange.h"
#include "ParameterFamilies.h"
#include "ParameterLayout.h"
#include "SettingValues.h"
#include "SettingsFile.h"

#include "ConversionError.h"

#include <QJsonArray>
#include <QJsonObject>

namespace ppu::cli {
namespace {

// The printer's form, and its controls as offered for this printer.
struct Form {
    // A reference, not a copy: it points at the schema FormSchemaForPrinter found, which has to
    // outlive this object.
    const FormSchema& schema;
    // Held by value, because ControlsFor builds the list for the one printer. It has to travel
    // with the schema it was made from; the functions that show, change and compare settings take
    // the two together.
    std::vector<ControlSchema> controls;
};

// Goes by the name of the link's active printer, and needs no exchange with the printer.
Form formOf(CliSession& session)
{
    const QString& name = session.link.ActivePrinter.PrinterName;
    const FormSchema* schema = FormSchemaForPrinter(session.catalogue, name);
    // The schema is dereferenced right after this test, so Fail must not return. The message also
    // gives the form class, which tells the user what kind of form is lacking.
    if (schema == nullptr)
        session.Fail(Failed,
                     session.Text("Cli_Err_NoForm", {name, FormClassForPrinter(session.catalogue, name)}));
    return {*schema, ControlsFor(*schema, {name, session.catalogue, session.texts})};
}

// The commands read the printer's block through here, so a failed read ends them before they can
// compare, save or write anything.
QByteArray readBlock(CliSession& session, const Form& form)
{
    const FormBlockRead read = ReadFormBlock(session.link, form.schema);
    if (!read.Ok())
        session.FailOutcome(read.outcome);
    return read.block;
}

// Writes the block, reads it back and insists that the printer holds exactly it.
void writeAndVerify(CliSession& session, const Form& form, const QByteArray& block)
{
    const BlockExchangeResult written = WriteParameterBlock(session.link, form.schema.library, block);
    // A port that cannot be opened is told as such; once it was open, the settings did
    // not reach the printer.
    if (written.outcome.step == ExchangeStep::OpenPort)
        session.FailOutcome(written.outcome);
    if (!written.Ok())
        session.Fail(PrinterFailed, session.Text("_Err_ParaSet"));
    // Compared with SealedBlock(block), not with the block as passed in: where sealing changes a
    // byte, the plain block would differ from a correct read-back and the command would fail for
    // nothing.
    if (readBlock(session, form) != SealedBlock(block))
        session.Fail(PrinterFailed, session.Text("Cli_Err_NotVerified"));
}

// Turns a refusal into a sentence in the session's language. It is empty when RefusalProblem finds
// nothing to report, so callers ask Refused() first.
QString refusalText(const CliSession& session, const SettingRefusal& r)
{
    const SettingsFileProblem problem = RefusalProblem(r);
    return problem.Ok() ? QString() : session.Text(problem.key, problem.args);
}

// Fails with a settings file's problem in the session's language.
void failWith(CliSession& session, const SettingsFileProblem& problem)
{
    // Does nothing when there is no problem, so callers can hand over the result of a load or save
    // directly.
    if (!problem.Ok())
        session.Fail(Failed, session.Text(problem.key, problem.args));
}

// Shared by get and backup, so the JSON on the screen and the description beside a backup come
// from the same decoding.
QJsonObject describe(CliSession& session, const Form& form, const QByteArray& block)
{
    const ActivePrinterRecord& p = session.link.ActivePrinter;
    return DescribeSettings(form.schema, form.controls, block, p.PrinterName, p.LibraryModel);
}

QStringList settingLines(const std::vector<SettingValue>& values)
{
    QStringList lines;
    for (const SettingValue& v : values) {
        QString line = v.control + QStringLiteral(" = ") + v.value;
        // A hidden setting's line is replaced, not extended, so its value does not appear. A list
        // gets its choices added, and a number box its limits: value 8 with limits 1 and 15 ends
        // in "= 8    [1-15]". Other kinds show the value alone.
        if (!v.shown)
            line = v.control + QStringLiteral(" (not shown)");
        else if (v.kind == ControlKind::List)
            line += QStringLiteral("    [") + v.allowed.join(QStringLiteral(" | ")) + u']';
        else if (v.kind == ControlKind::NumberBox)
            line += QStringLiteral("    [%1-%2]").arg(v.lower).arg(v.upper);
        lines << line;
    }
    return lines;
}

// The caller names the two keys, as the sides mean different things: "before" and "after" for set
// and restore, "printer" and "file" for diff.
QJsonArray changesJson(const std::vector<SettingDifference>& changes, const char* before, const char* after)
{
    QJsonArray json;
    for (const SettingDifference& d : changes)
        json.append(QJsonObject{{"control", d.control}, {before, d.first}, {after, d.second}});
    return json;
}

QStringList changeLines(const std::vector<SettingDifference>& changes)
{
    QStringList lines;
    // The three texts go into one arg call. A setting's text may contain a percent sign, and with
    // chained calls a "%2" inside a value would be filled in as a place marker.
    for (const SettingDifference& d : changes)
        lines << QStringLiteral("%1: %2 -> %3").arg(d.control, d.first, d.second);
    return lines;
}

// The block with the settings stored into it as the form's Set stores them; a block the
// form cannot store (an address part that is no number from 0 to 255) is refused, as the
// form refuses it, before anything is written.
QByteArray storedBlock(CliSession& session, const Form& form, const PlainControls& shown,
                       const QByteArray& block)
{
    try {
        return StoreSettings(form.schema, shown, block);
    } catch (const ConversionError& error) {
        session.Fail(Failed, session.Text("Cli_Err_NotStored", {error.Describe(session.texts)}));
    }
    // Satisfies the return type. The callers do not test for an empty block; they count on Fail to
    // end the command.
    return {};
}

int get(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const Form form = formOf(session);
    // One read feeds both output forms, so JSON and text cannot show two different states of the
    // printer.
    const QByteArray block = readBlock(session, form);
    session.Print(describe(session, form, block),
                  settingLines(DecodeSettings(form.schema, form.controls, block)));
    return Success;
}

int set(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    RequireArguments(session, parsed, "CONTROL=VALUE");
    const Form form = formOf(session);
    // The changes are made over the block the printer holds now, so settings the user did not name
    // keep their present values.
    const QByteArray before = readBlock(session, form);
    // The working copy of the form. The assignments change it one after the other, each seeing
    // what the earlier ones left, and it becomes a block again only after the last.
    PlainControls shown = ShowBlock(form.schema, form.controls, before);
    for (const QString& assignment : parsed.plain) {
        // Splits at the first equals sign, so a value may contain more of them: "A=b=c" sets A to
        // "b=c". A missing sign gives -1 and an empty name, as in "=5", gives 0; both are refused.
        // "A=" passes on an empty value for ChangeSetting to judge.
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0)
            session.Fail(UsageError,
                         session.Text("Cli_Err_MissingArgument", {QStringLiteral("CONTROL=VALUE")}));
        const SettingRefusal refusal =
            ChangeSetting(form.schema, form.controls, shown, assignment.left(eq), assignment.mid(eq + 1));
        // One refused assignment drops the earlier ones too, since nothing is written inside the
        // loop.
        if (refusal.Refused())
            session.Fail(Failed, refusalText(session, refusal));
    }
    const QByteArray after = storedBlock(session, form, shown, before);
    // Taken from the two blocks and not from the arguments, so a setting assigned the value it
    // already had is not reported as changed.
    const std::vector<SettingDifference> changes = CompareSettings(form.schema, form.controls, before, after);
    // The bytes decide, not the list of changes: a difference that shows as no setting is still
    // written. Equal blocks are not written at all, which spares the printer a pointless write.
    if (after != before)
        writeAndVerify(session, form, after);
    QStringList lines = changeLines(changes);
    lines << session.Text("_ParaSet_OK");
    // "verified" holds on both paths: either writeAndVerify returned, so the read-back matched, or
    // the block just read from the printer already was the wanted one.
    session.Print(QJsonObject{{"changed", changesJson(changes, "before", "after")}, {"verified", true}},
                  lines);
    return Success;
}

int backup(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const QString path = SingleArgument(session, parsed, "FILE");
    const Form form = formOf(session);
    const QByteArray block = readBlock(session, form);
    // The saved bytes and their description come from the same read, so they belong together. A
    // failed save ends the command before the success message.
    failWith(session,
             SaveSettingsFile(path, block, SettingsFileDescription(describe(session, form, block), block)));
    session.Print(QJsonObject{{"file", path}, {"description", SettingsDescriptionPath(path)}},
                  {session.Text("Cli_BackedUp", {path, SettingsDescriptionPath(path)})});
    return Success;
}

// The file is checked against the form's schema here, for restore and diff alike. Both call this
// before they read the printer, so an unfit file ends the command without an exchange.
QByteArray loadBackup(CliSession& session, const Form& form, const QString& path)
{
    const LoadedSettings loaded = LoadSettingsFile(path, form.schema);
    failWith(session, loaded.problem);
    return loaded.block;
}

int restore(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const QString path = SingleArgument(session, parsed, "FILE");
    const Form form = formOf(session);
    const QByteArray saved = loadBackup(session, form, path);
    // A value no list offers would be shown, and so restored, as another one.
    if (const SettingRefusal unoffered = UnofferedValue(form.schema, form.controls, saved);
        unoffered.Refused())
        session.Fail(Failed, session.Text("Cli_Err_BackupValue", {path, refusalText(session, unoffered)}));
    // Read after the file has passed its checks. It supplies the bytes the form does not own and
    // the "before" side of the report.
    const QByteArray before = readBlock(session, form);
    // Only the settings the form owns come from the backup; bytes the form does not
    // edit stay as this printer holds them.
    QByteArray after;
    // Merges two blocks, unlike storedBlock, which stores a shown form into one. A conversion
    // error ends the command here, ahead of the write below.
    try {
        after = SettingsOverBlock(form.schema, form.controls, saved, before);
    } catch (const ConversionError& error) {
        session.Fail(Failed, session.Text("Cli_Err_NotStored", {error.Describe(session.texts)}));
    }
    // Lists what the restore changes on this printer; settings of the backup that it already has
    // do not appear.
    const std::vector<SettingDifference> changes = CompareSettings(form.schema, form.controls, before, after);
    // As in set, a printer that already holds the wanted bytes is not written to.
    if (after != before)
        writeAndVerify(session, form, after);
    QStringList lines = changeLines(changes);
    lines << session.Text("_ParaSet_OK");
    session.Print(QJsonObject{{"restored", changesJson(changes, "before", "after")}, {"verified", true}},
                  lines);
    return Success;
}

int diff(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const QString path = SingleArgument(session, parsed, "FILE");
    const Form form = formOf(session);
    const QByteArray saved = loadBackup(session, form, path);
    const QByteArray current = readBlock(session, form);
    // The printer's block goes first, so a line "X: 1 -> 2" means that the printer has 1 and the
    // file 2, the same direction in which restore would change it.
    const std::vector<SettingDifference> differences =
        CompareSettings(form.schema, form.controls, current, saved);
    QStringList lines = changeLines(differences);
    // For text output only; in JSON the "differences" array is simply empty.
    if (differences.empty())
        lines << session.Text("Cli_NoDifferences");
    session.Print(QJsonObject{{"differences", changesJson(differences, "printer", "file")}}, lines);
    // Differences are not an error: the result is Success with or without them, so a script has to
    // look at the output and not at the exit code.
    return Success;
}

} // namespace

std::vector<Command> ParamCommands()
{
    // The help of restore spells out 'param backup'; should FeatureWord give another word, that
    // text has to follow.
    const QString param = FeatureWord(PrinterFeature::ParameterSetting);
    return {
        {{param, QStringLiteral("get")},
         "",
         "the printer's settings by control name",
         "Reads the parameter block and shows every setting of the printer's parameter form, named by its "
         "control and valued as the form shows it, with the values it allows.",
         true,
         get,
         PrinterFeature::ParameterSetting},
        {{param, QStringLiteral("set")},
         "CONTROL=VALUE...",
         "change settings",
         "Reads the block, changes the named settings with the form's codings and checks (a value the form "
         "does not offer is refused and nothing is written), writes the block, reads it back and verifies "
         "it. A text must come back from its field as typed: at most as many characters as the field shows, "
         "each from '!' to U+00FF. A setting the form shows but never writes is refused by name, and so is "
         "a block the form cannot store (an address part that is no number from 0 to 255).",
         true,
         set,
         PrinterFeature::ParameterSetting},
        {{param, QStringLiteral("backup")},
         "FILE",
         "save the block and a readable description",
         "Writes the 256 bytes of the block to FILE and a JSON description (printer, model, family, date, "
         "settings, the block in hexadecimal) to FILE.json. Only regular files are written, never a device "
         "node or a pipe; the old FILE goes first, then the new FILE.json and FILE come in place, so no "
         "block ever stands beside another block's description.",
         true,
         backup,
         PrinterFeature::ParameterSetting},
        {{param, QStringLiteral("restore")},
         "FILE",
         "write a backup's settings back",
         "Writes the settings of a backup made with 'param backup' into the printer; refuses a file whose "
         "marker, checksum or form family does not fit the printer, a FILE that is not the block FILE.json "
         "holds, and a value no list of the form offers. Bytes the form does not edit stay as the "
         "printer holds them. The result is read back and verified.",
         true,
         restore,
         PrinterFeature::ParameterSetting},
        {{param, QStringLiteral("diff")},
         "FILE",
         "compare the printer with a backup",
         "Lists the settings in which the printer differs from a backup, by control name. A setting the form "
         "hides in either block is compared by its bytes.",
         true,
         diff,
         PrinterFeature::ParameterSetting},
    };
}

} // namespace ppu::cli
