#pragma once

#include <QString>
#include <QStringList>

namespace ppu {

class ModelCatalogue;
class TextStore;

// Where the program and its data files lie, and the printer names offered to the
// user. Set once by InitEnvironment and read-only afterwards. Every folder ends with
// a separator.
//
// The delivered data (files/ and icons/) lie beside the program, as in the build
// folder, or in the share folder of an installation (bin/../share/portable-printer-
// utility). What the utility writes, the printer list, stays beside the program as
// long as the program's files folder may be written; an installed copy, or one whose
// files folder is closed to the user, keeps it in the user's configuration folder.
struct Environment {
    QString ProgramDir;  // the running executable's folder
    QString DataDir;     // the folder holding the delivered files/ and icons/
    QString FilesDir;    // DataDir + "files"
    QString ListDir;     // the folder of the user's printer list
    QString UserDataDir; // where the virtual printers started with the utility keep their state
    // A printer list named for one run (--list FILE, or PPU_PRINTER_LIST), used in
    // place of the user's list, which stays untouched; empty: the user's list.
    QString ListFile;
    QStringList CompanyPrinterList;

    static constexpr const char* CompanyPrinterListFile = "CompanyPrinterList_Mobile.txt";
    static constexpr const char* PrinterListFile = "PrinterList.txt";
    // The variable that names a printer list for one run, for the utility, printer-cli
    // and whatever they start.
    static constexpr const char* PrinterListVariable = "PPU_PRINTER_LIST";

    QString CompanyPrinterListPath() const { return FilesDir + CompanyPrinterListFile; }
    // The user's printer list: the one list the main window, the printer editor and
    // printer-cli read and write.
    QString PrinterListPath() const { return ListFile.isEmpty() ? ListDir + PrinterListFile : ListFile; }
    // A printer list delivered with the data, which a user's first list starts from.
    QString DeliveredPrinterListPath() const { return FilesDir + PrinterListFile; }
    QString IconPath() const;
    // The firmware update tool beside the program; on platforms where programs carry
    // no ".exe" suffix the same name without it.
    QString FirmwareToolPath() const;
    // True when the update tool is there as a program that can be started: the firmware
    // request is sent only then, since the printer takes whatever follows it as firmware.
    bool FirmwareToolPresent() const;
};

// The language identifier selected by the first command-line argument
// ("-CN", "-EN", "-TW", "-JP", exact case), or the empty text.
QString LanguageSwitchOf(const QStringList& arguments);

// Directory of the running executable with a trailing separator.
QString ExecutableDir();

// The user's own folders for the utility, each with a trailing separator.
struct UserFolders {
    QString ConfigDir; // the printer list
    QString DataDir;   // the virtual printers' state and pictures
};
// The Qt standard locations: the generic configuration and data folders (on Linux
// $XDG_CONFIG_HOME or ~/.config, $XDG_DATA_HOME or ~/.local/share), each followed by
// the package's name "portable-printer-utility". They do not depend on the program's
// name, so the utility and printer-cli share them.
UserFolders StandardUserFolders();

// Takes "--list FILE" out of the arguments and names FILE as the printer list of this
// run (PPU_PRINTER_LIST, so that the programs this one starts use it too). False with
// the reason in error when FILE is missing or empty.
bool TakeListOption(QStringList& arguments, QString& error);

// Sets ProgramDir, DataDir, FilesDir, ListDir, UserDataDir and ListFile for the program
// in programDir (ExecutableDir() when empty). When the list goes to the user's folder,
// that folder is made, and on the first run (no list there yet) a printer list
// delivered with the data is copied into it; a list the user has is never replaced.
// A list named in PPU_PRINTER_LIST is used instead, and the user's list is left alone.
void SettleLocations(Environment& env, const QString& programDir = {},
                     const UserFolders& user = StandardUserFolders());

// Settles the locations (SettleLocations) for programDir, loads the company
// printer list, settles the language, chooses the code page of command texts from the
// system locale, in this order (the shared message texts follow on the first message). The store's
// LanguageId may already hold the command-line switch. The system's language identifier is taken from the
// system locale unless given.
void InitEnvironment(Environment& env, TextStore& store, const QString& programDir = {},
                     int systemLanguageId = -1);

// Whether a start reads the language's font values: only windows apply them.
enum class ShellFonts { Load, Skip };

// What the start-up reads into memory once, after the language is settled: the
// catalogue's lists and the language's font values.
void LoadStartupLists(ModelCatalogue& catalogue, TextStore& store, ShellFonts fonts = ShellFonts::Load);

// The whole start-up of the shell without a window: the language switch of the
// arguments, InitEnvironment, LoadStartupLists. The command-line tool shows no window and
// skips the fonts.
void StartShell(Environment& env, TextStore& store, ModelCatalogue& catalogue, const QStringList& arguments,
                const QString& programDir = {}, ShellFonts fonts = ShellFonts::Load);

} // namespace ppu
