/*
 * Writing goes in two stages: content is written and flushed under a temporary name, and takes its
 * target's place only once that has succeeded. Loading accepts a block only when its seal, the
 * copy inside its description and the form's family all agree. Failures travel back as a language
 * key with its texts, which ProblemText turns into a message; SettingsOverBlock instead lets the
 * exceptions of its checks pass to the caller.
 */
#include "SettingsFile.h"

#include "FileAccess.h"
#include "ParameterExchange.h"
#include "ParameterLayout.h"
#include "TextStore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>

namespace ppu {
namespace {

QJsonObject settingJson(const SettingValue& v)
{
    // These three members are common to every kind; the switch adds "kind" and, for lists and
    // number boxes, what the control allows.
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

// Writes the content to a new file beside the target; the caller puts it in place.
struct Staged {
    // Empty when `problem` is set. Otherwise the file outlives the function that made it, and the
    // caller must either put it in place or remove it.
    QString name;
    SettingsFileProblem problem;
};
Staged stageFile(const QString& target, const QByteArray& content)
{
    // Qt replaces the XXXXXX with characters that make the name unique, so the new file lies in
    // the target's own folder and overwrites nothing there.
    QTemporaryFile file(target + QStringLiteral(".XXXXXX"));
    // The file has to survive this object, which would otherwise delete it on return; each failure
    // path below therefore removes it by hand.
    file.setAutoRemove(false);
    if (!file.open())
        return {{}, {"Cli_Err_WriteFile", {target, file.errorString()}}};
    // A short write, as on a full disk, counts as a failure just like a failed flush.
    const bool written = file.write(content) == content.size() && FlushToDisk(file);
    // Taken before close(), which resets the error text.
    const QString reason = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(file.fileName());
        return {{}, {"Cli_Err_WriteFile", {target, reason}}};
    }
    // Temporary files are created for their owner alone; once in place, the file should be
    // readable by others too.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    return {file.fileName(), {}};
}

struct FileContent {
    QByteArray bytes;
    SettingsFileProblem problem;
};
FileContent loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, {"Cli_Err_ReadFile", {path, file.errorString()}}};
    // A block is 256 bytes and its description a few kilobytes; anything far larger is
    // not a settings file and is not read whole.
    const QByteArray content = file.read(1 << 20);
    // The read stops at 1048576 bytes, so anything still left means the file is larger than that
    // and it is refused.
    if (!file.atEnd())
        return {{}, {"Cli_Err_NotABackup", {path}}};
    return {content, {}};
}

} // namespace

QString SettingsDescriptionPath(const QString& file)
{
    return file + QStringLiteral(".json");
}

QJsonObject DescribeSettings(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             const QByteArray& block, const QString& printer, const QString& model)
{
    QJsonArray settings;
    for (const SettingValue& v : DecodeSettings(schema, controls, block))
        settings.append(settingJson(v));
    return {{"printer", printer},
            {"model", model},
            {"family", schema.family},
            {"form", schema.formClass},
            {"settings", settings}};
}

QByteArray SettingsFileDescription(QJsonObject description, const QByteArray& block)
{
    // Local time in ISO form. The description is taken by value, so the caller's object gets
    // neither this nor the block.
    description.insert("date", QDateTime::currentDateTime().toString(Qt::ISODate));
    // Two digits per byte, so 256 bytes give 512 characters. LoadSettingsFile compares this copy
    // with the block file to tell whether the two belong together.
    description.insert("block", QString::fromLatin1(block.toHex()));
    return QJsonDocument(description).toJson(QJsonDocument::Indented);
}

bool IsRegularFileTarget(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows links, so it is false for a link whose target is gone; isSymLink() catches
    // that case and the path is refused. A link to a regular file passes, as does a path where
    // nothing is.
    return !((info.exists() || info.isSymLink()) && !info.isFile());
}

SettingsFileProblem SaveRegularFile(const QString& path, const QByteArray& content, const char* notRegularKey)
{
    if (!IsRegularFileTarget(path))
        return {notRegularKey, {path}};
    const Staged staged = stageFile(path, content);
    if (!staged.problem.Ok())
        return staged.problem;
    // The target is replaced only here, after the whole content is on disk; if that fails, the
    // staged file is removed so none is left lying beside it.
    if (const QString why = PutFileInPlace(staged.name, path); !why.isEmpty()) {
        QFile::remove(staged.name);
        return {"Cli_Err_WriteFile", {path, why}};
    }
    return {};
}

