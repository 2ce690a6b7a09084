#include "PrinterListStore.h"

#include "ByteText.h"
#include "TextStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace ppu {
namespace {

const QByteArray Utf8 = "UTF-8";
const QByteArray ByteOrderMark = "\xEF\xBB\xBF";

QString displayName(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

bool holdsVisibleCharacter(const QString& line)
{
    return std::any_of(line.begin(), line.end(), [](QChar c) { return c.unicode() > 0x20; });
}

// What identifies an entry: its first three fields (later ones are ignored), or
// the whole line when it has fewer.
QString entryKey(const QString& line)
{
    const std::optional<EntryFields> fields = EntryFields::Find(QStringView(line));
    return fields ? fields->EntryOf(line).Line() : line;
}

template <typename View, typename Separator>
std::optional<EntryFields> findFields(View line, Separator separator)
{
    EntryFields fields;
    fields.nameEnd = line.indexOf(separator);
    fields.typeEnd = fields.nameEnd < 0 ? -1 : line.indexOf(separator, fields.nameEnd + 1);
    if (fields.typeEnd < 0)
        return std::nullopt;
    fields.portEnd = line.indexOf(separator, fields.typeEnd + 1);
    if (fields.portEnd < 0)
        fields.portEnd = line.size();
    return fields;
}

} // namespace

// The list as it lies on disk.
struct PrinterListStore::Content {
    bool readable = true;
    QString readError;        // the system's words, or
    QString readErrorKey;     // the language key of the reason
    QByteArray bytes;         // the whole file
    QByteArray byteOrderMark; // kept when the file starts with one
    QByteArray codePage = Utf8;
    QList<QByteArray> raw;                        // the non-blank lines without their line ends
    QStringList lines;                            // the same lines as text
    QList<std::pair<qsizetype, qsizetype>> spans; // Keep::Spans of a UTF-8 list: where they lie in bytes
};

QString ListLines::Text(qsizetype i) const
{
    if (!isUtf8_)
        return decoded_.at(i);
    const auto [start, length] = spans_.at(i);
    return QString::fromUtf8(QByteArrayView(utf8_).sliced(start, length));
}

QStringList ListLines::Texts() const
{
    if (!isUtf8_)
        return decoded_;
    QStringList texts;
    texts.reserve(spans_.size());
    for (qsizetype i = 0; i < spans_.size(); ++i)
        texts.append(Text(i));
    return texts;
}

PrinterListError::PrinterListError(QString key, QStringList values, QString reasonKey)
    : std::runtime_error((key + QLatin1Char(' ') + values.join(QStringLiteral(", "))).toStdString()),
      key_(std::move(key)), values_(std::move(values)), reasonKey_(std::move(reasonKey))
{
}

QString PrinterListError::Describe(const TextStore& texts) const
{
    const auto textOf = [&texts](const QString& key) {
        const QString global = texts.Global(key);
        return global.isEmpty() ? texts.TextOf(key) : global;
    };
    QStringList values = values_;
    if (!reasonKey_.isEmpty())
        values.insert(1, textOf(reasonKey_));
    QString text = textOf(key_);
    if (text.isEmpty()) // a missing text still says what happened
        return values.join(QStringLiteral(": "));
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        text.replace(QStringLiteral("%") + QString::number(i + 1), values[i]);
    return text;
}

PrinterListEncodingError::PrinterListEncodingError(const QString& path, QString characters,
                                                   QByteArray codePage)
    : PrinterListError(QStringLiteral("_ErrList_CodePage"),
                       {displayName(path), QString::fromLatin1(codePage), characters}),
      characters_(std::move(characters)), codePage_(std::move(codePage))
{
}

std::optional<EntryFields> EntryFields::Find(QStringView line)
{
    return findFields(line, u'|');
}

std::optional<EntryFields> EntryFields::Find(QByteArrayView line)
{
    return findFields(line, '|');
}

EntryFields EntryFields::Of(const QString& line)
{
    const std::optional<EntryFields> fields = Find(QStringView(line));
    if (!fields)
        throw PrinterListError(QStringLiteral("_ErrList_Entry"), {Excerpt(line)});
    return *fields;
}

QString EntryFields::Field(const QString& line, int field) const
{
    switch (field) {
    case 0:
        return line.first(nameEnd);
    case 1:
        return line.sliced(nameEnd + 1, typeEnd - nameEnd - 1);
    default:
        return line.sliced(typeEnd + 1, portEnd - typeEnd - 1);
    }
}

PrinterEntry EntryFields::EntryOf(const QString& line) const
{
    return {Field(line, 0), Field(line, 1), Field(line, 2)};
}

PrinterEntry PrinterEntry::Parse(const QString& line)
{
    return EntryFields::Of(line).EntryOf(line);
}

bool PrinterListStore::Exists() const
{
    return QFileInfo(path_).isFile();
}

PrinterListStore::Content PrinterListStore::read(Keep keep) const
{
    Content list;
    QFile file(path_);
    if (!file.exists())
        return list;
    // A folder or a pipe in the list's place, or a file no printer list comes near.
    if (const QString refusal = DataFileRefusal(path_); !refusal.isEmpty()) {
        list.readable = false;
        list.readErrorKey = refusal;
        return list;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        list.readable = false;
        list.readError = file.errorString();
        return list;
    }
    list.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        list.readable = false;
        list.readError = file.errorString();
    }
    parse(list, keep);
    return list;
}

