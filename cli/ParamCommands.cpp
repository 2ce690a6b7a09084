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

#include "ConversionError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ppu::cli {
namespace {

// The printer's form, and its controls as offered for this printer.
struct Form {
    const FormSchema& schema;
    std::vector<ControlSchema> controls;
};

Form formOf(CliSession& session)
{
    const QString& name = session.link.ActivePrinter.PrinterName;
    const FormSchema* schema = FormSchemaForPrinter(session.catalogue, name);
    if (schema == nullptr)
        session.Fail(Failed,
                     session.Text("Cli_Err_NoForm", {name, FormClassForPrinter(session.catalogue, name)}));
    return {*schema, ControlsFor(*schema, {name, session.catalogue, session.texts})};
}

QByteArray readBlock(CliSession& session, const Form& form)
{
    const FormBlockRead read = ReadFormBlock(session.link, form.schema);
    if (read.reason == u"_Err_OpenPort" || read.reason == u"_Err_CreatePrinter")
        session.FailLibrary(read.reason.toLatin1().constData(), read.code, form.schema.library);
    if (!read.Ok())
        session.Fail(PrinterFailed, session.texts.Global(read.reason), read.reason);
    return read.block;
}

// Writes the block, reads it back and insists that the printer holds exactly it.
void writeAndVerify(CliSession& session, const Form& form, const QByteArray& block)
{
    const BlockExchangeResult written = WriteParameterBlock(session.link, form.schema.library, block);
    if (written.reason == u"_Err_OpenPort")
        session.FailLibrary("_Err_OpenPort", written.code, form.schema.library);
    if (!written.Ok())
        session.Fail(PrinterFailed, session.Text("_Err_ParaSet"));
    if (readBlock(session, form) != SealedBlock(block))
        session.Fail(PrinterFailed, session.Text("Cli_Err_NotVerified"));
}

QString refusalText(const CliSession& session, const SettingRefusal& r)
{
    using Reason = SettingRefusal::Reason;
    switch (r.reason) {
    case Reason::UnknownSetting:
        return session.Text("Cli_Err_UnknownSetting", {r.control, r.allowed.join(QStringLiteral(", "))});
    case Reason::NotShown:
        return session.Text("Cli_Err_SettingNotShown", {r.control});
    case Reason::NotAnItem:
        return session.Text("Cli_Err_NotAnItem", {r.control, r.value, r.allowed.join(QStringLiteral(" | "))});
    case Reason::NotANumber:
    case Reason::OutOfRange:
        return session.Text("Cli_Err_OutOfRange",
                            {r.control, r.value, QString::number(r.lower), QString::number(r.upper)});
    case Reason::NotABoolean:
        return session.Text("Cli_Err_NotABoolean", {r.control, r.value});
    case Reason::NotWritten:
        return session.Text("Cli_Err_NotWritten", {r.control});
    case Reason::TextNotKept:
        return session.Text("Cli_Err_TextNotKept", {r.control, r.value, QString::number(r.upper)});
    case Reason::AsciiTextNotKept:
        return session.Text("Cli_Err_AsciiTextNotKept", {r.control, r.value, QString::number(r.upper)});
    case Reason::None:
        break;
    }
    return {};
}

QJsonObject settingJson(const SettingValue& v)
{
    QJsonObject o{{"control", v.control}, {"value", v.value}, {"shown", v.shown}};
    switch (v.kind) {
    case ControlKind::List:
        o.insert("kind", "list");
        o.insert("allowed", QJsonArray::fromStringList(v.allowed));
        break;
    case ControlKind::NumberBox:
        o.insert("kind", "number");
        o.insert("lower", v.lower);
        o.insert("upper", v.upper);
        break;
    case ControlKind::CheckBox:
        o.insert("kind", "check");
        break;
    case ControlKind::TextBox:
        o.insert("kind", "text");
        break;
    }
    return o;
}

QJsonObject describe(CliSession& session, const Form& form, const QByteArray& block)
{
    QJsonArray settings;
    for (const SettingValue& v : DecodeSettings(form.schema, form.controls, block))
        settings.append(settingJson(v));
    const ActivePrinterRecord& p = session.link.ActivePrinter;
    return {{"printer", p.PrinterName},
            {"model", p.LibraryModel},
            {"family", form.schema.family},
            {"form", form.schema.formClass},
            {"settings", settings}};
}

QStringList settingLines(const std::vector<SettingValue>& values)
{
    QStringList lines;
    for (const SettingValue& v : values) {
        QString line = v.control + QStringLiteral(" = ") + v.value;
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
    for (const SettingDifference& d : changes)
        lines << QStringLiteral("%1: %2 -> %3").arg(d.control, d.first, d.second);
    return lines;
}

// The block with the settings stored into it as the form's Set stores them; a block the
// form cannot store (an address part that is no number from 0 to 255) is refused, as the
// form refuses it, before anything is written.
QByteArray storedBlock(CliSession& session, const Form& form, const PlainControls& shown, QByteArray block)
{
    try {
        CheckNumberLimits(form.schema, shown);
        CheckTextFields(form.schema, shown);
        ReplacePrintSetting(form.schema.layout, shown, block);
    } catch (const ConversionError& error) {
        session.Fail(Failed, session.Text("Cli_Err_NotStored", {error.Describe(session.texts)}));
    }
    return SealedBlock(block);
}

int get(CliSession& session, const QStringList& arguments)
{
    ParseArguments(session, arguments, {});
    const Form form = formOf(session);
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
    const QByteArray before = readBlock(session, form);
    PlainControls shown = ShowBlock(form.schema, form.controls, before);
    for (const QString& assignment : parsed.plain) {
        const qsizetype eq = assignment.indexOf(u'=');
        if (eq <= 0)
            session.Fail(UsageError,
                         session.Text("Cli_Err_MissingArgument", {QStringLiteral("CONTROL=VALUE")}));
        const SettingRefusal refusal =
            ChangeSetting(form.schema, form.controls, shown, assignment.left(eq), assignment.mid(eq + 1));
        if (refusal.Refused())
            session.Fail(Failed, refusalText(session, refusal));
    }
    const QByteArray after = storedBlock(session, form, shown, before);
    const std::vector<SettingDifference> changes = CompareSettings(form.schema, form.controls, before, after);
    if (after != before)
        writeAndVerify(session, form, after);
    QStringList lines = changeLines(changes);
    lines << session.Text("_ParaSet_OK");
    session.Print(QJsonObject{{"changed", changesJson(changes, "before", "after")}, {"verified", true}},
                  lines);
    return Success;
}

QString jsonPathOf(const QString& file)
{
    return file + QStringLiteral(".json");
}

// A backup goes only where nothing is or a regular file is: putting a file in place of a
// device node or a pipe would take it away from the system.
void requireRegularTarget(CliSession& session, const QString& path)
{
    const QFileInfo info(path);
    if ((info.exists() || info.isSymLink()) && !info.isFile())
        session.Fail(Failed, session.Text("Cli_Err_NotARegularFile", {path}));
}

// Writes the content to a new file beside the target and returns its name; the caller
// puts it in place.
QString stageFile(CliSession& session, const QString& target, const QByteArray& content)
{
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        session.Fail(Failed, session.Text("Cli_Err_WriteFile", {target, file.errorString()}));
    const bool written = file.write(content) == content.size() && file.flush() && ::fsync(file.handle()) == 0;
    const QString reason = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(file.fileName());
        session.Fail(Failed, session.Text("Cli_Err_WriteFile", {target, reason}));
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    return file.fileName();
}

// Puts the block and its description in place so that no moment leaves a block beside a
// description of another: the old block goes first, then the new description comes, then
// the new block. An interruption leaves a description without its block, which no
// restore takes.
void saveBackup(CliSession& session, const QString& path, const QByteArray& block,
                const QByteArray& description)
{
    const QString jsonPath = jsonPathOf(path);
    requireRegularTarget(session, path);
    requireRegularTarget(session, jsonPath);
    const QString stagedJson = stageFile(session, jsonPath, description);
    const QString stagedBlock = stageFile(session, path, block);
    const auto fail = [&](const QString& target, const QString& why) {
        QFile::remove(stagedJson);
        QFile::remove(stagedBlock);
        session.Fail(Failed, session.Text("Cli_Err_WriteFile", {target, why}));
    };
    QFile old(path);
    if (old.exists() && !old.remove())
        fail(path, old.errorString());
    if (::rename(QFile::encodeName(stagedJson).constData(), QFile::encodeName(jsonPath).constData()) != 0)
        fail(jsonPath, QString::fromLocal8Bit(std::strerror(errno)));
    if (::rename(QFile::encodeName(stagedBlock).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(jsonPath);
        fail(path, why);
    }
}

QByteArray loadFile(CliSession& session, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        session.Fail(Failed, session.Text("Cli_Err_ReadFile", {path, file.errorString()}));
    // A backup is 256 bytes and its description a few kilobytes; anything far larger
    // is not one of ours and is not read whole.
    const QByteArray content = file.read(1 << 20);
    if (!file.atEnd())
        session.Fail(Failed, session.Text("Cli_Err_NotABackup", {path}));
    return content;
}

int backup(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {});
    const QString path = SingleArgument(session, parsed, "FILE");
    const Form form = formOf(session);
    const QByteArray block = readBlock(session, form);
    QJsonObject description = describe(session, form, block);
    description.insert("date", QDateTime::currentDateTime().toString(Qt::ISODate));
    description.insert("block", QString::fromLatin1(block.toHex()));
    saveBackup(session, path, block, QJsonDocument(description).toJson(QJsonDocument::Indented));
    session.Print(QJsonObject{{"file", path}, {"description", jsonPathOf(path)}},
                  {session.Text("Cli_BackedUp", {path, jsonPathOf(path)})});
    return Success;
}

// A backup that fits the printer: 256 bytes with the marker and a right checksum, the
// block its description holds, made from a printer of the same parameter form family.
QByteArray loadBackup(CliSession& session, const Form& form, const QString& path)
{
    const QByteArray block = loadFile(session, path);
    if (!IsSealedBlock(block))
        session.Fail(Failed, session.Text("Cli_Err_NotABackup", {path}));
    const QJsonObject description = QJsonDocument::fromJson(loadFile(session, jsonPathOf(path))).object();
    const QString family = description.value("family").toString();
    if (QByteArray::fromHex(description.value("block").toString().toLatin1()) != block)
        session.Fail(Failed, session.Text("Cli_Err_TornBackup", {path, jsonPathOf(path)}));
    if (family != form.schema.family)
        session.Fail(Failed, session.Text("Cli_Err_OtherFamily", {path, family, form.schema.family}));
    return block;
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
    const QByteArray before = readBlock(session, form);
    // Only the settings the form owns come from the backup; bytes the form does not
    // edit stay as this printer holds them.
    const PlainControls shown = ShowBlock(form.schema, form.controls, saved);
    const QByteArray after = storedBlock(session, form, shown, before);
    const std::vector<SettingDifference> changes = CompareSettings(form.schema, form.controls, before, after);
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
    const std::vector<SettingDifference> differences =
        CompareSettings(form.schema, form.controls, current, saved);
    QStringList lines = changeLines(differences);
    if (differences.empty())
        lines << session.Text("Cli_NoDifferences");
    session.Print(QJsonObject{{"differences", changesJson(differences, "printer", "file")}}, lines);
    return Success;
}

} // namespace

std::vector<Command> ParamCommands()
{
    const QString param = QStringLiteral("param");
    return {
        {{param, QStringLiteral("get")},
         "",
         "the printer's settings by control name",
         "Reads the parameter block and shows every setting of the printer's parameter form, named by its "
         "control and valued as the form shows it, with the values it allows.",
         true,
         get},
        {{param, QStringLiteral("set")},
         "CONTROL=VALUE...",
         "change settings",
         "Reads the block, changes the named settings with the form's codings and checks (a value the form "
         "does not offer is refused and nothing is written), writes the block, reads it back and verifies "
         "it. A text must come back from its field as typed: at most as many characters as the field shows, "
         "each from '!' to U+00FF. A setting the form shows but never writes is refused by name, and so is "
         "a block the form cannot store (an address part that is no number from 0 to 255).",
         true,
         set},
        {{param, QStringLiteral("backup")},
         "FILE",
         "save the block and a readable description",
         "Writes the 256 bytes of the block to FILE and a JSON description (printer, model, family, date, "
         "settings, the block in hexadecimal) to FILE.json. Only regular files are written, never a device "
         "node or a pipe; the old FILE goes first, then the new FILE.json and FILE come in place, so no "
         "block ever stands beside another block's description.",
         true,
         backup},
        {{param, QStringLiteral("restore")},
         "FILE",
         "write a backup's settings back",
         "Writes the settings of a backup made with 'param backup' into the printer; refuses a file whose "
         "marker, checksum or form family does not fit the printer, a FILE that is not the block FILE.json "
         "holds, and a value no list of the form offers. Bytes the form does not edit stay as the "
         "printer holds them. The result is read back and verified.",
         true,
         restore},
        {{param, QStringLiteral("diff")},
         "FILE",
         "compare the printer with a backup",
         "Lists the settings in which the printer differs from a backup, by control name. A setting the form "
         "hides in either block is compared by its bytes.",
         true,
         diff},
    };
}

} // namespace ppu::cli
