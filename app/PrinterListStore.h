#pragma once

#include "AnsiCodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

namespace ppu {

class TextStore;

// A failure of the printer list file: it cannot be read or written, it has no entry to
// start with, or a line is not a complete entry. The message shown to the user is a
// language key with its values ("%1", "%2", ...); a value may itself be the text of a
// key (reasonKey stands for the second value).
class PrinterListError : public std::runtime_error {
public:
    PrinterListError(QString key, QStringList values, QString reasonKey = {});
    const QString& Key() const { return key_; }
    const QStringList& Values() const { return values_; }
    // The message in the user's language.
    QString Describe(const TextStore& texts) const;

private:
    QString key_;
    QStringList values_;
    QString reasonKey_;
};

// A line that the code page of a printer list cannot hold: writing it would turn
// the characters into '?' for good, so nothing is written.
class PrinterListEncodingError : public PrinterListError {
public:
    PrinterListEncodingError(const QString& path, QString characters, QByteArray codePage);
    const QString& characters() const { return characters_; }
    const QByteArray& codePage() const { return codePage_; }

private:
    QString characters_;
    QByteArray codePage_;
};

struct PrinterEntry;

// Where the first three fields of a printer list line end (the positions of the
// separators, the last one at the line's end when it has no fourth field): a long list
// is kept as its lines, and a field is cut out when it is shown.
struct EntryFields {
    qsizetype nameEnd = 0, typeEnd = 0, portEnd = 0;

    // Throws PrinterListError when the line has fewer than three fields.
    static EntryFields Of(const QString& line);
    // The same for a line as text or as its UTF-8 bytes (a '|' byte is never part of a
    // multi-byte character); nothing when the line has fewer than three fields.
    static std::optional<EntryFields> Find(QStringView line);
    static std::optional<EntryFields> Find(QByteArrayView line);
    PrinterEntry EntryOf(const QString& line) const;
    QString Field(const QString& line, int field) const;
};

// One line of the printer list: name, port type and port string joined by "|".
struct PrinterEntry {
    QString PrinterName;
    QString PortType;   // "USB", "COM", "LPT" or "NET"
    QString PortString; // handed to the printer library unchanged

    QString Line() const { return FormatPrinterEntry(PrinterName, PortType, PortString); }
    static QString FormatPrinterEntry(const QString& name, const QString& portType, const QString& portString)
    {
        return name + QLatin1Char('|') + portType + QLatin1Char('|') + portString;
    }
    // The first three fields of a line; fields after the third are ignored. Throws
    // PrinterListError when the line has fewer than three.
    static PrinterEntry Parse(const QString& line);
};

// The non-blank lines of a printer list as loaded for the main window. A UTF-8 list
// is kept as its bytes and where each line lies in them, so a list of many thousand
// entries costs no text per line until a line is shown; a list in an old code page
// is kept as its decoded lines.
class ListLines {
public:
    ListLines() = default;
    explicit ListLines(QStringList decoded) : decoded_(std::move(decoded)) {}
    ListLines(QByteArray utf8, QList<std::pair<qsizetype, qsizetype>> spans)
        : utf8_(std::move(utf8)), spans_(std::move(spans)), isUtf8_(true)
    {
    }

