#pragma once

#include "PrintJob.h"
#include "SessionContext.h"

#include <QByteArray>
#include <QByteArrayView>

namespace vprinter {

// The ZPL label language: a label from ^XA to ^XZ made of fields. A field is placed
// by ^FO or ^FT, is a text (^A, ^CF, ^FB), a barcode or 2D code (^BC, ^B3, ^BE, ^BQ,
// ^B7, ^BX and their ^BY module settings) or a graphic (^GB, ^GF), takes its data
// from ^FD (with ^FH escapes), may be reversed (^FR) and turned (^A, ^B.., ^FW), and
// ends with ^FS. ~WC prints the configuration label, ~HS answers the host status.
class ZplInterpreter {
public:
    int Step(QByteArrayView in, SessionContext& context);
    bool Busy() const { return false; }
    void End(SessionContext& context);

private:
    // What the current field draws its data as.
    enum class FieldKind { Text, Barcode };

    void command(const QByteArray& name, const QByteArray& parameters, SessionContext& context);
    void finishField(VirtualPrinter& printer);
    void resetField();
    void addText(const QString& text, VirtualPrinter& printer);
    void addBarcode(const QByteArray& data, VirtualPrinter& printer);
    void addGraphic(const QImage& picture);
    int stepBinaryGraphic(QByteArrayView in, SessionContext& context);
    // Places an element drawn upright inside a field of width x height turned by the
    // field's orientation, so that the turned field's top left corner is the field origin.
    QPoint origin(int height) const;

    bool inLabel_ = false;
    PrintJob label_;
    int labelLength_ = 0;
    int homeX_ = 0;
    int homeY_ = 0;
    int defaultRotation_ = 0; // ^FW
    int defaultHeight_ = 9;   // ^CF
    int defaultWidth_ = 5;
    bool defaultProportional_ = false; // ^CF0: the scalable font 0
    int moduleWidth_ = 2;              // ^BY
    double wideRatio_ = 3.0;
    int barHeight_ = 10;
    bool utf8_ = false;

    // The field being built.
    int fieldX_ = 0;
    int fieldY_ = 0;
    bool baseline_ = false;
    int fontHeight_ = 0; // 0: the default font
    int fontWidth_ = 0;
    bool fontProportional_ = false;
    int rotation_ = -1; // -1: the ^FW default
    bool reverse_ = false;
    char hexIndicator_ = 0; // ^FH: 0 when off
    int blockWidth_ = 0;    // ^FB: 0 when off
    int blockLines_ = 1;
    int blockSpacing_ = 0;
    char blockJustify_ = 'L';
    FieldKind kind_ = FieldKind::Text;
    QByteArray barcodeType_; // "BC", "B3", "BQ"...
    QList<QByteArray> barcodeParameters_;
    bool haveData_ = false;
    QByteArray data_;
};

} // namespace vprinter
