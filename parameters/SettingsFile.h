#pragma once

#include "FormSchema.h"
#include "SettingValues.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace ppu {

// A settings file: the printer's 256-byte parameter block in FILE and a readable
// description of it in FILE.json (printer, model, family, form, date, every setting, the
// block in hexadecimal). The windows and printer-cli write and read the same pair.

// What went wrong, as a language key and the texts for its %1, %2, ...; no key when
// nothing did.
struct SettingsFileProblem {
    const char* key = nullptr;
    QStringList args;

    bool Ok() const { return key == nullptr; }
};

QString SettingsDescriptionPath(const QString& file);

// The description of a block as its printer's form shows it, without date and block.
QJsonObject DescribeSettings(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             const QByteArray& block, const QString& printer, const QString& model);

// The description as the file holds it: the date and the block added.
QByteArray SettingsFileDescription(QJsonObject description, const QByteArray& block);

// Writes the pair. Only regular files are written (never a device node or a pipe); the
// old block goes first, then the new description and the new block come in place, so no
// moment leaves a block beside another block's description.
SettingsFileProblem SaveSettingsFile(const QString& path, const QByteArray& block,
                                     const QByteArray& description);

// A file goes only where nothing is or a regular file is: never in place of a folder, a
// device node or a pipe (which would take it away from the system, or wait for a reader).
bool IsRegularFileTarget(const QString& path);

// Writes one regular file whole: the content goes to a new file beside it, reaches the
// disk, and then takes the old one's place, so the file holds either the old content or
// the new, never a part. Refused (Cli_Err_NotARegularFile, or notRegularKey when given)
// where anything but a regular file is.
SettingsFileProblem SaveRegularFile(const QString& path, const QByteArray& content,
                                    const char* notRegularKey = "Cli_Err_NotARegularFile");

// A settings file that fits a form: 256 bytes with the marker and a right checksum, the
// block its description holds, made from a printer of the form's family.
struct LoadedSettings {
    QByteArray block; // empty unless the file fits
    QString family;   // the family the description names
    SettingsFileProblem problem;
};
LoadedSettings LoadSettingsFile(const QString& path, const FormSchema& schema);

// The language key and texts of a refused setting value.
SettingsFileProblem RefusalProblem(const SettingRefusal& refusal);

// Formats a problem in the current language: the key's text with its %n replaced (the
// key itself when the language file lacks it).
class TextStore;
QString ProblemText(const TextStore& texts, const SettingsFileProblem& problem);

// The settings of `saved` that the form owns, stored over the printer's block the way the
// form's Set stores them: bytes the form does not edit stay as the printer holds them.
// The values are checked as the form's Set checks them; a ConversionError says why one
// cannot be stored.
QByteArray SettingsOverBlock(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             const QByteArray& saved, const QByteArray& printerBlock);

} // namespace ppu