void PrinterListStore::parse(Content& list, Keep keep) const
{
    const bool withBytes = keep == Keep::TextAndBytes;
    QByteArrayView body(list.bytes);
    if (body.startsWith(ByteOrderMark)) {
        list.byteOrderMark = ByteOrderMark;
        body = body.sliced(ByteOrderMark.size());
    } else if (!body.isValidUtf8()) {
        list.codePage = legacyCodePage_;
    }
    if (keep == Keep::Spans && list.codePage == Utf8) {
        // Only where each line lies: a line's text is made when it is shown. A byte of a
        // multi-byte character is never a control character or a blank, so a line holds
        // a visible character when it holds a byte above the blank, after the byte-order
        // mark its text drops where it begins.
        const qsizetype offset = body.data() - list.bytes.constData();
        qsizetype at = 0;
        while (at < body.size()) {
            const qsizetype newline = body.indexOf('\n', at);
            const qsizetype end = newline < 0 ? body.size() : newline;
            qsizetype length = end - at;
            while (length > 0 && body[at + length - 1] == '\r')
                --length;
            QByteArrayView line = body.sliced(at, length);
            if (line.startsWith(ByteOrderMark))
                line = line.sliced(ByteOrderMark.size());
            if (std::any_of(line.begin(), line.end(),
                            [](char c) { return static_cast<unsigned char>(c) > 0x20; }))
                list.spans.append({offset + at, length});
            at = end + 1;
        }
        return;
    }
    // Line by line over the bytes as read: a list of many thousand printers is not
    // copied and split first.
    while (!body.isEmpty()) {
        const qsizetype end = body.indexOf('\n');
        QByteArrayView line = end < 0 ? body : body.first(end);
        body = end < 0 ? QByteArrayView() : body.sliced(end + 1);
        while (line.endsWith('\r'))
            line.chop(1);
        const QString text = list.codePage == Utf8 ? QString::fromUtf8(line)
                                                   : AnsiCodePage::Decode(line.toByteArray(), list.codePage);
        if (holdsVisibleCharacter(text)) {
            if (withBytes)
                list.raw.append(line.toByteArray());
            list.lines.append(text);
        }
    }
}

