#pragma once

#include "PrintJob.h"
#include "SessionContext.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vprinter {

// The CPCL language of the mobile label printers: a label session opened by
// "! offset hres vres height qty" and printed by PRINT, with texts, boxes, lines
// and the COUNTRY code page; outside a session a line of text prints as it is.
class CpclInterpreter {
public:
    int Step(QByteArrayView in, SessionContext& context);
    bool Busy() const { return false; }
    // The connection ended: a session without PRINT prints nothing.
    void End(SessionContext& context);

private:
    void execute(const QByteArray& line, SessionContext& context);
    bool startSession(const QByteArray& header, const VirtualPrinter& printer);
    bool text(const QByteArray& arguments, int rotation, VirtualPrinter& printer);
    bool barcode(const QByteArray& arguments, bool vertical);
    int stepCompressedGraphics(QByteArrayView in, SessionContext& context);
    void addGraphics(const QList<int>& numbers, SessionContext& context, const QByteArray& hex);
    void startSymbol(const QByteArray& arguments);
    void symbolLine(const QByteArray& line);

    // A 2D code whose data lines follow its command.
    struct Symbol {
        bool pdf = false;
        int x = 0;
        int y = 0;
        int unit = 6;
        int rowHeight = 12;
        int columns = 0;
        int level = 2;
        QByteArray data;
    };

    bool inSession_ = false;
    bool inSymbol_ = false;
    Symbol symbol_;
    PrintJob label_;
    int magnifyX_ = 1;
    int magnifyY_ = 1;
    int justification_ = 0; // 0 left, 1 centre, 2 right
};

} // namespace vprinter
