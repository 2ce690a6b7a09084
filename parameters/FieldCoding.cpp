/*
 * Translates single settings between the bytes of a parameter block and the controls of a form.
 * The small builder functions make the FieldCoding values that layout rows carry; ShowField and
 * StoreField then switch on the coding's kind, one reading the block into the controls and the
 * other writing the controls back. Both go through the FieldControls interface, so nothing here
 * depends on real widgets. The text and address checks are separate functions that can be asked
 * before anything is stored.
 */
#include "FieldCoding.h"

#include "ByteText.h"
#include "CodePageTables.h"
#include "ConversionError.h"

#include <algorithm>

namespace ppu {
namespace {

int byteAt(const QByteArray& block, int offset)
{
    // Without the cast a byte such as 0xFF could come out as -1 where char is signed. The offset
    // must lie inside the block, as QByteArray::at requires.
    return static_cast<unsigned char>(block.at(offset));
}

void putByte(QByteArray& block, int offset, int value)
{
    // Like a byte cast: the low eight bits, so position -1 stores 0xFF.
    block[offset] = static_cast<char>(static_cast<unsigned char>(value & 0xFF));
}

const QString& firstControl(const FieldRow& row)
{
    return row.controls.front();
}

// The integer in a numeric box, as the box's exit check and the write both take it.
int numberIn(const QString& text)
{
    return DecimalOrThrow(text);
}

} // namespace

// With base 2 the first item is stored as 2 and the third as 4.
FieldCoding IndexCoding(int base)
{
    FieldCoding c;
    c.kind = CodingKind::Index;
    c.base = base;
    return c;
}

// With scale 24 an entry of 10 is stored as 240, and 240 is shown as 10.
FieldCoding NumberCoding(int scale)
{
    FieldCoding c;
    c.kind = CodingKind::Number;
    c.scale = scale;
    return c;
}

// The read width is separate from the row's width: a row of width 6 with TextCoding(4) stores six
// bytes but shows at most four.
FieldCoding TextCoding(int readWidth)
{
    FieldCoding c;
    c.kind = CodingKind::Text;
    c.readWidth = readWidth;
    return c;
}

FieldCoding AsciiTextCoding(int readWidth)
{
    FieldCoding c = TextCoding(readWidth);
    c.ascii = true;
    return c;
}

FieldCoding FlagCoding(int on, int off)
{
    FieldCoding c;
    c.kind = CodingKind::Flag;
    c.on = on;
    c.off = off;
    return c;
}

FieldCoding CodePageCoding()
{
    // Only the kind is given here; the other members keep their defaults from the struct.
    return FieldCoding{CodingKind::CodePage};
}
FieldCoding CharacterSetCoding()
{
    return FieldCoding{CodingKind::CharacterSet};
}
FieldCoding BaudRateCoding()
{
    return FieldCoding{CodingKind::BaudRate};
}
FieldCoding FlowControlCoding()
{
    return FieldCoding{CodingKind::FlowControl};
}
FieldCoding DataBitsCoding()
{
    return FieldCoding{CodingKind::DataBits};
}

FieldCoding ParityCoding(int firstFrom)
{
    FieldCoding c;
    c.kind = CodingKind::Parity;
    c.parityFirstFrom = firstFrom;
    return c;
}

FieldCoding FontSizeCoding()
{
    return FieldCoding{CodingKind::FontSize};
}
FieldCoding ItemNumberCoding()
{
    return FieldCoding{CodingKind::ItemNumber};
}
FieldCoding IpAddressCoding()
{
    return FieldCoding{CodingKind::IpAddress};
}

int ItemIndexIgnoreCase(const QStringList& items, const QString& text)
{
    const QString wanted = FoldCase(text);
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (FoldCase(items[i]) == wanted)
            return static_cast<int>(i);
    }
    // The fallback to 0 means a caller can't tell "no match" from a match on the first item.
    return items.isEmpty() ? -1 : 0;
}

QString BaudRateText(int code)
{
    // The position in this array is the code stored in the block, so the order must not change.
    static const char* const rates[] = {"9600", "19200", "38400", "57600", "115200", "4800"};
    if (code < 0 || code >= static_cast<int>(std::size(rates)))
        return {};
    return QString::fromLatin1(rates[code]);
}

