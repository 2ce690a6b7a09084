#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ppu {

// How one setting of the parameter block is kept in its bytes and shown in its
// control. "Show" reads the block into the control, "store" writes the control into
// the block.
enum class CodingKind {
    Index,        // the selected list position (plus a base); out of range shows the first item
    Number,       // an unsigned little-endian number of the field's width (1 or 2 bytes) in a
                  // numeric box, stored multiplied by a scale and shown divided by it
    Text,         // the box's text, cut or padded with zero bytes to the field's width;
                  // shown from the first readWidth bytes up to the first blank or control byte
    Flag,         // a check box: ticked is stored as `on`, unticked as `off`; only `on` ticks it
    CodePage,     // the number of the selected code-page name
    CharacterSet, // the number of the selected international character set; shown by position
    BaudRate,     // 0 9600, 1 19200, 2 38400, 3 57600, 4 115200, 5 4800; shown by the rate's item
    FlowControl,  // position + 1; 1 shows the first item, anything else the second
    DataBits,     // 2 for the first item ("7"), 1 otherwise; 2 shows the first item
    Parity,       // 0 for the first item, position + 7 for the others; see parityFirstFrom
    FontSize,     // 12, 8, 9 for the three items; 8 and 9 show their item, anything else the first
    ItemNumber,   // the selected item's text as a number; shown by the item of that text
    IpAddress,    // twelve ASCII digits, three per octet, over four boxes
};

struct FieldCoding {
    CodingKind kind = CodingKind::Index;
    int readWidth = 0;       // Text: bytes taken when showing
    bool ascii = false;      // Text: the box promises ASCII, so only '!' to '~' is kept
    int on = 0;              // Flag
    int off = 0;             // Flag
    int base = 0;            // Index: stored value of the first item
    int scale = 1;           // Number
    int parityFirstFrom = 0; // Parity: values from this one on show the first item (0: no such rule)
};

FieldCoding IndexCoding(int base = 0);
FieldCoding NumberCoding(int scale = 1);
FieldCoding TextCoding(int readWidth);
// A text box whose caption promises ASCII characters (a Bluetooth or host name).
FieldCoding AsciiTextCoding(int readWidth);
FieldCoding FlagCoding(int on, int off);
FieldCoding CodePageCoding();
FieldCoding CharacterSetCoding();
FieldCoding BaudRateCoding();
FieldCoding FlowControlCoding();
FieldCoding DataBitsCoding();
FieldCoding ParityCoding(int firstFrom = 0);
FieldCoding FontSizeCoding();
FieldCoding ItemNumberCoding();
FieldCoding IpAddressCoding();

// Marks a field that the form shows but never writes.
constexpr int NotWritten = 0;

// One row of a form's byte layout.
struct FieldRow {
    int offset = 0; // first byte in the block
    int width = 0;  // number of bytes
    FieldCoding coding;
    QStringList controls; // object names of the controls (four boxes for an IP address, else one)
    int readOrder = 0;    // place in SplitSetting, from 1
    int writeOrder = 0;   // place in ReplacePrintSetting, from 1, or NotWritten
    // When set: the check box whose state, as shown from the block, decides whether this
    // field is shown and its control enabled. A field that was not shown keeps the
    // bytes the printer holds when the block is written.
    QString shownWhenTicked = {};
};

// The controls as the layout engine sees them. The forms bind it to their widgets by
// object name; tests bind it to plain values.
class FieldControls {
public:
    virtual ~FieldControls() = default;
    // A box's text, or the selected item's text of a list (empty when none is selected).
    virtual QString Text(const QString& control) const = 0;
    virtual void SetText(const QString& control, const QString& text) = 0;
    virtual QStringList Items(const QString& control) const = 0;
    // The selected position, -1 when nothing is selected.
    virtual int Index(const QString& control) const = 0;
    // Selects a position; a position outside the list leaves it without a selection.
    virtual void SetIndex(const QString& control, int index) = 0;
    virtual bool Checked(const QString& control) const = 0;
    virtual void SetChecked(const QString& control, bool checked) = 0;
    virtual bool Enabled(const QString& control) const = 0;
    virtual void SetEnabled(const QString& control, bool enabled) = 0;
};

// Position of the first item equal to text when the ASCII letters A to Z are folded to
// lower case; 0 when none matches (-1 for an empty list).
int ItemIndexIgnoreCase(const QStringList& items, const QString& text);

// The rate text a baud-rate byte stands for, empty for a byte with no rate.
QString BaudRateText(int code);

// The position of the first address part that is not a number from 0 to 255, -1 when
// every part is one. Such a part is never stored: its digits would run into the setting
// after the address.
int FirstBadOctet(const QStringList& octets);

// The most characters a text row keeps and shows back: the bytes it shows, at most the
// bytes it stores.
int TextCapacity(const FieldRow& row);

// The position of the first character a text row cannot keep as typed, -1 when there is
// none: a row stores one byte per character and shows up to the first blank or control
// byte, so only the characters from '!' (0x21) to U+00FF come back as they went in; a
// row whose caption promises ASCII keeps only '!' to '~' (what another device shows
// of the name is ASCII).
int FirstCharacterNotKept(const FieldRow& row, const QString& text);

// True when the text row stores the text so that it shows back unchanged: at most
// TextCapacity characters, none that FirstCharacterNotKept refuses.
bool TextFits(const FieldRow& row, const QString& text);

// Shows the row's bytes of the block in its controls.
void ShowField(const FieldRow& row, const QByteArray& block, FieldControls& controls);

// Stores the row's controls into its bytes of the block. Throws ConversionError when a
// numeric box does not hold a number (or an IP box no octet); bytes of earlier rows
// stay stored.
void StoreField(const FieldRow& row, const FieldControls& controls, QByteArray& block);

} // namespace ppu
