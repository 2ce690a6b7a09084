#pragma once

#include "ByteValues.h"
#include "FakePrinterLibrary.h"
#include "ModelCatalogue.h"
#include "PrinterLink.h"
#include "Services.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <QList>

#include <gtest/gtest.h>

namespace ppu::test {

// Pauses that return at once and remember how long they were asked to wait.
class PauseLog final : public PauseService {
public:
    bool Sleep(int milliseconds) override
    {
        waits.append(milliseconds);
        return !Interrupted();
    }
    QList<int> waits;
};

// A printer link over three scripted libraries, with a small catalogue and the
// message texts the link and the block exchange show.
class LinkFixture : public ::testing::Test {
protected:
    LinkFixture()
    {
        dir.WriteFile(
            TextStore::LanguageFileName,
            "[1033]\n_MSG_Title_Error=Error\n_Err_CreatePrinter=Create printer failed\n"
            "_Err_OpenPort=Open port failed\n_Err_WriteData=Write failed\n_Err_ReadData=Read failed\n"
            "_Err_CheckSum=Checksum wrong\n");
        dir.WriteFile(ModelCatalogue::ProtocolFile, "[Protocol]\nTSPL=Egret E4,\nESC=Plover P58,Heron,\n"
                                                    "CPCL=Crane C3,\nZPL=Kite Z4,\n");
        dir.WriteFile(ModelCatalogue::MapFile, "[Map]\nEgret E4=LM-T4\nPlover P58=LM-58\nCrane C3=LM-C3\n"
                                               "Kite Z4=LM-Z4\nHeron=\n"
                                               "[Default]\nSelection=Stork\nConnectionTest=Lark\n");
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
        catalogue.LoadCatalogueLists();
    }

    FakePrinterLibrary& Fake(LibraryKind kind)
    {
        return kind == LibraryKind::Tspl ? tspl : kind == LibraryKind::Cpcl ? cpcl : esc;
    }

    TempProgramDir dir;
    TextStore texts;
    ModelCatalogue catalogue{texts};
    FakePrinterLibrary tspl, cpcl, esc;
    PauseLog pause;
    PrinterLink link{tspl, cpcl, esc, catalogue, pause};
};

// The three libraries, for tests that hold for each of them.
inline constexpr LibraryKind AllLibraries[] = {LibraryKind::Tspl, LibraryKind::Cpcl, LibraryKind::Esc};

inline const char* NameOf(LibraryKind kind)
{
    return kind == LibraryKind::Tspl ? "TSPL" : kind == LibraryKind::Cpcl ? "CPCL" : "ESC";
}

} // namespace ppu::test
