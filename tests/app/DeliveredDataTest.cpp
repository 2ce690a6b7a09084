// Checks the data delivered beside the program: the language file carries every key
// the code asks for in every language, the catalogue names only printers of the
// company list, and the icon loads.

#include "ByteText.h"
#include "ModelCatalogue.h"
#include "TextStore.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

namespace {

// Each test that walks this list handles one language at a time, and the names double as section
// names of the language file. A language added to the file is left unchecked until its section
// name stands here too.
const QStringList kLanguages = {"2052", "1033", "1028", "1041"};

// The run must set PPU_SOURCE_DIR. Unset, it reads as a null string, and paths built on it would
// start at the root of the file system.
QString sourceDir()
{
    return qEnvironmentVariable("PPU_SOURCE_DIR");
}

QString filesDir()
{
    return sourceDir() + "/files/";
}

// Sections of a simple ini file: section -> ordered (key, value) pairs, as written.
using Section = QList<QPair<QString, QString>>;
// Repeated keys stay as separate pairs in file order, so a test can report a duplicate that a
// lookup by key would hide. A file that can't be opened gives an empty map, the same as a file
// without sections.
QMap<QString, Section> parseIni(const QString& path)
{
    QMap<QString, Section> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return sections;
    QString current;
    for (const QString& raw : QString::fromUtf8(file.readAll()).split('\n')) {
        // Trimming also takes off the CR that splitting at LF leaves on lines ending in CR LF.
        const QString line = raw.trimmed();
        if (line.startsWith('[') && line.endsWith(']')) {
            current = line.mid(1, line.size() - 2);
            // Naming the section is enough to insert it, so a header without keys still counts in
            // contains(). A repeated header goes on filling the same section.
            sections[current];
        } else if (line.contains('=')) {
            // Only the first "=" separates: "a=b=c" gives the key "a" and the value "b=c".
            const qsizetype eq = line.indexOf('=');
            sections[current].append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        }
    }
    return sections;
}

// Every language key spelled as a string literal in the program's sources.
QSet<QString> keysAskedForByTheCode()
{
    // The match runs from quote to quote and captures what lies between, so a literal holding a
    // blank or other punctuation is no key. "FormMain_Mobile_Caption" matches through the second
    // branch, which lists the forms by name; keys of a new form are found only once its name is
    // added there.
    static const QRegularExpression literal(
        R"re("((?:_[A-Z][A-Za-z0-9_]*)|(?:Form(?:Main_Mobile|PrinterManage|SetCodepage|CommandTest|DownloadFont|PrintText|PrintTextLabel|DownloadImages|DownloadFile_TSPL|TempletManage|ParaSet_[A-Za-z]+)_[A-Za-z0-9_]+))")re");
    QSet<QString> keys;
    // Only these folders are scanned, with their subfolders; a new source folder has to be added
    // for its keys to be checked.
    for (const char* layer : {"app", "printerlib", "parameters", "forms"}) {
        QDirIterator it(sourceDir() + "/" + layer, {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = literal.globalMatch(text); m.hasNext();)
                keys.insert(m.next().captured(1));
        }
    }
    keys.remove("_Version"); // lives in the Global section, checked separately
    // Keys the scan already found do no harm when inserted again, since the set holds each one
    // once.
    for (const QString& key : ppu::TextStore::GlobalKeys())
        keys.insert(key);
    for (const char* key : {"_FontName", "_FontSize", "_FontCharset"})
        keys.insert(key);
    return keys;
}

TEST(LanguageFile, EveryKeyTheCodeAsksForIsInEveryLanguage)
{
    ppu::TextStore store;
    store.SetFilesDir(filesDir());
    const QSet<QString> keys = keysAskedForByTheCode();
    // Without this stop, a scan that found no files would leave only the few keys added by hand,
    // and the test would pass having checked almost nothing.
    ASSERT_TRUE(keys.contains("FormMain_Mobile_Caption")) << "the source scan found the main window's keys";
    for (const QString& language : kLanguages) {
        // Set directly and not through SelectLanguage, which puts 1033 in place of a language the
        // file lacks and could so hide a missing section.
        store.LanguageId = language;
        for (const QString& key : keys)
            EXPECT_FALSE(store.TextOf(key).isEmpty())
                << "missing " << key.toStdString() << " in [" << language.toStdString() << "]";
    }
}

TEST(LanguageFile, SectionsCarryTheSameKeysAndUsableFonts)
{
    const auto sections = parseIni(filesDir() + ppu::TextStore::LanguageFileName);
    ppu::TextStore store;
    store.SetFilesDir(filesDir());
    store.SelectLanguage(1031); // a language the file lacks falls back to its default
    EXPECT_EQ(store.LanguageId, "1033");
    EXPECT_FALSE(store.ReadIniText(ppu::TextStore::LanguageFileName, "Global", "_Version").isEmpty());

    // The keys of 1033 are the measure for the other languages; comparing 1033 with itself adds
    // nothing, but its duplicates, values and fonts are checked in the same loop.
    QSet<QString> reference;
    for (const auto& [key, value] : sections.value("1033"))
        reference.insert(key);
    for (const QString& language : kLanguages) {
        ASSERT_TRUE(sections.contains(language)) << language.toStdString();
        QSet<QString> keys;
        for (const auto& [key, value] : sections.value(language)) {
            // Looked up before the insert below, because the set would swallow a second copy and
            // the comparison of sets would then still succeed.
            EXPECT_FALSE(keys.contains(key))
                << "duplicate " << key.toStdString() << " in " << language.toStdString();
            EXPECT_FALSE(value.isEmpty()) << key.toStdString() << " empty in " << language.toStdString();
            keys.insert(key);
        }
        EXPECT_EQ(keys, reference) << "[" << language.toStdString() << "] differs from [1033]";
        store.LanguageId = language;
        bool ok = false;
        EXPECT_GT(store.TextOf("_FontSize").toInt(&ok), 0);
        EXPECT_TRUE(ok);
        // Zero is allowed here, and toInt also returns 0 for text that is no number, so only the
        // flag tells the two apart.
        const int charset = store.TextOf("_FontCharset").toInt(&ok);
        EXPECT_TRUE(ok && charset >= 0 && charset <= 255) << language.toStdString();
    }
}

TEST(Catalogue, NamesOnlyPrintersOfTheCompanyListAndOffersEveryFunction)
{
    const QStringList company = ppu::LoadUtf8Lines(filesDir() + "CompanyPrinterList_Mobile.txt");
    ASSERT_FALSE(company.isEmpty());
    const QSet<QString> companySet(company.begin(), company.end());
    for (const QString& name : company) {
        // A comma would cut the name in two when a catalogue list is split, and "|" separates the
        // fields of a printer entry such as "NameA|COM|COM1,BAUDRATE_9600".
        EXPECT_FALSE(name.contains(',') || name.contains('|')) << name.toStdString();
        EXPECT_EQ(name, name.trimmed());
    }

    // Keys in skip are passed over entirely. The ASSERT in here leaves only the lambda, so the
    // test goes on with the next file after a missing section.
    const auto checkLists = [&](const QString& file, const QString& section, const QSet<QString>& skip) {
        const auto sections = parseIni(filesDir() + file);
        ASSERT_TRUE(sections.contains(section)) << file.toStdString();
        for (const auto& [key, value] : sections.value(section)) {
            if (skip.contains(key))
                continue;
            EXPECT_TRUE(value.endsWith(',')) << key.toStdString() << " must end with a comma";
            // Names are compared untrimmed: "A,B," gives "A" and "B", while "A, B," would look up
            // " B" and fail.
            for (const QString& name : value.split(',', Qt::SkipEmptyParts))
                EXPECT_TRUE(companySet.contains(name))
                    << key.toStdString() << " names " << name.toStdString();
        }
    };
    checkLists("PrinterTypeList_Mobile.ini", "ParameterSet", {"FontPacket1024B"});
    checkLists("ProtocolType.ini", "Protocol", {});
    for (const auto& [name, model] : parseIni(filesDir() + "PrinterMap.ini").value("Map")) {
        EXPECT_TRUE(companySet.contains(name)) << "Map names " << name.toStdString();
        EXPECT_FALSE(model.isEmpty());
    }

    ppu::TextStore store;
    store.SetFilesDir(filesDir());
    ppu::ModelCatalogue catalogue(store);
    // The lists read below are filled here, from the folder set on the store just before.
    catalogue.LoadCatalogueLists();
    int withoutModel = 0;
    for (const QString& name : company) {
        int protocols = 0;
        for (const QString* list : {&catalogue.ProtocolTSPL, &catalogue.ProtocolESC, &catalogue.ProtocolCPCL,
                                    &catalogue.ProtocolZPL})
            protocols += ppu::ModelCatalogue::IsListed(*list, name) ? 1 : 0;
        // A sum of 0 means that no protocol list names the printer, and 2 or more that its command
        // language is ambiguous.
        EXPECT_EQ(protocols, 1) << name.toStdString() << " speaks exactly one command language";
        withoutModel += catalogue.ModelOf(name).isEmpty() ? 1 : 0;
    }
    EXPECT_GT(withoutModel, 0) << "some names rely on the default library model";

    // Every function button is offered for some printer and hidden for another.
    const auto offeredFor = [&](const QString& list, bool shownWhenListed) {
        int shown = 0;
        for (const QString& name : company)
            shown += (ppu::ModelCatalogue::IsListed(list, name) == shownWhenListed) ? 1 : 0;
        return shown;
    };
    const struct {
        const QString* list;
        bool shownWhenListed;
        const char* key;
    } features[] = {{&catalogue.IsbtnTempletManage, true, "IsbtnTempletManage"},
                    {&catalogue.IsbtnHeadFeed, true, "IsbtnHeadFeed"},
                    {&catalogue.IsbtnDownloadImages, true, "IsbtnDownloadImages"},
                    {&catalogue.NIsbtnSetCodepage, false, "NIsbtnSetCodepage"},
                    {&catalogue.NIsbtnPrintConfigInfo, false, "NIsbtnPrintConfigInfo"},
                    {&catalogue.NIsbtnDownloadFont, false, "NIsbtnDownloadFont"}};
    for (const auto& f : features) {
        const int shown = offeredFor(*f.list, f.shownWhenListed);
        // Both bounds are strict, so a list that shows its button for no printer or for all of
        // them fails. An empty list fails in either sense, with a count of 0 or of company.size().
        EXPECT_GT(shown, 0) << f.key;
        EXPECT_LT(shown, company.size()) << f.key;
    }
    for (const QString& list : catalogue.ParameterFormLists)
        EXPECT_FALSE(list.isEmpty()) << "every parameter form family has a printer";
}

TEST(Icon, IsAMultiSizeIconQtLoads)
{
    QImageReader reader(sourceDir() + "/icons/icon.ico");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    EXPECT_GE(reader.imageCount(), 3);
    QSet<int> widths;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // Each picture is selected and decoded in turn, so a damaged one fails here even when the
        // file's header reads well.
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i;
        widths.insert(image.width());
    }
    EXPECT_TRUE(widths.contains(16) && widths.contains(32)) << "small sizes for title bars";
}

} // namespace