    qsizetype size() const { return isUtf8_ ? spans_.size() : decoded_.size(); }
    bool isEmpty() const { return size() == 0; }
    // True when the lines are spans of UTF-8 bytes (Bytes(), Span()), false when
    // they are decoded text (Decoded()).
    bool IsUtf8() const { return isUtf8_; }
    const QByteArray& Bytes() const { return utf8_; }
    std::pair<qsizetype, qsizetype> Span(qsizetype i) const { return spans_.at(i); }
    const QStringList& Decoded() const { return decoded_; }
    // Line i as text.
    QString Text(qsizetype i) const;
    QStringList Texts() const;

private:
    QByteArray utf8_;
    QList<std::pair<qsizetype, qsizetype>> spans_; // start and length in utf8_
    QStringList decoded_;
    bool isUtf8_ = false;
};

// The user's printer list "PrinterList.txt": one entry per line, each line ended
// by CR LF; blank lines are skipped when reading. A new list is UTF-8 without
// byte-order mark. A list that is not valid UTF-8 was written in the system's code
// page by an older installation: it is read in that code page and stays in it, so
// that installation can still read it. Lines a change does not touch are written
// back byte for byte; a new or changed line the list's code page cannot hold is
// refused with PrinterListEncodingError.
// Every change writes a complete new file and then puts it in place of the old
// one, so a failed write (full disk, no permission) leaves the previous list
// untouched and throws PrinterListError. Only where the folder allows no new file
// but the list itself is writable is the list written in place.
class PrinterListStore {
public:
    // legacyCodePage: the code page of lists that are not UTF-8.
    explicit PrinterListStore(QString path, QByteArray legacyCodePage = AnsiCodePage::Current())
        : path_(std::move(path)), legacyCodePage_(std::move(legacyCodePage))
    {
    }

    const QString& Path() const { return path_; }
    bool Exists() const;

    // The non-blank lines in file order; none when the file is missing.
    QStringList Lines() const;
    // The same lines, each parsed as the main window parses it; none when the file is
    // missing. Throws PrinterListError when the file is there but cannot be read (a
    // folder, a pipe, a read error) or a line is no complete entry.
    QList<PrinterEntry> Entries() const;

    // The lines of the list, creating the first-run entry (the first company
    // printer on USB) when the file is missing, empty or blank. With no company
    // printer the file is created empty and PrinterListError is thrown; so it is,
    // leaving the file alone, when the file is there but cannot be read.
    ListLines LoadWithFirstRunEntry(const QStringList& companyPrinterList);

    // Adds a line at the end; the existing content stays as it is.
    void AppendPrinterEntry(const QString& line);

    // Rows are the non-blank lines of the list as this store last read it (loading it
    // for the main window) or wrote it. Two copies of the utility, or the utility and
    // printer-cli, may change the list meanwhile: before writing, the store reads the
    // list again, and when it has changed the row stands for the entry that was on it
    // then, found again by its line wherever it is now. When that entry is gone nothing
    // is written and EntryGone is returned. A store that has not read the list yet takes
    // the row in the list as it is.
    static constexpr int EntryGone = -1;
    // Puts the line in place of the entry and writes the list back without blank lines.
    // Returns the row the entry has in the list written, or EntryGone.
    int ReplacePrinterEntry(int row, const QString& line);
    // Removes the entry and writes the list back without blank lines. Returns the row the
    // entry had, or EntryGone.
    int DeletePrinterEntry(int row);
    // Writes exactly these lines; those read from the list keep their bytes.
    void RewritePrinterList(const QStringList& lines);

    // The code page the list is kept in: "UTF-8", or the legacy code page.
    QByteArray Encoding() const;

private:
    struct Content;
    // What a read keeps of each line: its text and its bytes (which a change writes back
    // unchanged), its text only, or for a UTF-8 list only where it lies in the bytes.
    enum class Keep { TextAndBytes, Text, Spans };
    Content read(Keep keep = Keep::TextAndBytes) const;
    // The lines of list.bytes, as read() keeps them.
    void parse(Content& list, Keep keep) const;
    // Where the entry of a row (see ReplacePrinterEntry) lies in the list as it is now.
    int locate(const Content& now, int row) const;
    // Reads the list, finds the entry of the row and, when it is still there, lets
    // `change` edit the lines' bytes and writes them back. Returns the entry's index in
    // the list read, or EntryGone.
    int
    changeEntry(int row,
                const std::function<void(const Content& list, int index, QList<QByteArray>& lines)>& change);
    [[noreturn]] void throwUnreadable(const Content& list) const;
    void write(const Content& before, const QList<QByteArray>& lines);
    QByteArray encode(const Content& list, const QString& line) const;
    void writeAtomically(const QByteArray& content);

    QString path_;
    QByteArray legacyCodePage_;
    QByteArray snapshot_; // the list as last read or written, which the rows refer to
    bool hasSnapshot_ = false;
};

} // namespace ppu