int FirstBadOctet(const QStringList& octets)
{
    for (qsizetype i = 0; i < octets.size(); ++i) {
        bool isNumber = false;
        // Blanks around the number are accepted, but an empty part fails the conversion and counts
        // as bad.
        const int octet = octets[i].trimmed().toInt(&isNumber, 10);
        if (!isNumber || octet < 0 || octet > 255)
            return static_cast<int>(i);
    }
    return -1;
}

int TextCapacity(const FieldRow& row)
{
    // For a width of 6 and a read width of 4 this gives 4, since characters beyond that would be
    // stored but not shown.
    return std::min(row.width, row.coding.readWidth);
}

int FirstCharacterNotKept(const FieldRow& row, const QString& text)
{
    const char16_t last = row.coding.ascii ? 0x7E : 0xFF;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c <= 0x20 || c > last)
            return static_cast<int>(i);
    }
    return -1;
}

bool TextFits(const FieldRow& row, const QString& text)
{
    return text.size() <= TextCapacity(row) && FirstCharacterNotKept(row, text) < 0;
}

void ShowField(const FieldRow& row, const QByteArray& block, FieldControls& controls)
{
    const QString& control = firstControl(row);
    const int b = byteAt(block, row.offset);
    const auto itemCount = [&] { return static_cast<int>(controls.Items(control).size()); };
    switch (row.coding.kind) {
    case CodingKind::Index:
    case CodingKind::CharacterSet: {
        const int position = b - row.coding.base;
        // With base 2 a byte of 1 gives position -1, which selects the first item.
        controls.SetIndex(control, position >= 0 && position < itemCount() ? position : 0);
        break;
    }
    case CodingKind::Number: {
        int value = b;
        // Low byte first: the bytes 44 and 1 give 44 + 256 = 300.
        if (row.width > 1)
            value += 256 * byteAt(block, row.offset + 1);
        // Integer division drops a remainder: with scale 24 a stored 250 shows as 10, and storing
        // that box again writes 240.
        controls.SetText(control, QString::number(value / row.coding.scale));
        break;
    }
    case CodingKind::Text:
        controls.SetText(control, BytesToText(block.mid(row.offset, row.coding.readWidth)));
        break;
    case CodingKind::Flag:
        controls.SetChecked(control, b == row.coding.on);
        break;
    case CodingKind::CodePage:
        // Goes from number to name to list position. Where two names share a number, the name in
        // the earlier table row is the one looked for.
        controls.SetIndex(control, ItemIndexIgnoreCase(controls.Items(control),
                                                       CodePageLookup(QString(), QString::number(b))));
        break;
    case CodingKind::BaudRate: {
        const QString rate = BaudRateText(b);
        // A known rate that this list does not offer is treated like an unknown code and shows the
        // first item.
        const int position = rate.isEmpty() ? -1 : static_cast<int>(controls.Items(control).indexOf(rate));
        controls.SetIndex(control, position < 0 ? 0 : position);
        break;
    }
    case CodingKind::FlowControl:
        controls.SetIndex(control, b == 1 ? 0 : 1);
        break;
    case CodingKind::DataBits:
        controls.SetIndex(control, b == 2 ? 0 : 1);
        break;
    case CodingKind::Parity: {
        // A position outside the list leaves the list without a selection.
        const bool first = b == 0 || (row.coding.parityFirstFrom > 0 && b >= row.coding.parityFirstFrom);
        // Byte 8 selects position 1 and byte 9 position 2.
        controls.SetIndex(control, first ? 0 : b - 7);
        break;
    }
    case CodingKind::FontSize:
        controls.SetIndex(control, b == 8 ? 1 : b == 9 ? 2 : 0);
        break;
    case CodingKind::ItemNumber:
        controls.SetIndex(control, ItemIndexIgnoreCase(controls.Items(control), QString::number(b)));
        break;
    case CodingKind::IpAddress: {
        const QString digits = BytesToText(block.mid(row.offset, row.width));
        // Text shorter than twelve digits leaves the later boxes partly filled or empty, because
        // mid past the end returns an empty string.
        for (qsizetype i = 0; i < row.controls.size(); ++i)
            controls.SetText(row.controls[i], digits.mid(3 * i, 3));
        break;
    }
    }
}

