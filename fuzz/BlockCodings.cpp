// The parameter block codings of every form: any 256 bytes shown in a form's controls
// and stored back as Set stores them. What is stored shows as what was shown, and no
// byte outside the written settings changes.
//   input: FORM(1) BLOCK(256, zeros after the input's end)
#include "ConversionError.h"
#include "FuzzSupport.h"
#include "ModelCatalogue.h"
#include "ParameterFamilies.h"
#include "ParameterLayout.h"
#include "SettingValues.h"
#include "TextStore.h"

#include <QDir>

#include <vector>

using namespace ppu;
using ppu::fuzz::Input;

namespace {

struct Form {
    const FormSchema* schema;
    std::vector<ControlSchema> controls;
    QByteArray written;  // 1 for each byte a row writes
    QStringList ipBoxes; // the boxes of an IP address: their digits are stored three per octet
};

// Every form as the delivered catalogue and language file offer it for a printer of
// its family (the virtual printers' names).
const std::vector<Form>& forms()
{
    static const std::vector<Form> all = [] {
        static TextStore texts;
        texts.SetFilesDir(QStringLiteral(PPU_SOURCE_DIR "/files/"));
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
        static ModelCatalogue catalogue(texts);
        catalogue.LoadCatalogueLists();
        const QStringList printers = {"Plover P58", "Ibis I58",  "Dove D80", "Wren W58", "Finch F58",
                                      "Quail Q80",  "Robin R58", "Gull G80", "Crane C3", "Egret E4"};
        std::vector<Form> made;
        for (const QString& printer : printers) {
            const FormSchema* schema = FormSchemaForPrinter(catalogue, printer);
            if (schema == nullptr)
                continue;
            Form form{schema, ControlsFor(*schema, {printer, catalogue, texts}), QByteArray(256, '\0'), {}};
            for (int offset : OwnedOffsets(schema->layout))
                form.written[offset] = 1;
            for (const FieldRow& row : schema->layout) {
                if (row.coding.kind == CodingKind::IpAddress)
                    form.ipBoxes += row.controls;
            }
            made.push_back(std::move(form));
        }
        return made;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ppu::fuzz::StartApplication();
    forms();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    const Form& form = forms()[static_cast<size_t>(input.Byte()) % forms().size()];
    QByteArray block = input.Rest().left(256);
    block.resize(256, '\0');

    const PlainControls shown = ShowBlock(*form.schema, form.controls, block);
    QByteArray stored = block;
    try {
        ReplacePrintSetting(form.schema->layout, shown, stored);
    } catch (const ConversionError&) {
        return 0; // the form refuses to store what it shows (an address that is no address)
    }
    PPU_FUZZ_CHECK(stored.size() == 256);
    for (int i = 0; i < 256; ++i)
        PPU_FUZZ_CHECK(form.written[i] != 0 || stored[i] == block[i]);

    const std::vector<SettingValue> before = DecodeSettings(*form.schema, form.controls, block);
    const std::vector<SettingValue> after = DecodeSettings(*form.schema, form.controls, stored);
    PPU_FUZZ_CHECK(before.size() == after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        // An octet of a damaged address ("5" or " 05" where "005" belongs) is stored in
        // full: the same number, read as the form reads a typed octet, with its leading zeros.
        const auto octet = [](const QString& text) { return text.trimmed().toInt(); };
        if (form.ipBoxes.contains(before[i].control) && octet(before[i].value) == octet(after[i].value) &&
            before[i].shown == after[i].shown)
            continue;
        if (before[i].value != after[i].value || before[i].shown != after[i].shown)
            std::fprintf(stderr, "%s: %s shown as \"%s\", stored and shown again as \"%s\"\n",
                         qPrintable(form.schema->family), qPrintable(before[i].control),
                         qPrintable(before[i].value), qPrintable(after[i].value));
        PPU_FUZZ_CHECK(before[i].value == after[i].value && before[i].shown == after[i].shown);
    }
    return 0;
}
