#pragma once

#include "PrintJob.h"
#include "PrinterFamily.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

namespace vprinter {

// A font received through the font download (the printer keeps one).
struct StoredFont {
    QByteArray data;
    int packets = 0;
    int packetSize = 0;
};

// A TSPL file in flash (kept over a restart) or in DRAM (lost at power-off).
struct StoredFile {
    QString name;
    bool flash = true;
    QByteArray data;
};

// The latest bytes of a stream, in a ring of fixed size: keeping the newest
// megabyte costs the same whether one byte or a gigabyte came before it.
class ByteRing {
public:
    explicit ByteRing(qsizetype capacity) : capacity_(capacity) {}
    void Append(QByteArrayView bytes);
    // The kept bytes, oldest first.
    QByteArray Bytes() const;
    qsizetype Size() const { return full_ ? capacity_ : head_; }
    qint64 Total() const { return total_; }
    void Clear();

private:
    qsizetype capacity_;
    QByteArray ring_;
    qsizetype head_ = 0; // where the next byte goes
    bool full_ = false;
    qint64 total_ = 0;
};

// How often the printer has done each thing since it was started.
struct Counters {
    qint64 connections = 0;
    qint64 bytesReceived = 0;
    qint64 bytesSent = 0;
    qint64 blockReads = 0;
    qint64 blockWrites = 0;         // accepted
    qint64 blockWritesRejected = 0; // wrong marker or checksum
    qint64 configPages = 0;
    qint64 lengthQueries = 0;
    qint64 firmwareRequests = 0;
    qint64 codePageChanges = 0;
    qint64 fontDownloads = 0; // completed
    qint64 fontPackets = 0;
    qint64 fontPacketsRejected = 0;
    qint64 imagesDefined = 0;
    qint64 imagesPrinted = 0;
    qint64 labelsPrinted = 0;
    qint64 filesStored = 0;
    qint64 filesDeleted = 0;
    qint64 programsRun = 0;
    qint64 programLinesSkipped = 0; // past the lines one command may carry out
    qint64 statusQueries = 0;
    qint64 jobsNotPrinted = 0;     // printed while a fault had stopped the printer
    qint64 connectionsDropped = 0; // clients that did not read their answers
    qint64 drawerKicks = 0;        // cash drawer pulses (ESC p, DLE DC4 1)

    QJsonObject ToJson() const;
};

// Everything the printer holds: settings, stores, counters and what it printed.
struct PrinterState {
    static constexpr int FlashCapacity = 4 * 1024 * 1024;
    static constexpr int DramCapacity = 512 * 1024;
    static constexpr qsizetype RawKeep = 64 * 1024; // raw bytes kept for the dump
    static constexpr qsizetype RecentKeep = 256;    // the latest bytes received, for people to look at
    // What NV memory holds for pictures (FS q, GS ( L): a definition that does not fit is refused.
    static constexpr qsizetype ImageMemory = 2 * 1024 * 1024;

    QString family;
    QString printerName;
    Language language = Language::Esc;
    bool firmwareUpdateMode = false;
    qint64 firmwareBytes = 0; // received while waiting for the firmware

    QByteArray block;    // the 256-byte parameter block
    int codePage = 0;    // table number in use
    QString countryName; // the CPCL COUNTRY name last set, when one was
    qint64 printedDotLines = 0;

    QList<StoredFont> fonts;
    QList<QImage> images;                      // NV images, number = position + 1
    QMap<QByteArray, QImage> graphics;         // NV graphics (GS ( L), by their two key bytes
    QMap<QByteArray, QImage> downloadGraphics; // download graphics, lost at power-off
    QImage downloadedImage;                    // GS *, lost at power-off
    QList<StoredFile> files;

    ByteRing raw{RawKeep};       // bytes no command claimed
    ByteRing recent{RecentKeep}; // every byte received, the latest of them

    QList<PrintJob> jobs; // the latest, oldest first
    qint64 jobsPrinted = 0;
    // The number the last job got; numbers go on over a restart, so that the pictures
    // of one run never overwrite those of the run before.
    int lastJobNumber = 0;
    // Grows with every change of what the printer keeps over a power cycle (the block,
    // code page, font, NV pictures, flash files): what it answers after such a change
    // waits until the change is on disk.
    qint64 keptChanges = 0;
    Counters counters;

    qint64 ImageBytes() const;
    int UsedBytes(bool flash) const;
    int FreeBytes(bool flash) const;
    const StoredFile* File(const QString& name, bool flash) const;
};

} // namespace vprinter
