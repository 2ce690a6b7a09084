#pragma once

// The parameter forms against virtual printers over TCP, with the program's own libraries
// and the delivered language file, catalogue and icon.
#include "Environment.h"
#include "FormContext.h"
#include "FormMain_Mobile.h"
#include "ParameterExchange.h"
#include "TempProgramDir.h"
#include "VirtualPrinterProcess.h"
#include "WindowContext.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ppu::test {

inline QByteArray BlockOf(const QJsonObject& state)
{
    return QByteArray::fromHex(state.value(QLatin1String("block")).toString().toLatin1());
}

inline qint64 Counter(const QJsonObject& state, const char* name)
{
    return state.value(QLatin1String("counters")).toObject().value(QLatin1String(name)).toInteger(-1);
}

class ParasetEndToEnd : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    ParasetEndToEnd()
    {
        // A program folder with the delivered language file, catalogue and icon.
        CopyDeliveredData(program.ProgramDir());
        env.ProgramDir = program.ProgramDir();
    }

    // The start-up the main window would run, for tests that press the button's action
    // directly.
    void StartUp()
    {
        texts.LanguageId = QStringLiteral("1033");
        InitEnvironment(env, texts, env.ProgramDir, 1033);
        texts.LoadFontSettings();
        catalogue.LoadCatalogueLists();
    }

    // Starts a virtual printer of the family holding `block` (its factory block when
    // empty); its port string is vp.PortString().
    bool StartPrinter(VirtualPrinterProcess& vp, const QString& family, const QByteArray& block = {},
                      const QStringList& faults = {})
    {
        QStringList arguments = {QStringLiteral("--family"), family};
        if (!block.isEmpty()) {
            const QString seed = program.FilesDir() + QStringLiteral("seed-%1.json").arg(++printers);
            QFile file(seed);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            const QJsonObject dump{{QStringLiteral("family"), family},
                                   {QStringLiteral("printedDotLines"), 0},
                                   {QStringLiteral("block"), QString::fromLatin1(block.toHex(' '))}};
            file.write(QJsonDocument(dump).toJson());
            file.close();
            arguments << QStringLiteral("--state-file") << seed;
        }
        for (const QString& fault : faults)
            arguments << QStringLiteral("--fault") << fault;
        return vp.Start(arguments);
    }

    // Runs `press`, which opens the parameter form modally; `act` runs while it is shown.
    void WithForm(const std::function<void()>& press, const std::function<void(QWidget& form)>& act)
    {
        bool shown = false;
        // The pending step reads this call's locals: it goes with them when no form
        // came up to run it.
        QObject scope;
        QTimer::singleShot(0, &scope, [&] {
            QWidget* form = QApplication::activeModalWidget();
            if (form == nullptr)
                return;
            shown = true;
            act(*form);
            if (form->isVisible())
                form->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
        });
        press();
        EXPECT_TRUE(shown) << "no parameter form was shown";
    }

    // The main window, shown in English on a printer list of network printers (name and
    // port string each), with its printer list and parameter-setting button.
    struct MainWindow {
        std::unique_ptr<T_frmMain_Mobile> window;
        QTreeView* printerList = nullptr;
        QAbstractButton* parameterButton = nullptr;
    };
    MainWindow ShowMainWindow(const QList<QPair<QByteArray, QString>>& printerEntries)
    {
        QByteArray list;
        for (const auto& [name, port] : printerEntries)
            list += name + "|NET|" + port.toUtf8() + "\r\n";
        program.WriteFile(QStringLiteral("PrinterList.txt"), list);
        MainWindow main;
        main.window = std::make_unique<T_frmMain_Mobile>(ctx, QStringList{QStringLiteral("-EN")});
        main.window->show();
        main.printerList = main.window->findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
        main.parameterButton =
            main.window->findChild<QAbstractButton*>(QStringLiteral("btnParameterSetting"));
        return main;
    }

    // Selects a row of the main window's printer list as the user does.
    static void ClickRow(QTreeView* printerList, int row)
    {
        QTest::mouseClick(printerList->viewport(), Qt::LeftButton, {},
                          printerList->visualRect(printerList->model()->index(row, 0)).center());
    }

    // After Set: the success was reported, and the printer took exactly one block, which
    // it found sound. Returns its state.
    QJsonObject ExpectOneBlockWritten(VirtualPrinterProcess& vp)
    {
        EXPECT_EQ(messages.boxes.size(), 1);
        if (!messages.boxes.isEmpty()) {
            EXPECT_EQ(messages.Last().kind, RecordingMessageBoxService::Kind::Information);
            EXPECT_EQ(messages.Last().text, Global("_ParaSet_OK"));
        }
        const QJsonObject state =
            vp.WaitForState([](const QJsonObject& s) { return Counter(s, "blockWrites") >= 1; });
        EXPECT_EQ(Counter(state, "blockWrites"), 1);
        EXPECT_TRUE(state.value(QLatin1String("blockValid")).toBool());
        return state;
    }

    QJsonObject StateAfterOneWrite(VirtualPrinterProcess& vp) { return ExpectOneBlockWritten(vp); }

    QString Global(const char* key) const { return texts.Global(QString::fromLatin1(key)); }

    TempProgramDir program;
    int printers = 0;
};

using ParameterFormEndToEnd = ParasetEndToEnd;

} // namespace ppu::test
