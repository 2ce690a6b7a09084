#pragma once

#include <QString>
#include <QStringList>

namespace ppu {

class ModelCatalogue;
class TextStore;

// Where the program and its data files lie, and the printer names offered to the
// user. Set once by InitEnvironment and read-only afterwards.
struct Environment {
    QString ProgramDir; // with a trailing separator
    QString FilesDir;   // ProgramDir + "files" + separator
    QStringList CompanyPrinterList;

    static constexpr const char* CompanyPrinterListFile = "CompanyPrinterList_Mobile.txt";
    static constexpr const char* PrinterListFile = "PrinterList.txt";

    QString CompanyPrinterListPath() const { return FilesDir + CompanyPrinterListFile; }
    QString PrinterListPath() const { return FilesDir + PrinterListFile; }
    QString IconPath() const;
    // The firmware update tool beside the program; on platforms where programs carry
    // no ".exe" suffix the same name without it.
    QString FirmwareToolPath() const;
};

// The language identifier selected by the first command-line argument
// ("-CN", "-EN", "-TW", "-JP", exact case), or the empty text.
QString LanguageSwitchOf(const QStringList& arguments);

// Directory of the running executable with a trailing separator.
QString ExecutableDir();

// Sets the locations from programDir (ExecutableDir() when empty), loads the company
// printer list, settles the language, chooses the code page of command texts from the
// system locale and loads the shared message texts, in this order. The store's LanguageId may already hold
// the command-line switch. The system's language identifier is taken from the system locale unless given.
void InitEnvironment(Environment& env, TextStore& store, const QString& programDir = {},
                     int systemLanguageId = -1);

// What the start-up reads into memory once, after the language is settled: the
// catalogue's lists and the language's font values.
void LoadStartupLists(ModelCatalogue& catalogue, TextStore& store);

// The whole start-up of the shell without a window, as the command-line tool runs it:
// the language switch of the arguments, InitEnvironment, LoadStartupLists.
void StartShell(Environment& env, TextStore& store, ModelCatalogue& catalogue, const QStringList& arguments,
                const QString& programDir = {});

} // namespace ppu
