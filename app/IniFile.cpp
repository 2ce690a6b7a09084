#include "IniFile.h"

#include "ByteText.h"
#include "FileAccess.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <optional>

namespace ppu {
namespace {

// A file's sections are found when it is read; the keys of a section are read on the
// first lookup in it. A program asks for a few sections only (the language in use of
// four), so the others are never decoded.
struct Section {
    qsizetype begin = 0; // the bytes after the section's header line
    qsizetype end = 0;   // up to the next header line
    bool parsed = false;
    // lower-case key -> value; the first occurrence wins.
    QHash<QString, QString> keys;
};

struct ParsedIni {
    FileStamp stamp;  // the file as it was read
    QByteArray bytes; // UTF-8, without the byte-order mark
    // lower-case section -> its first occurrence in the file; a section repeated later
    // does not override it.
    QHash<QString, Section> sections;
};

QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        const QChar last = value.back();
        if ((first == u'"' && last == u'"') || (first == u'\'' && last == u'\''))
            value = value.mid(1, value.size() - 2);
    }
    return value;
}

// Decodes whole lines: a slice that ends at a line break decodes exactly as it would
// within the whole file. Only the file's start drops a byte-order mark; one further on
// is a character of its line, as it is when the whole file is decoded.
QString decode(const QByteArray& bytes, qsizetype begin, qsizetype end)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        begin == 0 ? QStringDecoder::Flag::Default : QStringDecoder::Flag::ConvertInitialBom);
    return utf8(QByteArrayView(bytes).sliced(begin, end - begin));
}

// The section named by a header line ("[name]" among blanks), or nothing.
std::optional<QString> headerName(QStringView line)
{
    line = line.trimmed();
    if (line.isEmpty() || line.front() != u'[')
        return std::nullopt;
    const qsizetype close = line.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return FoldCase(line.mid(1, close - 1).trimmed().toString());
}

bool isAsciiBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

ParsedIni parse(const QByteArray& raw)
{
    ParsedIni ini;
    ini.bytes = raw;
    if (ini.bytes.startsWith("\xEF\xBB\xBF"))
        ini.bytes.remove(0, 3);
    const QByteArray& bytes = ini.bytes;
    QString open; // the section whose end is still to be found
    bool anyOpen = false;
    qsizetype lineStart = 0;
    while (lineStart < bytes.size()) {
        qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        lineEnd = lineEnd < 0 ? bytes.size() : lineEnd + 1;
        qsizetype first = lineStart;
        while (first < lineEnd && isAsciiBlank(bytes[first]))
            ++first;
        // Only a line that begins with '[' (or with a character beyond ASCII, which may
        // be a blank of its own) can be a header; the rest are never decoded here.
        if (first < lineEnd && (bytes[first] == '[' || static_cast<unsigned char>(bytes[first]) >= 0x80)) {
            if (const auto name = headerName(decode(bytes, lineStart, lineEnd))) {
                if (anyOpen)
                    ini.sections[open].end = lineStart;
                anyOpen = !ini.sections.contains(*name);
                if (anyOpen) {
                    open = *name;
                    Section& section = ini.sections[open];
                    section.begin = lineEnd;
                    section.end = bytes.size();
                }
            }
        }
        lineStart = lineEnd;
    }
    return ini;
}

void parseKeys(const QByteArray& bytes, Section& section)
{
    section.parsed = true;
    const QString text = decode(bytes, section.begin, section.end);
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        // Lines of '[' without ']' are no headers and hold no key either.
        if (line.isEmpty() || line.front() == u'[')
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = FoldCase(line.left(eq).trimmed().toString());
        if (key.isEmpty() || section.keys.contains(key))
            continue;
        section.keys.insert(key, unquote(line.mid(eq + 1).toString()));
    }
}

QString lookUp(ParsedIni& ini, const QString& section, const QString& key)
{
    const auto sec = ini.sections.find(FoldCase(section));
    if (sec == ini.sections.end())
        return {};
    if (!sec->parsed)
        parseKeys(ini.bytes, *sec);
    return sec->keys.value(FoldCase(key.trimmed()));
}

QHash<QString, ParsedIni>& cache()
{
    static QHash<QString, ParsedIni> files;
    return files;
}

// The windows' worker threads look texts up too, and a lookup may read a section.
QMutex& cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

namespace {

// The file's parsed form, read again when its size or time stamp changed since; nullptr
// for a file that is missing or that no ini file can be. Called with the mutex held. A
// window's show and a catalogue query look up many keys, each with one look at the file.
ParsedIni* current(const QString& path)
{
    const FileStamp stamp = StampOf(path);
    // A folder, a pipe or a file far larger than any ini file reads like a missing one.
    if (!stamp.isFile || stamp.size > MaxDataFileBytes) {
        cache().remove(path);
        return nullptr;
    }
    auto& files = cache();
    auto it = files.find(path);
    if (it == files.end() || it->stamp != stamp) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        ParsedIni parsed = parse(file.readAll());
        parsed.stamp = stamp;
        it = files.insert(path, std::move(parsed));
    }
    return &*it;
}

} // namespace

QString IniFile::ReadValue(const QString& path, const QString& section, const QString& key)
{
    const QMutexLocker lock(&cacheMutex());
    ParsedIni* ini = current(path);
    return ini ? lookUp(*ini, section, key) : QString();
}

QStringList IniFile::ReadValues(const QString& path, const QString& section, const QStringList& keys)
{
    const QMutexLocker lock(&cacheMutex());
    ParsedIni* ini = current(path);
    QStringList values;
    values.reserve(keys.size());
    for (const QString& key : keys)
        values << (ini ? lookUp(*ini, section, key) : QString());
    return values;
}

QString IniFile::ValueIn(const QByteArray& content, const QString& section, const QString& key)
{
    ParsedIni parsed = parse(content);
    return lookUp(parsed, section, key);
}

void IniFile::ClearCache()
{
    const QMutexLocker lock(&cacheMutex());
    cache().clear();
}

} // namespace ppu
