#pragma once

#include "PrintJob.h"
#include "PrinterFamily.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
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

    QJsonObject ToJson() const;
};

// Everything the printer holds: settings, stores, counters and what it printed.
struct PrinterState {
    static constexpr int FlashCapacity = 4 * 1024 * 1024;
    static constexpr int DramCapacity = 512 * 1024;
    static constexpr qsizetype RawKeep = 1024 * 1024; // raw bytes kept for the dump

    QString family;
    QString printerName;
    Language language = Language::Esc;
    bool firmwareUpdateMode = false;
    qint64 firmwareBytes = 0; // received while waiting for the firmware

    QByteArray block;    // the 256-byte parameter block
    int codePage = 0;    // table number in use
    QString countryName; // the CPCL COUNTRY name last set, when one was
    int alignment = 0;   // 0 left, 1 centre, 2 right
    qint64 printedDotLines = 0;

    QList<StoredFont> fonts;
    QList<QImage> images; // NV images, number = position + 1
    QList<StoredFile> files;

    QByteArray raw; // bytes no command claimed, the latest RawKeep of them
    qint64 rawTotal = 0;

    QList<PrintJob> jobs;
    Counters counters;

    int UsedBytes(bool flash) const;
    int FreeBytes(bool flash) const;
    const StoredFile* File(const QString& name, bool flash) const;
};

} // namespace vprinter
