/*
 * Drives a PrinterLink over three fake printer libraries (TSPL, CPCL and ESC) and checks which
 * library is called, with what, and which result the caller gets. A test scripts the results of a
 * named library function, calls the link and compares the calls the fake recorded. The shared
 * state is the link's ActivePrinter record: ActivatePrinter fills in name, port, protocol kind and
 * model and creates a handle, and the calls that name no library go by the kind in that record. A
 * handle has to be created in a library before a port can be opened there. The later tests go one
 * level up, to PortSession and the printer actions built on the link.
 */
#include "LinkFixture.h"
#include "PrinterActions.h"

#include <functional>

using ppu::LibraryKind;
using ppu::ProtocolKind;
using ppu::test::AllLibraries;
using ppu::test::LinkFixture;
using ppu::test::NameOf;

namespace {

class PrinterLinkRules : public LinkFixture {};

// The -6 comes from the link itself: with no handle it answers before reaching a library, which
// the empty call lists prove.
TEST_F(PrinterLinkRules, BeforeAnySelectionEveryOpenAnswersMinus6WithoutCallingALibrary)
{
    EXPECT_EQ(link.ActivePrinter.PortString, "USB");
    EXPECT_EQ(link.ActivePrinter.ProtocolKind, ProtocolKind::Esc);
    for (LibraryKind kind : AllLibraries)
        EXPECT_EQ(link.OpenPort(kind, link.ActivePrinter.PortString), -6) << NameOf(kind);
    // Without a library argument the open goes by the record's protocol kind, here still the
    // initial Esc, and meets the same missing handle.
    EXPECT_EQ(link.OpenPort(QStringLiteral("USB")), -6);
    EXPECT_TRUE(tspl.calls.empty() && cpcl.calls.empty() && esc.calls.empty());
    EXPECT_EQ(ppu::LibraryErrorText(texts, QStringLiteral("_Err_OpenPort"), -6), "Open port failed:-6");
}

TEST_F(PrinterLinkRules, EachFailedStepHasItsMessageKeyAndTheLibraryCodeWhereItGaveOne)
{
    using Step = ppu::ExchangeStep;
    // Read, NoAnswer and BadAnswer share one message key, so the step alone tells them apart. Only
    // a failed Read has a library code to append.
    const struct {
        Step step;
        int code;
        const char* key;
        bool withCode;
    } cases[] = {
        {Step::None, 0, "", false},
        {Step::CreatePrinter, 7, "_Err_CreatePrinter", true},
        {Step::OpenPort, -6, "_Err_OpenPort", true},
        {Step::Write, 21, "_Err_WriteData", true},
        {Step::Read, 30, "_Err_ReadData", true},
        {Step::NoAnswer, 0, "_Err_ReadData", false}, // nothing came: no library code to tell
        {Step::BadAnswer, 0, "_Err_ReadData", false},
        {Step::BadChecksum, 0, "_Err_CheckSum", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const ppu::ExchangeOutcome outcome{c.step, c.code, {}};
        EXPECT_EQ(outcome.Ok(), c.step == Step::None);
        EXPECT_EQ(ppu::OutcomeKey(c.step), QLatin1String(c.key));
        // Step None has an empty key, so the text lookup is skipped and the expected text is empty
        // too.
        const QString keyText = *c.key ? texts.Global(QLatin1String(c.key)) : QString();
        EXPECT_EQ(ppu::OutcomeText(texts, outcome),
                  c.withCode ? keyText + QLatin1Char(':') + QString::number(c.code) : keyText);
    }
    EXPECT_EQ(ppu::OutcomeText(texts, {Step::OpenPort, -6, {}}), "Open port failed:-6");
}

// The outcome has to be captured when a step fails. A later close, or a newer error text in the
// library, must not change it.
TEST_F(PrinterLinkRules, TheLinkKeepsTheLastStepWithTheLibrarysWordsAndACloseLeavesIt)
{
    using Step = ppu::ExchangeStep;
    const ppu::ExchangeOutcome none = link.LastOutcome();
    EXPECT_TRUE(none.Ok());
    // A refusal by the link itself is recorded like a library failure, as step OpenPort with code
    // -6.
    link.OpenPort(LibraryKind::Esc, QStringLiteral("USB")); // no handle yet
    EXPECT_EQ(link.LastOutcome().step, Step::OpenPort);
    EXPECT_EQ(link.LastOutcome().code, -6);

    ASSERT_EQ(link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB")), 0);
    EXPECT_TRUE(link.LastOutcome().Ok());
    const struct {
        const char* function;
        Step step;
        std::function<void()> call;
    } cases[] = {
        {"PrtPrinterCreatorW", Step::CreatePrinter, [&] { link.CreatePrinter(QStringLiteral("LM-58")); }},
        {"PrtPortOpenW", Step::OpenPort, [&] { link.OpenPort(QStringLiteral("USB")); }},
        {"PrtWriteData", Step::Write, [&] { link.WriteData("x"); }},
        {"PrtPrintTextSA", Step::Write, [&] { link.PrintTextSA(QStringLiteral("x")); }},
        {"PrtReadData", Step::Read,
         [&] {
             QByteArray answer;
             link.ReadData(answer, 4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        // Activated anew in each round, because the first row makes a create fail. That leaves no
        // handle, and the next row's open would then answer -6 and not the scripted 12.
        ASSERT_EQ(link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB")), 0);
        esc.Clear();
        esc.lastError = QStringLiteral("the printer said no");
        esc.Script(QLatin1String(c.function), {12});
        c.call();
        // Changed after the failing call and before the close: a description fetched late would
        // read "a later failure" and break the comparison below.
        esc.lastError = QStringLiteral("a later failure");
        link.ClosePort(LibraryKind::Esc);
        EXPECT_EQ(link.LastOutcome().step, c.step);
        EXPECT_EQ(link.LastOutcome().code, 12);
        EXPECT_EQ(link.LastOutcome().description, "the printer said no");
        EXPECT_EQ(link.ActivePrinter.LastResult, 12);
    }
}

TEST_F(PrinterLinkRules, DispatchesByProtocolKind)
{
    // Kind 1 goes to TSPL and kind 3 to CPCL. The other values tried go to ESC, even -1, so ESC is
    // the fallback and an odd number in the record still finds a library.
    const struct {
        int kind;
        LibraryKind library;
    } cases[] = {{0, LibraryKind::Esc}, {1, LibraryKind::Tspl}, {2, LibraryKind::Esc}, {3, LibraryKind::Cpcl},
                 {4, LibraryKind::Esc}, {5, LibraryKind::Esc},  {-1, LibraryKind::Esc}};
    for (const auto& c : cases) {
        // Written straight into the record, without ActivatePrinter, so that the dispatch is
        // tested apart from the lookup of a printer by name.
        link.ActivePrinter.ProtocolKind = static_cast<ProtocolKind>(c.kind);
        for (LibraryKind kind : AllLibraries)
            Fake(kind).Clear();
        link.CreatePrinter(QStringLiteral("LM-58"));
        link.OpenPort(QStringLiteral("NET,127.0.0.1"));
        link.WriteData("x");
        QByteArray buffer;
        link.ReadData(buffer, 4);
        link.ClosePort();
        for (LibraryKind kind : AllLibraries) {
            // The dispatched library must see all five calls in order and the other two none, so a
            // call that strays to a second library fails the test as well.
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
    // A listed printer replaces the old kind: Plover P58 turns 3 into 0 and so moves from CPCL to
    // ESC. An unlisted one keeps the kind of the printer before it, so "Unlisted" is created
    // through TSPL after kind 1 and through CPCL after kind 3. The model falls back to "Stork"
    // both for an empty map entry and for an unlisted name.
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
        link.ActivePrinter.ProtocolKind = static_cast<ProtocolKind>(c.kindBefore);
        // A value no call here returns, so the 0 checked below must have been written by this
        // activation.
        link.ActivePrinter.LastResult = 99;
        for (LibraryKind kind : AllLibraries)
            Fake(kind).Clear();
        EXPECT_EQ(link.ActivatePrinter(c.name, QStringLiteral("COM1,BAUDRATE_9600")), 0);
        EXPECT_EQ(link.ActivePrinter.PrinterName, c.name);
        EXPECT_EQ(static_cast<int>(link.ActivePrinter.ProtocolKind), c.kindAfter) << c.name;
        EXPECT_EQ(link.ActivePrinter.LibraryModel, c.model) << c.name;
        EXPECT_EQ(link.ActivePrinter.PortString, "COM1,BAUDRATE_9600");
        EXPECT_EQ(link.ActivePrinter.LastResult, 0);
        // Activation creates the printer but does not open the port. This is an ASSERT because the
        // next line indexes the first call.
        ASSERT_EQ(Fake(c.library).Functions(), QStringList{"PrtPrinterCreatorW"}) << c.name;
        EXPECT_EQ(Fake(c.library).calls[0].text, c.model);
        EXPECT_NE(link.Handle(c.library), nullptr);
    }
}

TEST_F(PrinterLinkRules, HandlesOfTheThreeLibrariesAreIndependent)
{
    link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    const ppu::PrinterHandle tsplHandle = link.ActivePrinter.TsplHandle;
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58"));
    // A second create in the same library replaces that library's handle only; the TSPL handle
    // must stay the same and the CPCL one null.
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-80"));
    EXPECT_EQ(link.ActivePrinter.TsplHandle, tsplHandle);
    EXPECT_EQ(link.ActivePrinter.CpclHandle, nullptr);
    EXPECT_NE(link.ActivePrinter.EscHandle, nullptr);
    EXPECT_NE(link.ActivePrinter.EscHandle, tsplHandle);
}

// The selection is stored even though the create fails, so the record names the new printer while
// its handle is null. Callers have to look at the result, not at the name.
TEST_F(PrinterLinkRules, AFailedCreateIsReturnedKeepsTheSelectionAndLeavesNoHandle)
{
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-58")); // an earlier handle is dropped too
    esc.Script("PrtPrinterCreatorW", {7});
    esc.lastError = QStringLiteral("model LM-58 unknown");
    EXPECT_EQ(link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB")), 7);

    EXPECT_EQ(link.ActivePrinter.LastResult, 7);
    EXPECT_EQ(link.ActivePrinter.PrinterName, "Plover P58");
    EXPECT_EQ(link.ActivePrinter.EscHandle, nullptr);
    EXPECT_EQ(link.LastErrorDescription(LibraryKind::Esc), "model LM-58 unknown");

    esc.Clear();
    // After the failed create the link is back to answering -6 by itself, as before the first
    // selection.
    EXPECT_EQ(link.OpenPort(link.ActivePrinter.PortString), -6);
    EXPECT_TRUE(esc.calls.empty());
}

TEST_F(PrinterLinkRules, OnlyTheTsplOpenRetriesOnceAfterAlreadyOpen)
{
    // Code 5 is the "already open" answer. For TSPL the link then closes and opens once more, and
    // the second result is final: {5, 5} gives open, close, open and returns 5, with no third try.
    // Code 3 is returned at once, and CPCL and ESC hand back even a 5 without a retry.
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
        // Needed first, since without a handle the open would answer -6 and never reach the
        // script.
        link.CreatePrinter(c.library, QStringLiteral("LM"));
        fake.Clear();
        fake.Script("PrtPortOpenW", c.script);
        EXPECT_EQ(link.OpenPort(c.library, QStringLiteral("NET,127.0.0.1")), c.result) << NameOf(c.library);
        EXPECT_EQ(fake.Functions(), c.calls) << NameOf(c.library);
        // The close and the second open of a retry must use the same handle as the first open.
        for (const auto& call : fake.calls)
            EXPECT_EQ(call.handle, link.Handle(c.library));
        // Results left over from one row would otherwise be answered to the next row on the same
        // library.
        fake.results.clear();
    }
}

TEST_F(PrinterLinkRules, LibrarySpecificOperationsUseTheirOwnLibraryWhateverTheProtocol)
{
    // Set to TSPL on purpose: if the text, alignment and image calls followed the protocol kind,
    // they would land in the wrong fake.
    link.ActivePrinter.ProtocolKind = ProtocolKind::Tspl;
    link.CreatePrinter(LibraryKind::Esc, QStringLiteral("LM-80"));
    link.CreatePrinter(LibraryKind::Tspl, QStringLiteral("LM-T4"));
    link.PrintTextSA(QStringLiteral("Print test text."));
    link.SetAlign(ppu::PrinterLink::AlignCenter);
    link.DefineNVImage({QStringLiteral("a.png"), QStringLiteral("b.bmp")});
    link.PrintNVImage(2);
    QByteArray answer;
    tspl.Answer("A.BMP,B.PCX\r");
    EXPECT_EQ(link.ReadDataEOF(answer), 0);
    EXPECT_EQ(answer, "A.BMP,B.PCX\r");

    EXPECT_EQ(esc.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPrintTextSA", "PrtSetAlign",
                                            "PrtDefineNVImageCompatibleW", "PrtPrintNVImageCompatible"}));
    EXPECT_EQ(esc.calls[1].text, "Print test text.");
    EXPECT_EQ(esc.calls[2].number, 1);
    EXPECT_EQ(esc.calls[3].paths, (QStringList{"a.png", "b.bmp"}));
    EXPECT_EQ(esc.calls[3].mode, 1);
    EXPECT_EQ(esc.calls[4].number, 2);
    EXPECT_EQ(esc.calls[4].mode, 0);
    // Starts at 1 because call 0 is the create, which is what produces the handle.
    for (size_t i = 1; i < esc.calls.size(); ++i)
        EXPECT_EQ(esc.calls[i].handle, link.ActivePrinter.EscHandle);
    ASSERT_EQ(tspl.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtReadDataEOF"}));
    // ReadDataEOF passes these two numbers by itself, as the caller gives only the buffer. 13 is
    // the character code of the carriage return that ends the answer above.
    EXPECT_EQ(tspl.calls[1].number, 1024);
    EXPECT_EQ(tspl.calls[1].mode, 13);
}

TEST_F(PrinterLinkRules, APortSessionClosesOnceOnEveryPathAfterAnAcceptedOpen)
{
    using Rule = ppu::PortSession::OpenRule;
    // Code 5 makes an open session only under AlreadyOpenIsOpen; 3 and -6 do not under the rules
    // tried with them. A close is due exactly when the session counts as open.
    const struct {
        int open;
        Rule rule;
        bool isOpen;
        bool closeCalled;
    } cases[] = {
        {0, Rule::ZeroOnly, true, true},          {5, Rule::ZeroOnly, false, false},
        {5, Rule::AlreadyOpenIsOpen, true, true}, {-6, Rule::AlreadyOpenIsOpen, false, false},
        {3, Rule::ZeroOnly, false, false},
    };
    // CPCL fits here because its open is not retried. A TSPL open answered with 5 would add a
    // close of its own and spoil the count below.
    link.CreatePrinter(LibraryKind::Cpcl, QStringLiteral("LM-C3"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        cpcl.Clear();
        cpcl.Script("PrtPortOpenW", {c.open});
        {
            ppu::PortSession session(link, LibraryKind::Cpcl, QStringLiteral("NET,127.0.0.1"), c.rule);
            EXPECT_EQ(session.IsOpen(), c.isOpen);
            // The session keeps the library's own code, so OpenResult is 5 even in the row where
            // the port counts as open.
            EXPECT_EQ(session.OpenResult(), c.open);
            if (session.IsOpen())
                session.Write("x");
        }
        // Counted after the inner block, because it is the end of the session object that closes
        // the port.
        EXPECT_EQ(cpcl.Count("PrtPortClose"), c.closeCalled ? 1 : 0);
    }
    // An explicit close is not repeated when the session ends.
    cpcl.Clear();
    {
        ppu::PortSession session(link, LibraryKind::Cpcl, Rule::ZeroOnly);
        session.Close();
    }
    EXPECT_EQ(cpcl.Functions(), (QStringList{"PrtPortOpenW", "PrtPortClose"}));
}

// A failed write must still close the port, and the successful close must not replace the write's
// code in the outcome or in LastResult.
TEST_F(PrinterLinkRules, TheMainWindowsActionsSendTheirCommandsAndKeepEveryResult)
{
    const struct {
        const char* name;
        ProtocolKind kind;
        // The explicit length 7 is needed because the command contains zero bytes, at which a
        // plain C string would end.
        QByteArray selfTest;
    } printers[] = {
        {"Egret E4", ProtocolKind::Tspl, "SELFTEST\r\n"},
        {"Plover P58", ProtocolKind::Esc, QByteArray("\x1D\x28\x41\x02\x00\x00\x02", 7)},
        {"Crane C3", ProtocolKind::Cpcl, QByteArray("\x1D\x28\x41\x02\x00\x00\x02", 7)},
        {"Kite Z4", ProtocolKind::Zpl, QByteArray("\x1D\x28\x41\x02\x00\x00\x02", 7)},
    };
    for (const auto& p : printers) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(link.ActivatePrinter(p.name, QStringLiteral("NET,127.0.0.1")), 0);
        // The fake is chosen after activation, since the printer's name decides the protocol kind
        // and with it the library.
        ppu::test::FakePrinterLibrary& fake = Fake(link.DispatchedLibrary());
        fake.Clear();
        fake.Script("PrtWriteData", {9});
        const ppu::ExchangeOutcome notTaken = ppu::PrintConfigurationPage(link);
        EXPECT_EQ(notTaken.step, ppu::ExchangeStep::Write);
        EXPECT_EQ(notTaken.code, 9);
        EXPECT_EQ(link.ActivePrinter.LastResult, 9);
        EXPECT_EQ(fake.Writes(), QList<QByteArray>{p.selfTest});
        EXPECT_EQ(fake.Functions(), (QStringList{"PrtPortOpenW", "PrtWriteData", "PrtPortClose"}));
    }

    link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB"));
    esc.Clear();
    esc.Script("PrtPortOpenW", {12});
    const ppu::ExchangeOutcome refused = ppu::RequestFirmwareUpdate(link);
    EXPECT_EQ(refused.step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(refused.code, 12);
    EXPECT_EQ(esc.Functions(), QStringList{"PrtPortOpenW"}); // nothing to close after a failed open
    esc.Clear();
    EXPECT_TRUE(ppu::RequestFirmwareUpdate(link).Ok());
    EXPECT_EQ(esc.Writes(), QList<QByteArray>{QByteArray("\x1D\x75\x55\xAA")});
}

TEST_F(PrinterLinkRules, ThePrintedLengthIsALittleEndianCountIn8000ths)
{
    // The count is divided by 8000 and rounded down. 40 1F 00 00 is 0x1F40 = 8000 and gives 1; 3F
    // 1F 00 00 is 7999 and gives 0. Four FF bytes are 4294967295 and give 536870, so the count has
    // to be read as unsigned.
    const struct {
        QByteArray answer;
        QList<int> writes, reads;
        ppu::ExchangeStep stage;
        int code;
        quint32 shown;
    } cases[] = {
        {QByteArray("\x40\x1F\x00\x00", 4), {}, {}, ppu::ExchangeStep::None, 0, 1},
        {QByteArray("\x3F\x1F\x00\x00", 4), {}, {}, ppu::ExchangeStep::None, 0, 0},
        {QByteArray("\x40\x1F"), {}, {}, ppu::ExchangeStep::None, 0, 1}, // missing bytes count as zero
        {QByteArray("\xFF\xFF\xFF\xFF", 4), {}, {}, ppu::ExchangeStep::None, 0, 536870},
        {{}, {21}, {}, ppu::ExchangeStep::Write, 21, 0},
        {{}, {}, {4}, ppu::ExchangeStep::Read, 4, 0},
        {{}, {}, {}, ppu::ExchangeStep::NoAnswer, 0, 0}, // nothing at all is no length
    };
    link.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("NET,127.0.0.1"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(testing::Message() << "row " << i);
        esc.Clear();
        // An answer left from an earlier row would turn the rows that expect nothing into a
        // successful read.
        esc.answers.clear();
        pause.waits.clear();
        if (!c.answer.isEmpty())
            esc.Answer(c.answer);
        esc.Script("PrtWriteData", c.writes);
        esc.Script("PrtReadData", c.reads);
        const ppu::PrintedLength length = ppu::QueryPrintedLength(link);
        EXPECT_EQ(length.result.step, c.stage);
        EXPECT_EQ(length.result.code, c.code);
        // NoAnswer carries code 0, so LastResult looks like success there and only the step shows
        // the failure.
        EXPECT_EQ(link.ActivePrinter.LastResult, c.code);
        if (c.stage == ppu::ExchangeStep::None) {
            EXPECT_EQ(length.Shown(), c.shown);
        }
        EXPECT_EQ(esc.Count("PrtPortClose"), 1);
        EXPECT_EQ(esc.Writes().value(0), QByteArray("\x1D\x67\x32\x00\x14\x00", 6));
        // The pause lies between question and answer, so it is not expected when the write already
        // failed.
        if (c.stage != ppu::ExchangeStep::Write) {
            EXPECT_EQ(pause.waits, QList<int>{20});
        }
    }
}

TEST_F(PrinterLinkRules, TheEditorsTestPrinterUsesTheNamesModelOrTheConnectionTestDefault)
{
    // The name passed in decides the model only. Egret E4 is a TSPL printer in the list, yet its
    // LM-T4 is created through CPCL here. A name without a model gets "Lark", not the "Stork" that
    // ActivatePrinter falls back to.
    link.ActivePrinter.ProtocolKind = ProtocolKind::Cpcl; // the main window's printer decides the library
    EXPECT_EQ(ppu::CreatePrinterForTest(link, QStringLiteral("Egret E4")), 0);
    EXPECT_EQ(ppu::CreatePrinterForTest(link, QStringLiteral("Not Mapped")), 0);
    ASSERT_EQ(cpcl.Functions(), (QStringList{"PrtPrinterCreatorW", "PrtPrinterCreatorW"}));
    EXPECT_EQ(cpcl.calls[0].text, "LM-T4");
    EXPECT_EQ(cpcl.calls[1].text, "Lark");

    // The box is shown while the port is open; the port is closed even after a failed open.
    cpcl.Clear();
    cpcl.Script("PrtPortOpenW", {11});
    QStringList seen;
    cpcl.lastError = QStringLiteral("COM9 is in use");
    const ppu::ExchangeOutcome opened =
        ppu::TestConnection(link, QStringLiteral("COM9,BAUDRATE_9600"), [&](const ppu::ExchangeOutcome& o) {
            // Takes the fake's call list at the moment of the callback. No PrtPortClose in it
            // shows that the callback runs before the close.
            seen << QString::number(o.code) + QStringLiteral(" while ") + cpcl.Functions().join(u',');
        });
    EXPECT_EQ(opened.step, ppu::ExchangeStep::OpenPort);
    EXPECT_EQ(opened.code, 11);
    EXPECT_EQ(opened.description, "COM9 is in use"); // taken at the failure, before the close
    EXPECT_EQ(seen, QStringList{"11 while PrtPortOpenW"});
    // Unlike a ZeroOnly PortSession, the connection test closes even when the open failed.
    // LastResult must still hold the open's 11 afterwards.
    EXPECT_EQ(cpcl.Functions(), (QStringList{"PrtPortOpenW", "PrtPortClose"}));
    EXPECT_EQ(link.ActivePrinter.LastResult, 11);
}

} // namespace
