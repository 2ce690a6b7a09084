#pragma once

#include <QString>

namespace ppu {

// The locale whose Qt translation matches a language section of the language file:
// "2052" zh_CN, "1028" zh_TW, "1041" ja, everything else (English) en.
QString QtLocaleOfLanguage(const QString& languageId);

// Shows Qt's own texts (the standard buttons, "Show Details...", the file dialog, the
// error strings of images and files) in the language of the program's texts: installs
// Qt's translation of that language from the system's Qt translations, in place of the
// one installed before, and makes its locale the default one (dates, file types). English
// needs no translation. False when the translation is not installed.
bool InstallQtTranslations(const QString& languageId);

} // namespace ppu
