#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace ppu {

class TextStore;

// The command language a printer speaks, by the catalogue's protocol lists. The values
// are those the printer list and the libraries have always used; any other value is
// driven like ESC.
enum class ProtocolKind : int { Esc = 0, Tspl = 1, Cpcl = 3, Zpl = 4 };

// The functions of the main window's buttons, in the order the buttons are laid out.
enum class PrinterFeature : int {
    PrintText,
    CodePage,
    ConfigPage,
    DownloadFont,
    FileManagement,
    ParameterSetting,
    PrintLength,
    CommandTest,
    DownloadImages,
};

// A set of functions a printer offers.
class PrinterFeatureSet {
public:
    // Every feature, in the order of the enumeration.
    static const QList<PrinterFeature>& All();

    bool Has(PrinterFeature feature) const { return (bits_ & bit(feature)) != 0; }
    void Add(PrinterFeature feature) { bits_ |= bit(feature); }
    bool operator==(const PrinterFeatureSet&) const = default;

private:
    static unsigned bit(PrinterFeature feature) { return 1u << static_cast<int>(feature); }
    unsigned bits_ = 0;
};

// The word that names a feature in printer-cli's reports and messages ("print-text",
// "codepage", "config-page", "font", "files", "param", "print-length", "console", "images").
QString FeatureWord(PrinterFeature feature);

// Which functions a printer offers, which parameter form edits it, which command
// language it speaks and which library model it maps to: read from the catalogue
// files delivered beside the program. Lists are names each followed by a comma.
class ModelCatalogue {
public:
    static constexpr const char* TypeListFile = "PrinterTypeList_Mobile.ini";
    static constexpr const char* MapFile = "PrinterMap.ini";
    static constexpr const char* ProtocolFile = "ProtocolType.ini";

    // The parameter form lists in the order the form choice tests them.
    static const QStringList& ParameterFormListKeys();

    explicit ModelCatalogue(const TextStore& store) : store_(store) {}

    // Reads the feature lists, the parameter form lists, FontPacket1024B and the
    // four protocol lists; later edits of the files take effect on the next start.
    void LoadCatalogueLists();

    // True when the list holds the name followed by a comma (a plain, case-sensitive
    // substring test: "B" is listed in "AB,").
    static bool IsListed(const QString& list, const QString& name);

    // The protocol kind of a name by the first protocol list (TSPL, ESC, CPCL, ZPL)
    // that holds it; a name in none keeps the current kind.
    ProtocolKind ClassifyProtocol(const QString& printerName, ProtocolKind currentKind) const;

    // Library model name of a printer name, read from the file at each call.
    QString ModelOf(const QString& printerName) const;

    // The model handed to a library for a printer the map does not name: one for the
    // selected printer, another for the printer editor's connection test. Delivered
    // in the map file's "Default" section and read at each call.
    enum class DefaultModelUse { Selection, ConnectionTest };
    QString DefaultModel(DefaultModelUse use) const;

    // "56", "80", "108", or "48" when the name is in no paper width list.
    QString PaperWidthOf(const QString& printerName) const;

    // True when the library model uses 1024-byte font packets (case-insensitive).
    bool UsesFontPacket1024B(const QString& libraryModel) const;

    // Key of the first parameter form list holding the name, or the empty text
    // when it is in none (such printers get the Plover form).
    QString ParameterFormListOf(const QString& printerName) const;

    // True when the name is in the "Snipe" list, read at each call.
    bool IsSnipe(const QString& printerName) const;

    // The functions the main window offers for a printer, by the feature lists held in
    // memory: printing text, the parameters and the command console always; the others
    // as the lists that show or hide them say.
    PrinterFeatureSet FeaturesOf(const QString& printerName) const;

    // Lists held in memory after LoadCatalogueLists.
    QString IsbtnTempletManage;
    QString IsbtnHeadFeed;
    QString NIsbtnSetCodepage;
    QString NIsbtnPrintConfigInfo;
    QString NIsbtnDownloadFont;
    QString IsbtnDownloadImages;
    QString FontPacket1024B;
    QString ProtocolTSPL;
    QString ProtocolESC;
    QString ProtocolCPCL;
    QString ProtocolZPL;
    QStringList ParameterFormLists; // same order as ParameterFormListKeys()

private:
    QString typeList(const QString& key) const;
    const TextStore& store_;
};

} // namespace ppu
