#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>

namespace vprinter {

// The command language a printer speaks on its port.
enum class Language { Esc, Tspl, Cpcl, Zpl };

QString LanguageName(Language language);
// "ESC", "TSPL", "CPCL", "ZPL" in any letter case; false for anything else.
bool ParseLanguage(const QString& text, Language& language);

// One setting inside the 256-byte parameter block.
struct BlockField {
    enum class Kind {
        Byte,   // one unsigned byte
        Word,   // unsigned 16-bit, low byte first
        Text,   // 8-bit text, zero-padded to the width
        Digits, // ASCII digits (the IP address: three per octet)
    };
    QString name; // the key in the decoded settings
    int offset = 0;
    int width = 1;
    Kind kind = Kind::Byte;
    QVariant value; // the printer's factory value
};

// A parameter-form family: the printers that share one block layout, with the
// factory values a printer of the family leaves the factory with.
struct PrinterFamily {
    QString name;        // "Plover", "Egret", ...
    QString printerName; // the catalogue name of the family's reference printer
    QString layout;      // the family whose block layout it uses
    Language language = Language::Esc;
    int printWidthDots = 384; // 8 dots per mm
    int fontPacketSize = 2048;
    QList<BlockField> fields;

    const BlockField* Field(const QString& fieldName) const;
};

// Every family, in the order the run command starts them.
const QList<PrinterFamily>& AllFamilies();
// By family name or by a printer name of the family, ignoring letter case; null when unknown.
const PrinterFamily* FindFamily(const QString& name);

namespace Block {
constexpr int Size = 256;
constexpr unsigned char Marker = 0x78;

// 16-bit sum of bytes 0 to 253, the value bytes 254 (low) and 255 (high) must hold.
quint16 Checksum(const QByteArray& block);
// Puts the checksum of bytes 0 to 253 into bytes 254 and 255.
void Seal(QByteArray& block);
// 256 bytes, marker first and a matching checksum.
bool IsValid(const QByteArray& block);

// The marker, the family's factory values at their offsets, zero elsewhere, sealed.
QByteArray Factory(const PrinterFamily& family);
// The settings of a block by the family's layout, one entry per field.
QJsonObject Decode(const PrinterFamily& family, const QByteArray& block);
// Writes one field's value into the block (not sealed); false when the field is unknown.
bool Put(const PrinterFamily& family, QByteArray& block, const QString& fieldName, const QVariant& value);
} // namespace Block

} // namespace vprinter
