// The printer list file: any bytes as PrinterList.txt, read (as the reader and as the
// main window loads it), parsed into entries and written back. Lines the program does
// not change keep their bytes, so writing the lines it read gives a list that reads
// the same.
#include "ByteText.h"
#include "FuzzSupport.h"
#include "PrinterListStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

using namespace ppu;

namespace {

// The list lives in memory-backed storage where there is some: a run writes it twice.
QString listPath()
{
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        const QString shm = QStringLiteral("/dev/shm");
        const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
        return std::make_unique<QTemporaryDir>(base + QStringLiteral("/ppu-fuzz-XXXXXX"));
    }();
    return dir->filePath(QStringLiteral("PrinterList.txt"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = listPath();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    // A legacy list is read in a double-byte code page, the hardest to cut right.
    PrinterListStore store(path, "GBK");
    const QStringList lines = store.Lines();
    // The main window's load keeps a UTF-8 list as spans of its bytes: the same lines.
    if (!lines.isEmpty())
        PPU_FUZZ_CHECK(store.LoadWithFirstRunEntry({QStringLiteral("First")}).Texts() == lines);
    for (const QString& line : lines) {
        try {
            const PrinterEntry entry = PrinterEntry::Parse(line);
            PPU_FUZZ_CHECK(PrinterEntry::Parse(entry.Line()).Line() == entry.Line());
        } catch (const PrinterListError& error) {
            // The message quotes a short excerpt, whatever the line holds.
            for (const QString& value : error.Values())
                PPU_FUZZ_CHECK(value.size() < 200);
        }
    }
    const QByteArray codePage = store.Encoding();
    try {
        store.RewritePrinterList(lines);
    } catch (const PrinterListError&) {
        return 0;
    }
    // The code page of a list is told from its bytes alone: a legacy list whose only bytes
    // that are not UTF-8 were in a line the reader skips as blank reads as UTF-8 once
    // written back. Not settled here; the lines must come back in a list that keeps its
    // code page.
    if (store.Encoding() != codePage)
        return 0;
    const QStringList again = store.Lines();
    if (again != lines) {
        for (qsizetype i = 0; i < std::max(again.size(), lines.size()); ++i)
            std::fprintf(stderr, "line %lld: read \"%s\", after writing \"%s\"\n", static_cast<long long>(i),
                         qPrintable(lines.value(i).toUtf8().toHex(' ')),
                         qPrintable(again.value(i).toUtf8().toHex(' ')));
    }
    PPU_FUZZ_CHECK(again == lines);
    LoadTextLines(path);
    LoadUtf8Lines(path);
    return 0;
}
