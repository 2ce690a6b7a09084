#pragma once

#include "ByteValues.h"
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "FormPrinterManage.h"
#include "QtPrinters.h"
#include "TempProgramDir.h"
#include "TestLocations.h"
#include "WindowContext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ppu::test {

// Printer names of the test catalogue: "Plain" is in no feature list, "Few" in the
// three lists that hide buttons, "Full" in the three that show them; "Tspl", "Cpcl"
// and "Zpl" speak those languages, "Stray" is in no protocol list and has no model.
inline const QByteArray TestCatalogue = "[ParameterSet]\n"
                                        "IsbtnTempletManage=Full,\n"
                                        "IsbtnHeadFeed=Full,Tspl,\n"
                                        "NIsbtnSetCodepage=Few,\n"
                                        "NIsbtnPrintConfigInfo=Few,\n"
                                        "NIsbtnDownloadFont=Few,\n"
                                        "IsbtnDownloadImages=Full,\n";
inline const QByteArray TestProtocols = "[Protocol]\nTSPL=Tspl,\nESC=Plain,Full,Few,\nCPCL=Cpcl,\nZPL=Zpl,\n";
inline const QByteArray TestMap =
    "[Map]\nPlain=M-PLAIN\nFull=M-FULL\nFew=M-FEW\nTspl=M-TSPL\nCpcl=M-CPCL\nZpl=M-ZPL\n"
    "[Default]\nSelection=Stork\nConnectionTest=Lark\n";
inline const QByteArray TestLanguage = "[LanguageCollect]\nList=2052,1033\nDefaultLanguageID=1033\n"
                                       "[Global]\n_Version=V9.1\n"
                                       "[1033]\n_FontName=PPU Test Face\n_FontSize=9\n_FontCharset=0\n"
                                       "_MSG_Title_Error=Error\n_MSG_Title_Message=Message\n"
                                       "_MSG_Title_Warn=Warning\n_ConnectOK=Connected\n"
                                       "_Err_OpenPort=Open port failed\n_Err_CreatePrinter=Create failed\n"
                                       "_Err_FileNotExist=: not found\n_Close=Close\n"
                                       "FormMain_Mobile_Caption=Utility\nFormMain_Mobile_btnQuit=Quit\n"
                                       "FormMain_Mobile_btnAddPrinter=Add\n"
                                       "FormMain_Mobile_MSGDeletePrinter=Delete this printer?\n"
                                       "FormMain_Mobile_Button1MSG=Printed {1} m ({1})\n"
                                       "FormPrinterManage_Caption=Printer\nFormPrinterManage_btnOK=OK\n"
                                       "FormPrinterManage_MSGListCodePage=Not in {2}: {1}\n"
                                       "FormPrinterManage_PortNoAccess=(no access)\n"
                                       "FormCommandTest_ErrRepeatInterval=No interval, no repeat\n"
                                       "FormMain_Mobile_ErrNoUpdateTool=No update tool at %1\n"
                                       "FormMain_Mobile_AskFirmwareUpdate=Start the firmware update?\n"
                                       "FormMain_Mobile_ErrUpdateToolStart=%1 did not start\n"
                                       "_ErrList_EntryGone=%1 is gone\n"
                                       "FormPrinterManage_ErrAddress=Bad host %1\n"
                                       "FormPrinterManage_ErrNetPort=Bad port %1\n";
inline const QStringList TestCompanyPrinters = {
    QStringLiteral("Plain"), QStringLiteral("Full"), QStringLiteral("Few"),  QStringLiteral("Tspl"),
    QStringLiteral("Cpcl"),  QStringLiteral("Zpl"),  QStringLiteral("Stray")};

inline QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A program folder with the test catalogue and language, a context over three
// scripted libraries, recording message boxes, pauses and launches, and the main
// window on the offscreen platform.
// What a scripted library says about a failure: error boxes show it on their second line.
inline const QString FakeReason = QStringLiteral("fake library failure");

class FormFixture : public ::testing::Test, public WindowContext<FakeLibraries> {
protected:
    FormFixture()
    {
        dir.WriteFile(QStringLiteral("PrinterTypeList_Mobile.ini"), TestCatalogue);
        dir.WriteFile(QStringLiteral("ProtocolType.ini"), TestProtocols);
        dir.WriteFile(QStringLiteral("PrinterMap.ini"), TestMap);
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), TestLanguage);
        dir.WriteFile(QStringLiteral("CompanyPrinterList_Mobile.txt"),
                      TestCompanyPrinters.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        QDir(dir.ProgramDir()).mkpath(QStringLiteral("icons"));
        QFile::copy(SourceDir() + QStringLiteral("/icons/icon.ico"),
                    dir.ProgramDir() + QStringLiteral("icons/icon.ico"));
        env.ProgramDir = dir.ProgramDir();
    }

    ~FormFixture() override { window.reset(); }

    QString ListPath() const { return dir.FilesDir() + QStringLiteral("PrinterList.txt"); }
    void WriteList(const QByteArray& content) { dir.WriteFile(QStringLiteral("PrinterList.txt"), content); }

    // Creates and shows the main window, which runs its start-up sequence.
    T_frmMain_Mobile& Start(const QStringList& arguments = {QStringLiteral("-EN")})
    {
        window = std::make_unique<T_frmMain_Mobile>(ctx, arguments, nullptr, [this] { return ports; });
        window->show();
        return *window;
    }

    template <typename T = QWidget> T* Child(const char* name, QWidget* parent = nullptr) const
    {
        return (parent ? parent : window.get())->findChild<T*>(QLatin1String(name));
    }
    QAbstractButton* Button(const char* name) const { return Child<QAbstractButton>(name); }
    QTreeView* List() const { return Child<QTreeView>("lvPrinterList"); }

    // The rows as the list shows them: name|port type|port.
    QStringList Rows() const
    {
        const QAbstractItemModel* model = List()->model();
        QStringList rows;
        for (int i = 0; i < model->rowCount(); ++i) {
            QStringList cells;
            for (int column = 0; column < 3; ++column)
                cells << model->index(i, column).data().toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }
    int SelectedRow() const
    {
        const QModelIndexList rows = List()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    void ClickRow(int row)
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualRect(List()->model()->index(row, 0)).center());
    }
    void ClickEmptySpace()
    {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          QPoint(20, List()->viewport()->height() - 4));
    }

    // Clicks a button whose handler shows the printer editor modally; act runs
    // while the editor is open and ends by closing it.
    void WithEditor(const char* button, const std::function<void(T_frmPrinterManage&)>& act)
    {
        bool ran = false;
        // The pending step reads this call's locals: it goes with them when no
        // editor came up to run it.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            T_frmPrinterManage* editor = window->PrinterEditor();
            ran = editor->isVisible();
            act(*editor);
            if (editor->isVisible())
                editor->reject();
        });
        Button(button)->click();
        EXPECT_TRUE(ran) << "the printer editor was not shown";
    }

    TempProgramDir dir;
    SystemPorts ports{{QStringLiteral("/dev/ttyUSB0:"), QStringLiteral("/dev/ttyUSB1:")},
                      {QStringLiteral("/dev/usb/lp0:")},
                      {}};
    std::unique_ptr<T_frmMain_Mobile> window;
};

} // namespace ppu::test
