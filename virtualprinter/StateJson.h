#pragma once

#include <QJsonObject>
#include <QString>

namespace vprinter {

class VirtualPrinter;

// The whole state as JSON, for tests and people to look at:
//   family, printerName, language, mode ("normal" | "firmware-update"), firmwareBytes,
//   block (hex, "78 00 ..."), blockValid, settings {field: value by the family's layout},
//   codePage, codePageName, countryName, alignment, printedDotLines,
//   fonts [{size, packets, packetSize, sha256, data (base64)}],
//   images [{number, widthDots, heightDots, bits (base64 rows, 1 = black, MSB left)}],
//   files [{name, memory ("flash" | "dram"), size, data (base64)}],
//   memory {flash {total, free}, dram {total, free}}, counters {...},
//   rawBytes (hex), rawByteCount, jobs [PrintJob], faults ["delay=100", ...].
QJsonObject StateToJson(const VirtualPrinter& printer);

// Takes over what the printer keeps over a power cycle from an earlier dump: the
// block (same family only, when it is intact), the code page, the printed length,
// the font, the NV images and the files in flash. False with a reason when the
// dump cannot be used at all.
bool RestoreState(VirtualPrinter& printer, const QJsonObject& dump, QString* error);

} // namespace vprinter
