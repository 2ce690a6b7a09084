// The command console's notations: hexadecimal pages into bytes, texts into character
// codes and back. The input is taken as UTF-16 code units (lone surrogates included)
// and as bytes.
#include "ByteText.h"
#include "ConsoleCommands.h"
#include "FuzzSupport.h"

using namespace ppu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));

    // A page of any text: bytes, or the first token that is no byte value.
    const SendBytes sent = CreateSendByteArray(text);
    if (!sent.Ok())
        PPU_FUZZ_CHECK(sent.ErrorText().size() < 200);
    HexTokenValue(text);
    HexToText(text);
    Excerpt(text);

    // Switching a page to hexadecimal and back gives its text again.
    if (!text.isEmpty()) {
        PPU_FUZZ_CHECK(HexToText(TrimText(TextToHex(text))) == text);
        PPU_FUZZ_CHECK(HexToText(TrimText(TextToHex(text, 16))) == text);
    }
    // What the receive area and a loaded file show sends the same bytes again.
    if (!bytes.isEmpty()) {
        PPU_FUZZ_CHECK(CreateSendByteArray(BytesToHex(bytes)).bytes == bytes);
        PPU_FUZZ_CHECK(CreateSendByteArray(BytesToHexLines(bytes)).bytes == bytes);
    }
    return 0;
}
