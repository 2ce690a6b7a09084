/*
 * Tells what a printer can do by looking its name up in comma-terminated lists that come from ini
 * files through the TextStore. LoadCatalogueLists must run first for FeaturesOf, ClassifyProtocol,
 * ParameterFormListOf and UsesFontPacket1024B, which test only the lists held in memory. ModelOf,
 * DefaultModel, PaperWidthOf and IsSnipe ask the store at each call and do not need that step. The
 * store is held by reference, so it must outlive the catalogue.
 */
#include "ModelCatalogue.h"

#include "ByteText.h"
#include "TextStore.h"

#include <utility>

namespace ppu {

const QList<PrinterFeature>& PrinterFeatureSet::All()
{
    // Written out by hand: a feature added to the enumeration must be added here too, at its place
    // in the order.
    static const QList<PrinterFeature> all = {
        PrinterFeature::PrintText,    PrinterFeature::CodePage,       PrinterFeature::ConfigPage,
        PrinterFeature::DownloadFont, PrinterFeature::FileManagement, PrinterFeature::ParameterSetting,
        PrinterFeature::PrintLength,  PrinterFeature::CommandTest,    PrinterFeature::DownloadImages,
    };
    return all;
}

QString FeatureWord(PrinterFeature feature)
{
    switch (feature) {
    case PrinterFeature::PrintText:
        return QStringLiteral("print-text");
    case PrinterFeature::CodePage:
        return QStringLiteral("codepage");
    case PrinterFeature::ConfigPage:
        return QStringLiteral("config-page");
    case PrinterFeature::DownloadFont:
        return QStringLiteral("font");
    case PrinterFeature::FileManagement:
        return QStringLiteral("files");
    case PrinterFeature::ParameterSetting:
        return QStringLiteral("param");
    case PrinterFeature::PrintLength:
        return QStringLiteral("print-length");
    case PrinterFeature::CommandTest:
        return QStringLiteral("console");
    case PrinterFeature::DownloadImages:
        return QStringLiteral("images");
    }
    // Reached only by a value outside the enumeration, which gets the empty text.
    return {};
}

// The position of a key matters: ParameterFormLists is filled in this order, and
// ParameterFormListOf tests in it, so moving a key changes which form wins for a name in two
// lists.
const QStringList& ModelCatalogue::ParameterFormListKeys()
{
    static const QStringList keys = {
        "Wren_ParameterSetting",  "Finch_ParameterSetting",  "Quail_ParameterSetting",
        "Robin_ParameterSetting", "Plover_ParameterSetting", "Ibis_ParameterSetting",
        "Dove_ParameterSetting",  "Gull_ParameterSetting",   "Crane_ParameterSetting",
        "Egret_ParameterSetting",
    };
    return keys;
}

QString ModelCatalogue::typeList(const QString& key) const
{
    return store_.ReadIniText(TypeListFile, QStringLiteral("ParameterSet"), key);
}

void ModelCatalogue::LoadCatalogueLists()
{
    IsbtnTempletManage = typeList(QStringLiteral("IsbtnTempletManage"));
    IsbtnHeadFeed = typeList(QStringLiteral("IsbtnHeadFeed"));
    NIsbtnSetCodepage = typeList(QStringLiteral("NIsbtnSetCodepage"));
    NIsbtnPrintConfigInfo = typeList(QStringLiteral("NIsbtnPrintConfigInfo"));
    NIsbtnDownloadFont = typeList(QStringLiteral("NIsbtnDownloadFont"));
    IsbtnDownloadImages = typeList(QStringLiteral("IsbtnDownloadImages"));
    FontPacket1024B = typeList(QStringLiteral("FontPacket1024B"));
    // Without this a second load would append ten new texts behind the ten old ones, and
    // ParameterFormListOf would go on reading the old.
    ParameterFormLists.clear();
    for (const QString& key : ParameterFormListKeys())
        ParameterFormLists.append(typeList(key));
    const auto protocol = [this](const char* key) {
        return store_.ReadIniText(ProtocolFile, QStringLiteral("Protocol"), QString::fromLatin1(key));
    };
    ProtocolTSPL = protocol("TSPL");
    ProtocolESC = protocol("ESC");
    ProtocolCPCL = protocol("CPCL");
    ProtocolZPL = protocol("ZPL");
}

bool ModelCatalogue::IsListed(const QString& list, const QString& name)
{
    // The comma marks the end of a name, so "A1" is not found in "A10,". The last name of a list
    // needs its comma too: "A,B" does not list "B". An empty name becomes a lone comma, which
    // matches any list that has one.
    return list.contains(name + u',');
}

// The order of the tests settles a name held by two lists: one in both ESC and ZPL is Esc.
ProtocolKind ModelCatalogue::ClassifyProtocol(const QString& printerName, ProtocolKind currentKind) const
{
    if (IsListed(ProtocolTSPL, printerName))
        return ProtocolKind::Tspl;
    if (IsListed(ProtocolESC, printerName))
        return ProtocolKind::Esc;
    if (IsListed(ProtocolCPCL, printerName))
        return ProtocolKind::Cpcl;
    if (IsListed(ProtocolZPL, printerName))
        return ProtocolKind::Zpl;
    return currentKind;
}

QString ModelCatalogue::ModelOf(const QString& printerName) const
{
    return store_.ReadIniText(MapFile, QStringLiteral("Map"), printerName);
}

QString ModelCatalogue::DefaultModel(DefaultModelUse use) const
{
    const QString key =
        use == DefaultModelUse::Selection ? QStringLiteral("Selection") : QStringLiteral("ConnectionTest");
    return store_.ReadIniText(MapFile, QStringLiteral("Default"), key);
}

// The narrower list is asked first, so a name in both PaperWidth56 and PaperWidth80 gives "56",
// and the later lists are not read.
QString ModelCatalogue::PaperWidthOf(const QString& printerName) const
{
    if (IsListed(typeList(QStringLiteral("PaperWidth56")), printerName))
        return QStringLiteral("56");
    if (IsListed(typeList(QStringLiteral("PaperWidth80")), printerName))
        return QStringLiteral("80");
    if (IsListed(typeList(QStringLiteral("PaperWidth108")), printerName))
        return QStringLiteral("108");
    return QStringLiteral("48");
}

bool ModelCatalogue::UsesFontPacket1024B(const QString& libraryModel) const
{
    // Both sides are folded, unlike in IsListed, so "ab1" is found in "AB1,". The added comma
    // again marks the end of the name.
    return FoldCase(FontPacket1024B).contains(FoldCase(libraryModel) + u',');
}

QString ModelCatalogue::ParameterFormListOf(const QString& printerName) const
{
    const QStringList& keys = ParameterFormListKeys();
    // Key i belongs to list i. The second bound covers a catalogue not loaded yet: with no lists
    // the loop does not run and the result is empty.
    for (qsizetype i = 0; i < keys.size() && i < ParameterFormLists.size(); ++i) {
        if (IsListed(ParameterFormLists[i], printerName))
            return keys[i];
    }
    return {};
}

PrinterFeatureSet ModelCatalogue::FeaturesOf(const QString& printerName) const
{
    const auto listed = [&printerName](const QString& list) { return IsListed(list, printerName); };
    PrinterFeatureSet features;
    // The lists with an N in front hide a function and the others show one. A name in none of them
    // gets text, code page, configuration page, font, parameters and command test: bits 0, 1, 2,
    // 3, 5 and 7, or 175. Empty lists give the same set, so a catalogue not loaded yet still
    // offers these six.
    const std::pair<PrinterFeature, bool> offered[] = {
        {PrinterFeature::PrintText, true},
        {PrinterFeature::CodePage, !listed(NIsbtnSetCodepage)},
        {PrinterFeature::ConfigPage, !listed(NIsbtnPrintConfigInfo)},
        {PrinterFeature::DownloadFont, !listed(NIsbtnDownloadFont)},
        {PrinterFeature::FileManagement, listed(IsbtnTempletManage)},
        {PrinterFeature::ParameterSetting, true},
        {PrinterFeature::PrintLength, listed(IsbtnHeadFeed)},
        {PrinterFeature::CommandTest, true},
        {PrinterFeature::DownloadImages, listed(IsbtnDownloadImages)},
    };
    for (const auto& [feature, shown] : offered) {
        if (shown)
            features.Add(feature);
    }
    return features;
}

// No member holds this list, so the answer does not depend on LoadCatalogueLists.
bool ModelCatalogue::IsSnipe(const QString& printerName) const
{
    return IsListed(typeList(QStringLiteral("Snipe")), printerName);
}

} // namespace ppu
