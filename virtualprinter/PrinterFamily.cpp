/*
 * Keeps the catalogue of printer families and converts between named settings and the 256-byte
 * parameter block. The layout functions list fields with offset, width, kind and factory value;
 * buildFamilies joins each list with a language and a print width, and AllFamilies holds the table
 * that FindFamily searches. The Block functions work from those field lists: Factory writes the
 * values through Put and then seals, while Decode turns bytes back into settings. Put leaves the
 * checksum alone, so a block changed through it needs Seal afterwards.
 */
#include "PrinterFamily.h"

namespace vprinter {
namespace {

using Kind = BlockField::Kind;

BlockField byteField(const char* name, int offset, int value)
{
    return {QString::fromLatin1(name), offset, 1, Kind::Byte, value};
}
BlockField wordField(const char* name, int offset, int value)
{
    return {QString::fromLatin1(name), offset, 2, Kind::Word, value};
}
BlockField textField(const char* name, int offset, int width, const char* value)
{
    return {QString::fromLatin1(name), offset, width, Kind::Text, QString::fromLatin1(value)};
}

// Factory settings of each layout. Offsets and widths are where the printers keep
// the settings; the values are what a printer of the family is delivered with.
QList<BlockField> ploverLayout(const char* btName)
{
    // In every layout the fields must not overlap, and byte 0 belongs to the marker, bytes 254 and
    // 255 to the checksum. Names must be unique within a layout: Put looks fields up by name, so a
    // duplicate's value would land at the first one's offset.
    return {
        byteField("serialBaudRate", 4, 0), // 9600
        byteField("serialFlowControl", 5, 1),
        byteField("irProtocol", 6, 0),
        byteField("irBaudRate", 7, 0),
        textField("bluetoothName", 10, 10, btName),
        textField("bluetoothPin", 20, 4, "0000"),
        wordField("sleepSeconds", 26, 300),
        wordField("powerOffSeconds", 28, 1800),
        wordField("maxFeedMm", 30, 500),
        wordField("maxMarkFeedMm", 32, 300),
        byteField("density", 34, 5),
        byteField("codePage", 37, 0),
        byteField("autoConnect", 38, 0xAA), // off
        textField("deviceClassName", 39, 15, "MobilePrinter"),
        byteField("alwaysVisible", 55, 0xAA), // on
        byteField("internationalCharset", 56, 0),
        byteField("englishFont", 57, 12),
        byteField("serialDataBits", 58, 1), // 8
        byteField("serialParity", 59, 0),
        byteField("serialStopBits", 60, 0),
    };
}

// Serves two families whose blocks differ in a few places: simplePairing lies at byte 83 with dove
// set and at 43 without, and maxMarkFeedMm exists only without it.
QList<BlockField> ibisLayout(const char* btName, bool dove)
{
    QList<BlockField> fields{
        byteField("serialBaudRate", 4, 0),
        byteField("serialFlowControl", 5, 1),
        textField("bluetoothName", 10, 18, btName),
        textField("bluetoothPin", 28, 6, "0000"),
        wordField("sleepSeconds", 34, 300),
        wordField("powerOffSeconds", 36, 1800),
        wordField("maxFeedMm", 38, 500),
        byteField("density", 42, 5),
        byteField("codePage", 45, 0),
        byteField("englishFont", 65, 12),
        byteField("serialDataBits", 66, 1),
        byteField("serialParity", 67, 0),
        byteField("serialStopBits", 68, 0),
    };
    if (dove) {
        fields.append(byteField("simplePairing", 83, 1));
    } else {
        fields.append(wordField("maxMarkFeedMm", 40, 300));
        fields.append(byteField("simplePairing", 43, 1));
    }
    return fields;
}

QList<BlockField> wrenLayout(const char* btName)
{
    return {
        textField("bluetoothName", 10, 16, btName),
        textField("bluetoothPin", 28, 4, "0000"),
        wordField("sleepSeconds", 34, 300),
        wordField("powerOffSeconds", 36, 1800),
        byteField("density", 42, 1),
        byteField("codePage", 45, 0),
        byteField("paperType", 78, 0),     // receipt
        byteField("simplePairing", 88, 0), // 0 = on for this family
    };
}

QList<BlockField> quailLayout()
{
    return {
        byteField("serialBaudRate", 4, 0),
        textField("bluetoothName", 10, 18, "Quail-Q80"),
        textField("bluetoothPin", 28, 4, "0000"),
        wordField("sleepSeconds", 34, 300),
        wordField("powerOffSeconds", 36, 1800),
        byteField("density", 42, 5),
        byteField("codePage", 45, 0),
        byteField("alwaysVisible", 63, 0xAA),
        byteField("paperType", 66, 1), // receipt
        textField("deviceClassName", 88, 4, "0680"),
    };
}

QList<BlockField> robinLayout()
{
    return {
        byteField("serialBaudRate", 4, 0),        textField("bluetoothName", 10, 10, "Robin-R58"),
        textField("bluetoothPin", 20, 4, "0000"), wordField("sleepSeconds", 26, 300),
        wordField("powerOffSeconds", 28, 1800),   textField("hostName", 39, 15, ""),
        byteField("autoConnect", 79, 0x00),       byteField("simplePairing", 105, 0xFF),
    };
}

QList<BlockField> gullLayout()
{
    return {
        wordField("sleepMinutes", 4, 30),
        wordField("powerOffMinutes", 6, 120),
        wordField("adThreshold", 8, 2048),
        byteField("density", 10, 2),
        byteField("menuLanguage", 12, 0),
        byteField("paperType", 14, 0),
        byteField("codePage", 38, 0),
        textField("bluetoothName", 44, 16, "Gull-G80"),
        textField("bluetoothPin", 66, 6, "0000"),
        byteField("pinPrompt", 75, 1), // 1 = no PIN prompt when pairing
        {QStringLiteral("ipAddress"), 77, 12, Kind::Digits, QStringLiteral("192168001100")},
    };
}

QList<BlockField> craneLayout()
{
    return {
        textField("bluetoothName", 10, 16, "Crane-C3"),
        textField("bluetoothPin", 28, 6, "0000"),
        wordField("sleepSeconds", 34, 300),
        wordField("powerOffSeconds", 36, 1800),
        byteField("density", 42, 1),
        byteField("internationalCharset", 64, 0),
        byteField("paperType", 78, 0),
        byteField("labelPwm", 212, 60),
    };
}

// sleepSeconds is a single byte here but a word in the other layouts that have it, so 255 is the
// longest time: 300 written through Put would be stored as 300 & 0xFF = 44.
QList<BlockField> egretLayout()
{
    return {
        textField("bluetoothName", 10, 16, "Egret-E4"),
        textField("bluetoothPin", 28, 6, "0000"),
        byteField("sleepSeconds", 34, 30),
        wordField("powerOffMinutes", 36, 30),
        byteField("density", 42, 3),
        byteField("paperType", 78, 1),
        wordField("feedAfterPositioning", 138, 2 * 24), // 2 mm in 1/24 mm
        wordField("firstPageDistance", 140, 0),
        byteField("photoSensor", 161, 0),
        byteField("feedAfterCover", 238, 1),
    };
}

// Entries are matched to the members of PrinterFamily by position. The third text must agree with
// the layout function called at the end: Finch names Wren and calls wrenLayout. At 8 dots per mm
// the widths 384, 576 and 832 are 48, 72 and 104 mm.
QList<PrinterFamily> buildFamilies()
{
    return {
        {"Plover", "Plover P58", "Plover", Language::Esc, 384, 1024, ploverLayout("PloverP58")},
        {"Ibis", "Ibis I58", "Ibis", Language::Esc, 384, 1024, ibisLayout("Ibis-I58", false)},
        {"Dove", "Dove D80", "Dove", Language::Esc, 576, 2048, ibisLayout("Dove-D80", true)},
        {"Wren", "Wren W58", "Wren", Language::Esc, 384, 2048, wrenLayout("Wren-W58")},
        {"Finch", "Finch F58", "Wren", Language::Esc, 384, 2048, wrenLayout("Finch-F58")},
        {"Quail", "Quail Q80", "Quail", Language::Esc, 576, 2048, quailLayout()},
        {"Robin", "Robin R58", "Robin", Language::Esc, 384, 2048, robinLayout()},
        {"Gull", "Gull G80", "Gull", Language::Esc, 576, 2048, gullLayout()},
        {"Crane", "Crane C3", "Crane", Language::Cpcl, 576, 1024, craneLayout()},
        {"Egret", "Egret E4", "Egret", Language::Tspl, 832, 2048, egretLayout()},
        // The ZPL printer has no parameter form of its own and is served the Plover one.
        {"Kite", "Kite Z4", "Plover", Language::Zpl, 832, 2048, ploverLayout("Kite-Z4")},
    };
}

// The block must already hold offset + 1; both callers resize it to 256 bytes first. For example
// 300 is 0x012C and becomes the bytes 0x2C, 0x01.
void putLittleEndian16(QByteArray& block, int offset, quint16 value)
{
    block[offset] = static_cast<char>(value & 0xFF);
    block[offset + 1] = static_cast<char>(value >> 8);
}

} // namespace

QString LanguageName(Language language)
{
    switch (language) {
    case Language::Esc:
        return QStringLiteral("ESC");
    case Language::Tspl:
        return QStringLiteral("TSPL");
    case Language::Cpcl:
        return QStringLiteral("CPCL");
    case Language::Zpl:
        return QStringLiteral("ZPL");
    }
    return {};
}

// Compares with LanguageName, so both directions share one spelling. A new language must join the
// candidate list as well. On failure the caller's variable keeps its value.
bool ParseLanguage(const QString& text, Language& language)
{
    for (Language candidate : {Language::Esc, Language::Tspl, Language::Cpcl, Language::Zpl}) {
        if (text.compare(LanguageName(candidate), Qt::CaseInsensitive) == 0) {
            language = candidate;
            return true;
        }
    }
    return false;
}

// The letter case must match exactly, unlike in FindFamily. The pointer leads into this family's
// own list and holds as long as that list is unchanged.
const BlockField* PrinterFamily::Field(const QString& fieldName) const
{
    for (const BlockField& field : fields) {
        if (field.name == fieldName)
            return &field;
    }
    return nullptr;
}

const QList<PrinterFamily>& AllFamilies()
{
    // Built on the first call and kept until the program ends, so the pointers FindFamily returns
    // stay valid. C++ initialises a local static once, even when several threads call.
    static const QList<PrinterFamily> families = buildFamilies();
    return families;
}

const PrinterFamily* FindFamily(const QString& name)
{
    for (const PrinterFamily& family : AllFamilies()) {
        if (family.name.compare(name, Qt::CaseInsensitive) == 0 ||
            family.printerName.compare(name, Qt::CaseInsensitive) == 0)
            return &family;
    }
    return nullptr;
}

namespace Block {

// The sum cannot wrap: 254 bytes of 255 make 64770, below 65536. The cast matters because a plain
// char of 0x80 or more may be negative.
quint16 Checksum(const QByteArray& block)
{
    quint16 sum = 0;
    for (int i = 0; i < 254 && i < block.size(); ++i)
        sum = static_cast<quint16>(sum + static_cast<unsigned char>(block[i]));
    return sum;
}

// Brings a block of any length to 256 bytes first, so that the checksum bytes exist. Their old
// content does not matter, since Checksum stops before them.
void Seal(QByteArray& block)
{
    block.resize(Size, '\0');
    putLittleEndian16(block, 254, Checksum(block));
}

bool IsValid(const QByteArray& block)
{
    if (block.size() != Size || static_cast<unsigned char>(block[0]) != Marker)
        return false;
    const quint16 stored =
        static_cast<unsigned char>(block[254]) | (static_cast<unsigned char>(block[255]) << 8);
    return stored == Checksum(block);
}

// Values are fitted to the field, not refused: numbers lose their high bits, text is cut to the
// width, and text that is no number counts as 0 in a numeric field. An unknown name leaves the
// block untouched, its size included.
bool Put(const PrinterFamily& family, QByteArray& block, const QString& fieldName, const QVariant& value)
{
    const BlockField* field = family.Field(fieldName);
    if (!field)
        return false;
    block.resize(Size, '\0');
    switch (field->kind) {
    case Kind::Byte:
        block[field->offset] = static_cast<char>(value.toUInt() & 0xFF);
        break;
    case Kind::Word:
        putLittleEndian16(block, field->offset, static_cast<quint16>(value.toUInt()));
        break;
    case Kind::Text:
    case Kind::Digits: {
        // The whole width is written, zeros after the text, so that a short name leaves no tail of
        // a longer one: "Egret-E4" in 16 bytes is followed by eight zeros.
        const QByteArray text = value.toString().toLatin1().left(field->width);
        for (int i = 0; i < field->width; ++i)
            block[field->offset + i] = i < text.size() ? text[i] : '\0';
        break;
    }
    }
    return true;
}

QByteArray Factory(const PrinterFamily& family)
{
    QByteArray block(Size, '\0');
    block[0] = static_cast<char>(Marker);
    // The names come from the family's own list, so Put finds each of them. Sealing has to wait
    // until the last field is in, as the checksum covers them all.
    for (const BlockField& field : family.fields)
        Put(family, block, field.name, field.value);
    Seal(block);
    return block;
}

// A block of the wrong size gives an empty object, but marker and checksum are not looked at; that
// is IsValid's part. The word bytes 0x08, 0x07 decode to 8 + 7 * 256 = 1800.
QJsonObject Decode(const PrinterFamily& family, const QByteArray& block)
{
    QJsonObject settings;
    if (block.size() != Size)
        return settings;
    for (const BlockField& field : family.fields) {
        const auto byteAt = [&](int i) { return static_cast<unsigned char>(block[field.offset + i]); };
        switch (field.kind) {
        case Kind::Byte:
            settings.insert(field.name, byteAt(0));
            break;
        case Kind::Word:
            settings.insert(field.name, byteAt(0) | (byteAt(1) << 8));
            break;
        case Kind::Text:
        case Kind::Digits: {
            // A stored text ends at its first zero byte or blank, as the utility reads it.
            QString text;
            // The width limit ends a text that fills its field and so has no zero after it. A
            // stored "My Printer" comes back as "My".
            for (int i = 0; i < field.width && byteAt(i) > 0x20; ++i)
                text.append(QChar(byteAt(i)));
            settings.insert(field.name, text);
            break;
        }
        }
    }
    return settings;
}

} // namespace Block
} // namespace vprinter