SettingsFileProblem SaveSettingsFile(const QString& path, const QByteArray& block,
                                     const QByteArray& description)
{
    const QString jsonPath = SettingsDescriptionPath(path);
    // Both targets are checked before anything is written, so a refusal for either leaves the old
    // pair as it was.
    for (const QString& target : {path, jsonPath}) {
        if (!IsRegularFileTarget(target))
            return {"Cli_Err_NotARegularFile", {target}};
    }
    // Both files are staged before the old block is touched: a full disk or a folder that cannot
    // be written shows up while the old pair is still whole.
    const Staged json = stageFile(jsonPath, description);
    if (!json.problem.Ok())
        return json.problem;
    const Staged staged = stageFile(path, block);
    if (!staged.problem.Ok()) {
        QFile::remove(json.name);
        return staged.problem;
    }
    // Clears both staged files whichever step failed; removing one that has already been moved
    // merely returns false.
    const auto fail = [&](const QString& target, const QString& why) {
        QFile::remove(json.name);
        QFile::remove(staged.name);
        return SettingsFileProblem{"Cli_Err_WriteFile", {target, why}};
    };
    // Without a block at `path`, an interruption from here on leaves at most a description alone,
    // which LoadSettingsFile reports as unreadable instead of pairing it with the wrong block.
    QFile old(path);
    if (old.exists() && !old.remove())
        return fail(path, old.errorString());
    if (const QString why = PutFileInPlace(json.name, jsonPath); !why.isEmpty())
        return fail(jsonPath, why);
    if (const QString why = PutFileInPlace(staged.name, path); !why.isEmpty()) {
        // The new description is already in place but its block is not, so it would describe a
        // file that does not exist.
        QFile::remove(jsonPath);
        return fail(path, why);
    }
    return {};
}

LoadedSettings LoadSettingsFile(const QString& path, const FormSchema& schema)
{
    const FileContent block = loadFile(path);
    if (!block.problem.Ok())
        return {{}, {}, block.problem};
    // The seal is checked before the description is opened, so a file of another sort is reported
    // as such and not as one lacking its description.
    if (!IsSealedBlock(block.bytes))
        return {{}, {}, {"Cli_Err_NotABackup", {path}}};
    const QString jsonPath = SettingsDescriptionPath(path);
    const FileContent json = loadFile(jsonPath);
    if (!json.problem.Ok())
        return {{}, {}, json.problem};
    const QJsonObject description = QJsonDocument::fromJson(json.bytes).object();
    const QString family = description.value("family").toString();
    // Malformed JSON yields an empty object, hence an empty block here, and ends in this refusal
    // as well; a sealed block never equals it.
    if (QByteArray::fromHex(description.value("block").toString().toLatin1()) != block.bytes)
        return {{}, family, {"Cli_Err_TornBackup", {path, jsonPath}}};
    if (family != schema.family)
        return {{}, family, {"Cli_Err_OtherFamily", {path, family, schema.family}}};
    return {block.bytes, family, {}};
}

SettingsFileProblem RefusalProblem(const SettingRefusal& r)
{
    using Reason = SettingRefusal::Reason;
    switch (r.reason) {
    case Reason::UnknownSetting:
        return {"Cli_Err_UnknownSetting", {r.control, r.allowed.join(QStringLiteral(", "))}};
    case Reason::NotShown:
        return {"Cli_Err_SettingNotShown", {r.control}};
    case Reason::NotAnItem:
        return {"Cli_Err_NotAnItem", {r.control, r.value, r.allowed.join(QStringLiteral(" | "))}};
    // Both reasons carry the box's limits, so one message serves them.
    case Reason::NotANumber:
    case Reason::OutOfRange:
        return {"Cli_Err_OutOfRange",
                {r.control, r.value, QString::number(r.lower), QString::number(r.upper)}};
    case Reason::NotABoolean:
        return {"Cli_Err_NotABoolean", {r.control, r.value}};
    case Reason::NotWritten:
        return {"Cli_Err_NotWritten", {r.control}};
    case Reason::TextNotKept:
        return {"Cli_Err_TextNotKept", {r.control, r.value, QString::number(r.upper)}};
    case Reason::AsciiTextNotKept:
        return {"Cli_Err_AsciiTextNotKept", {r.control, r.value, QString::number(r.upper)}};
    case Reason::None:
        break;
    }
    // Reached for Reason::None: a problem without a key, for which Ok() is true.
    return {};
}

QString ProblemText(const TextStore& texts, const SettingsFileProblem& problem)
{
    if (problem.Ok())
        return {};
    const QString key = QString::fromLatin1(problem.key);
    // Keys with a leading underscore are looked up among the global texts, the others through
    // TextOf.
    QString text = key.startsWith(u'_') ? texts.Global(key) : texts.TextOf(key);
    if (text.isEmpty())
        text = key;
    // Arguments count from 0 and placeholders from 1, so args[0] replaces %1.
    for (qsizetype i = 0; i < problem.args.size(); ++i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), problem.args[i]);
    return text;
}

QByteArray SettingsOverBlock(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             const QByteArray& saved, const QByteArray& printerBlock)
{
    const PlainControls shown = ShowBlock(schema, controls, saved);
    // Both checks throw before anything is stored.
    CheckNumberLimits(schema, shown);
    CheckTextFields(schema, shown);
    QByteArray block = printerBlock;
    ReplacePrintSetting(schema.layout, shown, block);
    // Sealed last, because the checksum has to cover the bytes just replaced.
    return SealedBlock(block);
}

} // namespace ppu
