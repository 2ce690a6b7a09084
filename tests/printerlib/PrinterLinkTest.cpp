#include "LinkFixture.h"
#include "mdlPrinterLib_ESC.h"
#include "mdlPrinterLib_TSPL.h"

using ppu::LibraryKind;
using ppu::test::LinkFixture;
using ppu::test::NameOf;

namespace {

constexpr LibraryKind AllLibraries[] = {LibraryKind::Tspl, LibraryKind::Cpcl, LibraryKind::Esc};

class PrinterLinkRules : public LinkFixture {};

TEST_F(PrinterLinkRules, BeforeAnySelectionEveryOpenAnswersMinus6WithoutCallingALibrary)
{
    EXPECT_EQ(link.ActivePrinter.PortString, "USB");
    EXPECT_EQ(link.ActivePrinter.ProtocolKind, 0);
    for (LibraryKind kind : AllLibraries)
        EXPECT_EQ(link.OpenPort(kind, link.ActivePrinter.PortString), -6) << NameOf(kind);
    EXPECT_EQ(link.OpenPort(QStringLiteral("USB")), -6);
    EXPECT_TRUE(tspl.calls.empty() && cpcl.calls.empty() && esc.calls.empty());
    EXPECT_EQ(link.LibraryErrorText(QStringLiteral("_Err_OpenPort"), -6), "Open port failed:-6");
}

TEST_F(PrinterLinkRules, DispatchesByProtocolKind)
{
    const struct {
        int kind;
        LibraryKind library;
    } cases[] = {{0, LibraryKind::Esc}, {1, LibraryKind::Tspl}, {2, LibraryKind::Esc}, {3, LibraryKind::Cpcl},
                 {4, LibraryKind::Esc}, {5, LibraryKind::Esc},  {-1, LibraryKind::Esc}};
    for (const auto& c : cases) {
        link.ActivePrinter.ProtocolKind = c.kind;
        for (LibraryKind kind : AllLibraries)
            Fake(kind).Clear();
        link.CreatePrinter(QStringLiteral("LM-58"));
        link.OpenPort(QStringLiteral("NET,127.0.0.1"));
        link.WriteData("x");
        QByteArray buffer;
        link.ReadData(buffer, 4);
        link.ClosePort();
        for (LibraryKind kind : AllLibraries) {
            const QStringList expected = kind == c.library
                                             ? QStringList{"PrtPrinterCreatorW", "PrtPortOpenW",
                                                           "PrtWriteData", "PrtReadData", "PrtPortClose"}
                                             : QStringList{};
            EXPECT_EQ(Fake(kind).Functions(), expected) << "kind " << c.kind << ", library " << NameOf(kind);
        }
    }
}

TEST_F(PrinterLinkRules, ActivatePrinterSetsTheRecordAndCreatesThroughTheDispatchedLibrary)
{
    const struct {
        const char* name;
        int kindBefore;
        int kindAfter;
        const char* model;
        LibraryKind library;
    } cases[] = {
        {"Egret E4", 0, 1, "LM-T4", LibraryKind::Tspl},
        {"Crane C3", 0, 3, "LM-C3", LibraryKind::Cpcl},
        {"Kite Z4", 1, 4, "LM-Z4", LibraryKind::Esc}, // ZPL printers go through ESC
        {"Plover P58", 3, 0, "LM-58", LibraryKind::Esc},
        {"Heron", 1, 0, "Stork", LibraryKind::Esc},     // listed, empty map entry
        {"Unlisted", 1, 1, "Stork", LibraryKind::Tspl}, // no list: the kind stays
        {"Unlisted", 3, 3, "Stork", LibraryKind::Cpcl},
    };
    for (const auto& c : cases) {
        link.ActivePrinter.ProtocolKind = c.kindBefore;
        link.ActivePrinter.LastResult = 99;
        for (LibraryKind kind : AllLibraries)
            Fake(kind).Clear();
        link.ActivatePrinter(c.name, QStringLiteral("COM1,BAUDRATE_9600"));
        EXPECT_EQ(link.ActivePrinter.PrinterName, c.name);
        EXPECT_EQ(link.ActivePrinter.ProtocolKind, c.kindAfter) << c.name;
        EXPECT_EQ(link.ActivePrinter.LibraryModel, c.model) << c.name;
        EXPECT_EQ(link.ActivePrinter.PortString, "COM1,BAUDRATE_9600");
        EXPECT_EQ(link.ActivePrinter.LastResult, 0);
        ASSERT_EQ(Fake(c.library).Functions(), QStringList{"PrtPrinterCreatorW"}) << c.name;
        EXPECT_EQ(Fake(c.library).calls[0].text, c.model);
        EXPECT_NE(link.Handle(c.library), nullptr);
    }
    EXPECT_TRUE(messages.errors.isEmpty());
}

TEST_F(PrinterLinkRules, HandlesOfTheThreeLibrariesAreIndependent)
{
    link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    const ppu::PrinterHandle tsplHandle = link.ActivePrinter.TsplHandle;
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58"));
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-80"));
    EXPECT_EQ(link.ActivePrinter.TsplHandle, tsplHandle);
    EXPECT_EQ(link.ActivePrinter.CpclHandle, nullptr);
    EXPECT_NE(link.ActivePrinter.EscHandle, nullptr);
    EXPECT_NE(link.ActivePrinter.EscHandle, tsplHandle);
}

TEST_F(PrinterLinkRules, AFailedCreateShowsTheErrorKeepsTheSelectionAndLeavesNoHandle)
{
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58")); // an earlier handle is dropped too
    esc.Script("PrtPrinterCreatorW", {7});
    esc.lastError = QStringLiteral("model LM-58 unknown");
    link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB"));

    EXPECT_EQ(link.ActivePrinter.LastResult, 7);
    EXPECT_EQ(link.ActivePrinter.PrinterName, "Plover P58");
    EXPECT_EQ(link.ActivePrinter.EscHandle, nullptr);
    ASSERT_EQ(messages.errors.size(), 1);
    EXPECT_EQ(messages.errors[0].title, "Error");
    EXPECT_EQ(messages.errors[0].text, "Create printer failed:7");
    EXPECT_EQ(messages.errors[0].details, "model LM-58 unknown");

    esc.Clear();
    EXPECT_EQ(link.OpenPort(link.ActivePrinter.PortString), -6);
    EXPECT_TRUE(esc.calls.empty());
}

TEST_F(PrinterLinkRules, OnlyTheTsplOpenRetriesOnceAfterAlreadyOpen)
{
    const struct {
        LibraryKind library;
        QList<int> script;
        QStringList calls;
        int result;
    } cases[] = {
        {LibraryKind::Tspl, {5, 5}, {"PrtPortOpenW", "PrtPortClose", "PrtPortOpenW"}, 5},
        {LibraryKind::Tspl, {5, 0}, {"PrtPortOpenW", "PrtPortClose", "PrtPortOpenW"}, 0},
        {LibraryKind::Tspl, {3}, {"PrtPortOpenW"}, 3},
        {LibraryKind::Cpcl, {5}, {"PrtPortOpenW"}, 5},
        {LibraryKind::Esc, {5}, {"PrtPortOpenW"}, 5},
    };
    for (const auto& c : cases) {
        ppu::test::FakePrinterLibrary& fake = Fake(c.library);
        link.CreatePrinter(c.library, QStringLiteral("LM"));
        fake.Clear();
        fake.Script("PrtPortOpenW", c.script);
        EXPECT_EQ(link.OpenPort(c.library, QStringLiteral("NET,127.0.0.1")), c.result) << NameOf(c.library);
        EXPECT_EQ(fake.Functions(), c.calls) << NameOf(c.library);
        for (const auto& call : fake.calls)
            EXPECT_EQ(call.handle, link.Handle(c.library));
        fake.results.clear();
    }
}

TEST_F(PrinterLinkRules, LibrarySpecificOperationsUseTheirOwnLibraryWhateverTheProtocol)
{
    link.ActivePrinter.ProtocolKind = 1; // a TSPL printer is selected
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-80"));
    link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    ppu::EscLibrary escLib(link);
    escLib.PrintTextSA(QStringLiteral("Print test text."));
    escLib.SetAlign(ppu::EscLibrary::AlignCenter);
    escLib.DefineNVImage({QStringLiteral("a.png"), QStringLiteral("b.bmp")});
    escLib.PrintNVImage(2);
    QByteArray answer;
    tspl.Answer("A.BMP,B.PCX\r");
    ppu::TsplLibrary tsplLib(link);
    EXPECT_EQ(tsplLib.ReadDataEOF(answer), 0);
    EXPECT_EQ(answer, "A.BMP,B.PCX\r");

    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPrintTextSA", "PrtSetAlign",
                                            "PrtDefineNVImageCompatibleW", "PrtPrintNVImageCompatible"}));
    EXPECT_EQ(esc.calls[1].text, "Print test text.");
    EXPECT_EQ(esc.calls[2].number, 1);
    EXPECT_EQ(esc.calls[3].paths, (QStringList{"a.png", "b.bmp"}));
    EXPECT_EQ(esc.calls[3].mode, 1);
    EXPECT_EQ(esc.calls[4].number, 2);
    EXPECT_EQ(esc.calls[4].mode, 0);
    for (size_t i = 1; i < esc.calls.size(); ++i)
        EXPECT_EQ(esc.calls[i].handle, link.ActivePrinter.EscHandle);
    ASSERT_EQ(tspl.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtReadDataEOF"}));
    EXPECT_EQ(tspl.calls[1].number, 1024);
    EXPECT_EQ(tspl.calls[1].mode, 13);
}

TEST_F(PrinterLinkRules, TheErrorBoxCarriesTheDescriptionOfTheLibraryThatFailed)
{
    tspl.lastError = QStringLiteral("tspl: 127.0.0.1:9100 refused the connection");
    esc.lastError = QStringLiteral("esc: /dev/ttyUSB7: no such device");
    link.ActivePrinter.ProtocolKind = 1;
    link.ShowLibraryError(QStringLiteral("_Err_OpenPort"), 12);
    link.ShowLibraryError(QStringLiteral("_Err_WriteData"), 20, LibraryKind::Esc);
    ASSERT_EQ(messages.errors.size(), 2);
    EXPECT_EQ(messages.errors[0].text, "Open port failed:12");
    EXPECT_EQ(messages.errors[0].details, tspl.lastError);
    EXPECT_EQ(messages.errors[1].title, "Error");
    EXPECT_EQ(messages.errors[1].text, "Write failed:20");
    EXPECT_EQ(messages.errors[1].details, esc.lastError);
}

} // namespace
