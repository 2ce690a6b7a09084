// A TSPL printer's answers to the template manager: the file list and the space
// figures, any bytes as either answer.
#include "ByteText.h"
#include "FuzzSupport.h"
#include "TsplFiles.h"

using namespace ppu;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QStringList names = ParseFileList(answer);
    if (answer.size() <= 1) {
        PPU_FUZZ_CHECK(names.isEmpty());
    } else {
        // The names are the answer's text up to its first blank or control byte, cut at commas.
        PPU_FUZZ_CHECK(names.join(QLatin1Char(',')) == BytesToText(answer));
        for (const QString& name : names) {
            for (QChar c : name)
                PPU_FUZZ_CHECK(c.unicode() > 0x20 && c.unicode() <= 0xFF);
        }
    }

    for (TsplMemory memory : {TsplMemory::Flash, TsplMemory::Dram}) {
        const std::optional<MemorySpace> space = ParseSpaceAnswer(answer, memory);
        PPU_FUZZ_CHECK(space.has_value() == (answer.size() == SpaceAnswerBytes));
        if (space)
            SpaceText(QStringLiteral("{0} KB, {1} KB free"), *space);
    }
    return 0;
}