void PrinterListStore::throwUnreadable(const Content& list) const
{
    if (!list.readErrorKey.isEmpty())
        throw PrinterListError(QStringLiteral("_ErrList_Unreadable"), {displayName(path_)},
                               list.readErrorKey);
    throw PrinterListError(QStringLiteral("_ErrList_Unreadable"), {displayName(path_), list.readError});
}

QStringList PrinterListStore::Lines() const
{
    return read().lines;
}

QList<PrinterEntry> PrinterListStore::Entries() const
{
    const Content list = read(Keep::Text);
    if (!list.readable)
        throwUnreadable(list);
    QList<PrinterEntry> entries;
    for (const QString& line : list.lines)
        entries.append(PrinterEntry::Parse(line));
    return entries;
}

QByteArray PrinterListStore::Encoding() const
{
    return read().codePage;
}

ListLines PrinterListStore::LoadWithFirstRunEntry(const QStringList& companyPrinterList)
{
    Content list = read(Keep::Spans);
    if (list.readable) {
        snapshot_ = list.bytes;
        hasSnapshot_ = true;
    }
    if (!list.spans.isEmpty())
        return ListLines(std::move(list.bytes), std::move(list.spans));
    if (!list.lines.isEmpty())
        return ListLines(std::move(list.lines));
    // A list that is there but cannot be read is not an empty list: starting it
    // afresh would throw the user's printers away.
    if (!list.readable)
        throwUnreadable(list);
    if (companyPrinterList.isEmpty()) {
        writeAtomically({});
        throw PrinterListError(QStringLiteral("_ErrList_NoCompanyPrinter"), {displayName(path_)});
    }
    RewritePrinterList({PrinterEntry::FormatPrinterEntry(companyPrinterList.first(), QStringLiteral("USB"),
                                                         QStringLiteral("USB"))});
    return ListLines(Lines());
}

void PrinterListStore::AppendPrinterEntry(const QString& line)
{
    const Content list = read();
    if (!list.readable)
        throwUnreadable(list);
    QByteArray content = list.bytes;
    // A last line without its line end must not run into the new entry.
    if (!content.isEmpty() && !content.endsWith('\n'))
        content += "\r\n";
    content += encode(list, line) + "\r\n";
    writeAtomically(content);
}

int PrinterListStore::locate(const Content& now, int row) const
{
    if (!hasSnapshot_ || now.bytes == snapshot_) {
        if (row < 0 || row >= now.lines.size())
            throw PrinterListError(QStringLiteral("_ErrList_NoEntry"),
                                   {displayName(path_), QString::number(row + 1)});
        return row;
    }
    // Another copy of the utility (or printer-cli) changed the list since this store read
    // it: the row stood for the entry on that line, which may now lie elsewhere or be gone.
    // Among equal entries it is the one with as many equal ones before it as then; equal
    // entries are alike, so with fewer of them now it is the last.
    Content then;
    then.bytes = snapshot_;
    parse(then, Keep::Text);
    if (row < 0 || row >= then.lines.size())
        throw PrinterListError(QStringLiteral("_ErrList_NoEntry"),
                               {displayName(path_), QString::number(row + 1)});
    const QString key = entryKey(then.lines[row]);
    int equalBefore = 0;
    for (int i = 0; i < row; ++i)
        equalBefore += entryKey(then.lines[i]) == key ? 1 : 0;
    int last = EntryGone;
    for (qsizetype i = 0; i < now.lines.size(); ++i) {
        if (entryKey(now.lines[i]) != key)
            continue;
        if (equalBefore-- == 0)
            return static_cast<int>(i);
        last = static_cast<int>(i);
    }
    return last;
}

int PrinterListStore::ReplacePrinterEntry(int row, const QString& line)
{
    return changeEntry(row, [&](const Content& list, int index, QList<QByteArray>& lines) {
        // An entry saved unchanged keeps its bytes, even where its text could not be
        // read exactly.
        if (entryKey(line) != entryKey(list.lines[index]))
            lines[index] = encode(list, line);
    });
}

