#include "IniFile.h"

#include "ByteText.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

namespace ppu {
namespace {

struct ParsedIni {
    qint64 size = -1;
    QDateTime modified;
    // lower-case section -> (lower-case key -> value); the first occurrence wins.
    QHash<QString, QHash<QString, QString>> sections;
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

ParsedIni parse(const QByteArray& raw)
{
    ParsedIni ini;
    QByteArray bytes = raw;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);

    QHash<QString, QString>* current = nullptr;
    QSet<QString> seenSections;
    bool skipping = false;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line.front() == u'[') {
            const qsizetype close = line.indexOf(u']');
            if (close < 0)
                continue;
            const QString name = FoldCase(line.mid(1, close - 1).trimmed().toString());
            // A section repeated later in the file does not override the first one.
            skipping = seenSections.contains(name);
            seenSections.insert(name);
            current = &ini.sections[name];
            continue;
        }
        if (!current || skipping)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = FoldCase(line.left(eq).trimmed().toString());
        if (key.isEmpty() || current->contains(key))
            continue;
        current->insert(key, unquote(line.mid(eq + 1).toString()));
    }
    return ini;
}

QString lookUp(const ParsedIni& ini, const QString& section, const QString& key)
{
    const auto sec = ini.sections.constFind(FoldCase(section));
    if (sec == ini.sections.constEnd())
        return {};
    return sec->value(FoldCase(key.trimmed()));
}

QHash<QString, ParsedIni>& cache()
{
    static QHash<QString, ParsedIni> files;
    return files;
}

} // namespace

QString IniFile::ReadValue(const QString& path, const QString& section, const QString& key)
{
    const QFileInfo info(path);
    // A folder, a pipe or a file far larger than any ini file reads like a missing one.
    if (!info.isFile() || !DataFileRefusal(path).isEmpty()) {
        cache().remove(path);
        return {};
    }
    auto& files = cache();
    auto it = files.find(path);
    if (it == files.end() || it->size != info.size() || it->modified != info.lastModified()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        ParsedIni parsed = parse(file.readAll());
        parsed.size = info.size();
        parsed.modified = info.lastModified();
        it = files.insert(path, std::move(parsed));
    }
    return lookUp(*it, section, key);
}

QString IniFile::ValueIn(const QByteArray& content, const QString& section, const QString& key)
{
    return lookUp(parse(content), section, key);
}

void IniFile::ClearCache()
{
    cache().clear();
}

} // namespace ppu
