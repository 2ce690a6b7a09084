#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <sys/stat.h>

namespace ppu::test {

// Data files as a damaged installation or a careless user may leave them, put in the
// place of one of the program's data files. Shared by the tests, which check what the
// program reports, and the benchmark, which measures how long the start then takes.
enum class HostileKind {
    Empty,       // no byte at all
    Binary,      // 64 KiB of random bytes
    Huge,        // the file's own content over and over, 100 MiB
    ManyLines,   // 100,000 lines (entries in a list, keys in an ini file)
    LongLines,   // a line of 5 MB before the file's own content
    InvalidUtf8, // byte sequences no UTF-8 decoder takes, in and between the lines
    Folder,      // a folder of the file's name
    Pipe,        // a named pipe: opening it to read would wait for a writer for ever
};

inline const HostileKind AllHostileKinds[] = {
    HostileKind::Empty,     HostileKind::Binary,      HostileKind::Huge,   HostileKind::ManyLines,
    HostileKind::LongLines, HostileKind::InvalidUtf8, HostileKind::Folder, HostileKind::Pipe,
};

inline const char* HostileKindName(HostileKind kind)
{
    switch (kind) {
    case HostileKind::Empty:
        return "empty";
    case HostileKind::Binary:
        return "binary";
    case HostileKind::Huge:
        return "100 MiB";
    case HostileKind::ManyLines:
        return "100,000 lines";
    case HostileKind::LongLines:
        return "5 MB line";
    case HostileKind::InvalidUtf8:
        return "invalid UTF-8";
    case HostileKind::Folder:
        return "folder";
    case HostileKind::Pipe:
        return "pipe";
    }
    return "?";
}

// The shapes of data file: an ini file, the printer list (name|type|port per line) or
// the company list (one name per line).
enum class DataFileShape { Ini, PrinterList, NameList };

// Replaces the file at path (whose good content is `original`) by a hostile one.
inline bool MakeHostileFile(const QString& path, HostileKind kind, const QByteArray& original,
                            DataFileShape shape)
{
    QFile::remove(path);
    if (kind == HostileKind::Folder)
        return QDir().mkpath(path);
    if (kind == HostileKind::Pipe)
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    switch (kind) {
    case HostileKind::Empty:
        break;
    case HostileKind::Binary: {
        QByteArray bytes(64 * 1024, '\0');
        QRandomGenerator random(1217);
        random.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        file.write(bytes);
        break;
    }
    case HostileKind::Huge: {
        QByteArray chunk;
        while (chunk.size() < 1024 * 1024)
            chunk += original.isEmpty() ? QByteArray("x\n") : original;
        for (qint64 written = 0; written < 100LL * 1024 * 1024; written += chunk.size())
            file.write(chunk);
        break;
    }
    case HostileKind::ManyLines: {
        QByteArray lines = original;
        if (shape == DataFileShape::Ini)
            lines += "\n[Many]\n";
        for (int i = 0; i < 100000; ++i) {
            const QByteArray n = QByteArray::number(i);
            switch (shape) {
            case DataFileShape::Ini:
                lines += "key" + n + "=value " + n + "\n";
                break;
            case DataFileShape::PrinterList:
                lines += "Printer " + n + "|NET|NET,127.0.0.1:9\r\n";
                break;
            case DataFileShape::NameList:
                lines += "Printer " + n + "\r\n";
                break;
            }
        }
        file.write(lines);
        break;
    }
    case HostileKind::LongLines:
        file.write(QByteArray(5 * 1024 * 1024, 'A') + "\r\n" + original);
        break;
    case HostileKind::InvalidUtf8: {
        const QByteArray bad = "\xC3\x28\xFF\xFE\x80";
        QByteArray out;
        for (const QByteArray& line : original.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            if (shape == DataFileShape::Ini) {
                out += line + "\n" + bad + "\n";
            } else {
                QByteArray changed = line.trimmed();
                const qsizetype bar = changed.indexOf('|');
                changed.insert(bar < 0 ? changed.size() : bar, bad);
                out += changed + "\r\n";
            }
        }
        file.write(out);
        break;
    }
    case HostileKind::Folder:
    case HostileKind::Pipe:
        break;
    }
    return file.error() == QFileDevice::NoError;
}

// What is at path now, to see that nothing was changed: the size and digest of a file,
// or what stands in its place.
inline QByteArray FileState(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return "missing";
    if (info.isDir())
        return "folder";
    if (!info.isFile())
        return "special";
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return "unreadable";
    return QByteArray::number(info.size()) + ' ' + hash.result().toHex();
}

} // namespace ppu::test
