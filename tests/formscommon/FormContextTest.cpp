#include "ConversionError.h"
#include "TempProgramDir.h"
#include "WindowContext.h"

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

class FormContextTest : public ::testing::Test, public WindowContext<FakeLibraries> {
protected:
    FormContextTest()
    {
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"),
                      "[1033]\n_MSG_Title_Error=Error\n_MSG_Title_Message=Message\n"
                      "_Err_OpenPort=Open port failed\n_Err_WriteData=Write failed\n"
                      "_Err_NotInteger='%1' is no number\n");
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
    }
    TempProgramDir dir;
};

TEST_F(FormContextTest, ALibraryErrorNamesTheCodeAndCarriesTheDescriptionOfTheLibraryThatFailed)
{
    tspl.lastError = QStringLiteral("tspl: 127.0.0.1:9100 refused the connection");
    esc.lastError = QStringLiteral("esc: /dev/ttyUSB7: no such device");
    printer.ActivePrinter.ProtocolKind = ProtocolKind::Tspl;
    ctx.ShowLibraryError("_Err_OpenPort", 12);
    ctx.ShowLibraryError("_Err_WriteData", 20, LibraryKind::Esc);
    ASSERT_EQ(messages.boxes.size(), 2);
    EXPECT_EQ(messages.boxes[0].title, "Error");
    EXPECT_EQ(messages.boxes[0].text, "Open port failed:12");
    EXPECT_EQ(messages.boxes[0].details, tspl.lastError);
    EXPECT_EQ(messages.boxes[1].text, "Write failed:20");
    EXPECT_EQ(messages.boxes[1].details, esc.lastError);
}

TEST_F(FormContextTest, AConversionErrorIsDescribedInTheUsersLanguage)
{
    try {
        DecimalOrThrow(QStringLiteral("12a"));
        FAIL() << "no error for 12a";
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.Describe(texts), "'12a' is no number");
    }
    EXPECT_EQ(DecimalOrThrow(QStringLiteral(" 42 ")), 42);
}

} // namespace
} // namespace ppu::test
