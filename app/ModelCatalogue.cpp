#include "ModelCatalogue.h"

#include "TextStore.h"

namespace ppu {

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
    return list.contains(name + u',');
}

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
    return FontPacket1024B.contains(libraryModel + u',', Qt::CaseInsensitive);
}

QString ModelCatalogue::ParameterFormListOf(const QString& printerName) const
{
    const QStringList& keys = ParameterFormListKeys();
    for (qsizetype i = 0; i < keys.size() && i < ParameterFormLists.size(); ++i) {
        if (IsListed(ParameterFormLists[i], printerName))
            return keys[i];
    }
    return {};
}

bool ModelCatalogue::IsSnipe(const QString& printerName) const
{
    return IsListed(typeList(QStringLiteral("Snipe")), printerName);
}

} // namespace ppu
