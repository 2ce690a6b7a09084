// The ini lookup the language file and the catalogue are read with: any bytes as a
// file, looked up by a section and a key taken from the input.
//   input: SECTION \0 KEY \0 FILE
#include "FuzzSupport.h"
#include "IniFile.h"

using ppu::IniFile;
using ppu::fuzz::Input;

namespace {

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() > 0x7F)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    const QString section = QString::fromUtf8(input.Piece());
    const QString key = QString::fromUtf8(input.Piece());
    const QByteArray file = input.Rest();

    const QString value = IniFile::ValueIn(file, section, key);
    // A value is one line of the file.
    PPU_FUZZ_CHECK(!value.contains(QLatin1Char('\n')));
    // Names match without regard to case.
    if (isAscii(section) && isAscii(key))
        PPU_FUZZ_CHECK(IniFile::ValueIn(file, section.toUpper(), key.toUpper()) == value);
    // The lookups the program makes at start.
    IniFile::ValueIn(file, QStringLiteral("LanguageCollect"), QStringLiteral("List"));
    IniFile::ValueIn(file, QStringLiteral("1033"), QStringLiteral("_FontSize"));
    IniFile::ValueIn(file, QStringLiteral("ParameterSet"), QStringLiteral("IsbtnHeadFeed"));
    return 0;
}