int PrinterListStore::DeletePrinterEntry(int row)
{
    return changeEntry(row,
                       [](const Content&, int index, QList<QByteArray>& lines) { lines.removeAt(index); });
}

int PrinterListStore::changeEntry(
    int row, const std::function<void(const Content& list, int index, QList<QByteArray>& lines)>& change)
{
    const Content list = read();
    if (!list.readable)
        throwUnreadable(list);
    const int index = locate(list, row);
    if (index == EntryGone)
        return EntryGone;
    QList<QByteArray> lines = list.raw;
    change(list, index, lines);
    write(list, lines);
    return index;
}

void PrinterListStore::RewritePrinterList(const QStringList& lines)
{
    const Content list = read();
    // Writing a list that could not be read would replace entries nobody has seen.
    if (!list.readable && QFileInfo(path_).exists())
        throwUnreadable(list);
    QList<QByteArray> out;
    // Each line that is still in the list, in the same order, keeps its bytes.
    qsizetype next = 0;
    for (const QString& line : lines) {
        const QString key = entryKey(line);
        qsizetype found = next;
        while (found < list.lines.size() && entryKey(list.lines[found]) != key)
            ++found;
        if (found < list.lines.size()) {
            out.append(list.raw[found]);
            next = found + 1;
        } else {
            out.append(encode(list, line));
        }
    }
    write(list, out);
}

QByteArray PrinterListStore::encode(const Content& list, const QString& line) const
{
    if (list.codePage == Utf8)
        return line.toUtf8();
    const QString missing = AnsiCodePage::Unencodable(line, list.codePage);
    if (!missing.isEmpty())
        throw PrinterListEncodingError(path_, missing, list.codePage);
    return AnsiCodePage::Encode(line, list.codePage);
}

void PrinterListStore::write(const Content& before, const QList<QByteArray>& lines)
{
    QByteArray content = before.byteOrderMark;
    // A line of a UTF-8 list that begins with the mark's bytes (its text begins with a
    // zero-width no-break space) must not become the start of the file, where the bytes
    // would be taken for the mark and dropped: the list gets a mark of its own.
    if (content.isEmpty() && before.codePage == Utf8 && !lines.isEmpty() &&
        lines.first().startsWith(ByteOrderMark))
        content = ByteOrderMark;
    for (const QByteArray& line : lines)
        content += line + "\r\n";
    writeAtomically(content);
}

void PrinterListStore::writeAtomically(const QByteArray& content)
{
    const QFileInfo info(path_);
    // Replacing the file would bypass its write protection.
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        throw PrinterListError(QStringLiteral("_ErrList_Unwritable"), {displayName(path_)},
                               info.isFile() ? QStringLiteral("_ErrList_WriteProtected")
                                             : QStringLiteral("_ErrList_NotAFile"));
    QSaveFile file(path_);
    // A list the user may write in a folder where no new file can be made is
    // written in place instead.
    file.setDirectWriteFallback(true);
    // Unbuffered, so that a short write (disk full, file size limit) shows in the
    // count write() returns instead of passing unnoticed in a buffer flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw PrinterListError(QStringLiteral("_ErrList_Unwritable"),
                               {displayName(path_), file.errorString()});
    if (file.write(content) != content.size()) {
        const bool known = file.error() != QFileDevice::NoError;
        const QString reason = file.errorString();
        file.cancelWriting();
        if (known)
            throw PrinterListError(QStringLiteral("_ErrList_Unwritable"), {displayName(path_), reason});
        throw PrinterListError(QStringLiteral("_ErrList_Unwritable"), {displayName(path_)},
                               QStringLiteral("_ErrList_DiskFull"));
    }
    if (!file.commit())
        throw PrinterListError(QStringLiteral("_ErrList_Unwritable"),
                               {displayName(path_), file.errorString()});
    // What this store wrote is what its rows stand for from now on.
    snapshot_ = content;
    hasSnapshot_ = true;
}

} // namespace ppu
