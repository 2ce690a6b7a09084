#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vprinter {

// The character tables a printer of the family can print with: selected by number
// (ESC t n, the block's code-page byte) or, on CPCL printers, by name (COUNTRY).
namespace CodePages {

// The table's display name for a number ("PC437(USA:Standard Europe)" for 0), or
// "#n" for a number the printers do not know.
QString NameOf(int number);
// The number a CPCL COUNTRY name stands for ("CP850" 2, "WPC1252" 16), -1 when none.
int NumberOfCountryName(const QString& name);
// The text decoder of a table number; windows-1252 for tables this host cannot decode.
QByteArray DecoderFor(int number);
// Decodes printed bytes with the table; bytes below 0x80 are ASCII in every table.
// With a double-byte character set, a lead byte and the byte after it that form one
// of its characters print that character; every other byte goes by the table.
QString Decode(QByteArrayView bytes, int number, const QByteArray& doubleByte = {});
// True when the double-byte character set can be decoded on this host.
bool IsDoubleByteSet(const QByteArray& name);

} // namespace CodePages
} // namespace vprinter
