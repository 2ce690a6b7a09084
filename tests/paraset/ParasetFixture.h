#pragma once

#include "FormContext.h"
#include "FormParaSet_Plover.h"
#include "FormSchemas.h"
#include "ParameterExchange.h"
#include "ParameterFormFactory.h"
#include "TempProgramDir.h"
#include "TestLocations.h"
#include "WindowContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace ppu::test {

// The Plover keys with their control, for the test language file (each caption is its
// own key, so a test sees which key reached which control).
inline const QList<QPair<const char*, const char*>> PloverCaptionKeys = {
    {"lblBTNameLen", "FormParaSet_Plover_lblBTNameLen"},
    {"lblBTPWDLen", "FormParaSet_Plover_lblBTPWDLen"},
    {"lblDeviceName", "FormParaSet_Plover_lblDeviceName"},
    {"lblDeviceNameLen", "FormParaSet_Plover_lblDeviceNameLen"},
    {"chkAlwaysVisible", "FormParaSet_Plover_chkAlwaysVisible"},
    {"chkAutoConnect", "FormParaSet_Plover_chkAutoConnect"},
    {"gpbCOM", "FormParaSet_Plover_gpbCOM"},
    {"lblBaudrate", "FormParaSet_Plover_lblBaudRate"},
    {"lblFlowControl", "FormParaSet_Plover_lblFlowControl"},
    {"lblDataBits", "FormParaSet_Plover_lblDataBits"},
    {"lblStopBits", "FormParaSet_Plover_lblStopBits"},
    {"lblParity", "FormParaSet_Plover_lblParity"},
    {"gpbIR", "FormParaSet_Plover_gpbIR"},
    {"lblIRBaudrate", "FormParaSet_Plover_lblIRBaudRate"},
    {"lblProtocol", "FormParaSet_Plover_lblProtocol"},
    {"lblInternationalCharacter", "FormParaSet_Plover_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_Plover_lblCodepage"},
    {"lblDensity", "FormParaSet_Plover_lblDensity"},
    {"lblEnglishFontMode", "FormParaSet_Plover_lblEnglishFontMode"},
    {"lblStandBy", "FormParaSet_Plover_lblStandBy"},
    {"lblPowerDown", "FormParaSet_Plover_lblPowerDown"},
    {"lblMaxLengthFeed", "FormParaSet_Plover_lblMaxLengthFeed"},
    {"lblMaxMarkLength", "FormParaSet_Plover_lblMaxMarkLength"},
};

inline QByteArray TestLanguage()
{
    QByteArray ini = "[LanguageCollect]\nList=1033\nDefaultLanguageID=1033\n"
                     "[1033]\n_FontName=DejaVu Sans\n_FontSize=9\n_FontCharset=0\n"
                     "_MSG_Title_Error=Error\n_MSG_Title_Message=Message\n"
                     "_Err_OpenPort=Open port failed\n_Err_WriteData=Write failed\n"
                     "_Err_ReadData=Read failed\n_Err_CheckSum=Checksum wrong\n"
                     "_Err_CreatePrinter=Create failed\n_Err_OutOfRange=Out of range: %1 (%2)\n"
                     "_Err_AsciiTextNotKept='%1' is kept only as at most %2 ASCII letters, digits or signs\n"
                     "_ParaSet=Parameters\n_ParaSet_OK=Written\n_Err_ParaSet=Not written\n"
                     "_BTSet=Bluetooth\n_BTName=Name\n_BTPWD=PIN\n_Other=Other\n_Set=Set\n_Close=Close\n";
    for (const auto& [control, key] : PloverCaptionKeys)
        ini += QByteArray(key) + '=' + key + '\n';
    return ini;
}

// Puts a fresh checksum into bytes 254-255.
inline QByteArray WithChecksum(const QByteArray& block)
{
    return SealedBlock(block);
}

