#pragma once

#include <QString>
#include <QStringList>

namespace ppu {

// Reads values from ini files with the lookup rules of the program's data files:
// section and key names match without regard to case, the value is the text after
// the first "=" with surrounding blanks removed and one pair of enclosing quotes
// dropped, and a missing file, section or key gives the empty text.
//
// Parsed files are cached by path, size and modification time, so an edit of the
// file shows on the next call while repeated lookups stay cheap.
class IniFile {
public:
    static QString ReadValue(const QString& path, const QString& section, const QString& key);
    // The values of several keys of one section, in the order of the keys, from one look
    // at the file.
    static QStringList ReadValues(const QString& path, const QString& section, const QStringList& keys);
    // The same lookup in the bytes of an ini file (UTF-8, a byte-order mark ignored).
    static QString ValueIn(const QByteArray& content, const QString& section, const QString& key);

    // Drops every cached file (tests that rewrite a file within one clock tick use it).
    static void ClearCache();
};

} // namespace ppu
