#pragma once

#include "PrintJob.h"
#include "PrinterState.h"
#include "SessionContext.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vprinter {

// The TSPL label language of the label printers: label size, texts, bars and boxes
// printed by PRINT; files downloaded into flash or DRAM, listed, deleted and run;
// the family's file and parameter block extensions (ZZZ...); the self-test.
class TsplInterpreter {
public:
    // One command from the head of the input: bytes used, NeedMore when incomplete.
    int Step(QByteArrayView in, SessionContext& context);
    // Programs one command may start, its programs' RUN lines included: a program that
    // runs itself several times would otherwise multiply its work at every level.
    static constexpr int MaxRunsPerCommand = 64;
    // Program lines one command may carry out, over all the programs it starts. A label
    // program is tens to hundreds of lines; without this one RUN of a 4 MiB program of
    // SELFTEST lines that starts itself could print 26 million configuration pages. The
    // lines past it are counted in programLinesSkipped.
    static constexpr int MaxProgramLinesPerCommand = 10'000;

    // True while a file download takes the input whatever it holds.
    bool Busy() const { return mode_ != Mode::Commands; }
    // The connection ended: a download that did not finish is dropped.
    void End(SessionContext& context);

private:
    enum class Mode { Commands, FileData, Program };

    int stepDownload(QByteArrayView in, SessionContext& context);
    void execute(const QByteArray& line, SessionContext& context, int depth);
    bool text(const QByteArray& arguments, VirtualPrinter& printer);
    bool barcode(const QByteArray& arguments, VirtualPrinter& printer);
    bool qrCode(const QByteArray& arguments);
    bool block(const QByteArray& arguments, VirtualPrinter& printer);
    int stepBitmap(QByteArrayView in, SessionContext& context);
    static JobText textCell(const QByteArray& fontName, const QByteArray& xText, const QByteArray& yText);
    void run(const QString& name, SessionContext& context, int depth);
    void finishDownload(SessionContext& context);
    void ensureLabel(const VirtualPrinter& printer);

    Mode mode_ = Mode::Commands;
    StoredFile download_; // the file being received
    qsizetype remaining_ = 0;

    bool sized_ = false;
    int widthDots_ = 0;
    int heightDots_ = 0;
    PrintJob label_;    // the image buffer CLS clears and PRINT prints
    int runsLeft_ = 0;  // of the command being carried out
    int linesLeft_ = 0; // of the command being carried out
};

} // namespace vprinter