// A Plover printer's block: every byte the form does not own holds a value of its
// own, the settings hold values that read back unchanged.
inline QByteArray PloverBlock()
{
    QByteArray block(256, '\0');
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    block[0] = 0x78;
    block[4] = 5; // serial 4800
    block[5] = 2; // XON/XOFF
    block[6] = 2; // SW40 compatible
    block[7] = 3; // infrared 57600
    block.replace(10, 10, QByteArray("PLOVER-P5\0", 10));
    block.replace(20, 4, "1234");
    block.replace(26, 8, QByteArray("\x2C\x01\x58\x02\x10\x27\x64\x00", 8)); // 300, 600, 10000, 100
    block[34] = 7;                                                           // density
    block[37] = 13;                                                          // PC857(Turkish)
    block[38] = static_cast<char>(0x55);                                     // auto connect on
    block.replace(39, 15, QByteArray("ABC").leftJustified(15, '\0'));
    block[55] = static_cast<char>(0xAA); // always visible
    block[56] = 11;                      // Spain II
    block[57] = 9;                       // 9x24
    block[58] = 2;                       // 7 data bits
    block[59] = 9;                       // EVEN
    block[60] = 1;                       // 2 stop bits
    return WithChecksum(block);
}

// A program folder with a test language and catalogue, a context whose libraries are
// scripted, and recording message boxes. Works for every form: the printer answers on
// the library of the form that is opened.
class ParasetFixture : public ::testing::Test, public WindowContext<FakeLibraries> {
protected:
    ParasetFixture()
    {
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), TestLanguage());
        dir.WriteFile(QStringLiteral("PrinterTypeList_Mobile.ini"),
                      "[ParameterSet]\nWren_ParameterSetting=Wren W58,\nPlover_ParameterSetting=Plover P58,\n"
                      "Crane_ParameterSetting=Crane C3,Snipe S3,\nEgret_ParameterSetting=Egret E4,\n"
                      "Snipe=Snipe S3,\n");
        dir.WriteFile(QStringLiteral("ProtocolType.ini"),
                      "[Protocol]\nTSPL=Egret E4,\nESC=Plover P58,Wren W58,\nCPCL=Crane C3,Snipe S3,\n");
        QDir(dir.ProgramDir()).mkpath(QStringLiteral("icons"));
        QFile::copy(SourceDir() + QStringLiteral("/icons/icon.ico"),
                    dir.ProgramDir() + QStringLiteral("icons/icon.ico"));
        env.ProgramDir = dir.ProgramDir();
        env.DataDir = dir.ProgramDir();
        env.FilesDir = dir.FilesDir();
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
        texts.LoadFontSettings();
        catalogue.LoadCatalogueLists();
        printer.ActivatePrinter(QStringLiteral("Plover P58"), QStringLiteral("USB"));
        esc.Clear();
    }

    // Shows a Plover form on a printer that answers with `block` (nothing when empty).
    T_frmParaSet_Plover& Open(const QByteArray& block)
    {
        return static_cast<T_frmParaSet_Plover&>(Open(PloverFormSchema(), block));
    }

    FakePrinterLibrary& LibraryOf(const FormSchema& schema)
    {
        return schema.library == LibraryKind::Tspl ? tspl : schema.library == LibraryKind::Cpcl ? cpcl : esc;
    }

    // Shows the form of a schema on a printer that answers with `block` on the form's library.
    // A TSPL printer first has `pending` waiting to be read (nothing when empty).
    ParameterForm& Open(const FormSchema& schema, const QByteArray& block, const QByteArray& pending = {})
    {
        FakePrinterLibrary& library = LibraryOf(schema);
        if (printer.Handle(schema.library) == nullptr)
            printer.CreatePrinter(schema.library, QStringLiteral("LM"));
        library.Clear();
        if (schema.library == LibraryKind::Tspl)
            library.Answer(pending);
        if (!block.isEmpty())
            library.Answer(block);
        form = CreateParameterForm(schema, ctx);
        EXPECT_NE(form, nullptr) << schema.formClass.toStdString();
        form->show();
        return *form;
    }

    template <typename T> T* Child(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* Box(const char* name) const { return Child<QLineEdit>(name); }
    QComboBox* List(const char* name) const { return Child<QComboBox>(name); }
    QCheckBox* Check(const char* name) const { return Child<QCheckBox>(name); }

    // The block the printer received after the write command, if any.
    static QByteArray WrittenBlock(const FakePrinterLibrary& library,
                                   const QByteArray& writeCommand = QByteArray("\x12\x63"))
    {
        const QList<QByteArray> writes = library.Writes();
        const qsizetype command = writes.indexOf(writeCommand);
        return command >= 0 && command + 1 < writes.size() ? writes[command + 1] : QByteArray();
    }
    QByteArray WrittenBlock() const { return WrittenBlock(esc); }

    TempProgramDir dir;
    std::unique_ptr<ParameterForm> form;
};

} // namespace ppu::test