void StoreField(const FieldRow& row, const FieldControls& controls, QByteArray& block)
{
    const QString& control = firstControl(row);
    switch (row.coding.kind) {
    case CodingKind::Index:
        putByte(block, row.offset, controls.Index(control) + row.coding.base);
        break;
    case CodingKind::Number: {
        // The box is converted before any byte is touched, so a failed conversion leaves this
        // field as it was.
        const int value = numberIn(controls.Text(control)) * row.coding.scale;
        putByte(block, row.offset, value % 256);
        if (row.width > 1)
            putByte(block, row.offset + 1, value / 256);
        break;
    }
    case CodingKind::Text: {
        // Cut to the row's width so that a long text can't reach the next setting; the loop below
        // zeroes the rest, which removes the tail of a longer old text.
        const QByteArray bytes = TextToBytes(controls.Text(control)).left(row.width);
        for (int i = 0; i < row.width; ++i)
            putByte(block, row.offset + i, i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0);
        break;
    }
    case CodingKind::Flag:
        putByte(block, row.offset, controls.Checked(control) ? row.coding.on : row.coding.off);
        break;
    case CodingKind::CodePage:
        putByte(block, row.offset, CodePageLookup(controls.Text(control), QString()).toInt());
        break;
    case CodingKind::CharacterSet:
        // Stored by name but shown by position. The two agree as long as the list holds
        // InternationalCharsetTable in its own order.
        putByte(block, row.offset, InternationalCharsetNumber(controls.Text(control)));
        break;
    case CodingKind::BaudRate: {
        // A list without a selection stores position -1.
        const QString rate = controls.Text(control);
        int code = -1;
        // The bound 5 is the last code BaudRateText knows; a new rate there needs this limit
        // raised too. "4800" stores 5.
        for (int c = 0; !rate.isEmpty() && c <= 5; ++c) {
            if (BaudRateText(c) == rate)
                code = c;
        }
        putByte(block, row.offset, code);
        break;
    }
    case CodingKind::FlowControl:
        putByte(block, row.offset, controls.Index(control) + 1);
        break;
    case CodingKind::DataBits:
        putByte(block, row.offset, controls.Index(control) == 0 ? 2 : 1);
        break;
    case CodingKind::Parity: {
        const int position = controls.Index(control);
        // The inverse of ShowField: position 1 stores 8 and position 2 stores 9.
        putByte(block, row.offset, position == 0 ? 0 : position + 7);
        break;
    }
    case CodingKind::FontSize: {
        const int position = controls.Index(control);
        putByte(block, row.offset, position == 1 ? 8 : position == 2 ? 9 : 12);
        break;
    }
    case CodingKind::ItemNumber:
        // The item's text is stored, not its position, so an item "30" writes 30 wherever it
        // stands in the list.
        putByte(block, row.offset, numberIn(controls.Text(control)));
        break;
    case CodingKind::IpAddress: {
        // Exactly three digits per octet: a longer one would run into the next setting.
        QStringList octets;
        for (const QString& box : row.controls)
            octets.append(controls.Text(box));
        // All boxes are checked before the first digit is written, so a bad part leaves the
        // address in the block unchanged.
        if (const int bad = FirstBadOctet(octets); bad >= 0)
            throw ConversionError(QStringLiteral("_Err_NotOctet"), octets[bad]);
        QByteArray digits;
        // Converting to a number first removes blanks and extra leading zeros, then pads again:
        // "7" becomes "007" and "0010" becomes "010".
        for (const QString& octet : octets)
            digits += QByteArray::number(numberIn(octet)).rightJustified(3, '0');
        for (int i = 0; i < row.width; ++i)
            putByte(block, row.offset + i, i < digits.size() ? static_cast<unsigned char>(digits[i]) : 0);
        break;
    }
    }
}

} // namespace ppu
