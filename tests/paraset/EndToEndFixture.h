#pragma once

// What the end-to-end tests of the parameter forms share: a program folder with the
// delivered data, virtual printers seeded with a block of the test's choosing, and the
// modal form run while the test acts on it.
#include "FormContext.h"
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

#include <gtest/gtest.h>

#include <functional>

namespace ppu::test {

inline QByteArray BlockOf(const QJsonObject& state)
{
    return QByteArray::fromHex(state.value(QLatin1String("block")).toString().toLatin1());
}

inline qint64 Counter(const QJsonObject& state, const char* name)
{
    return state.value(QLatin1String("counters")).toObject().value(QLatin1String(name)).toInteger(-1);
}

class ParameterFormEndToEnd : public ::testing::Test, public WindowContext<PortLibraries> {
protected:
    ParameterFormEndToEnd()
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

    // Starts a virtual printer of the family holding `block`; its port string is
    // vp.PortString().
    bool StartPrinter(VirtualPrinterProcess& vp, const QString& family, const QByteArray& block,
                      const QStringList& faults = {})
    {
        const QString seed = program.FilesDir() + QStringLiteral("seed-%1.json").arg(++printers);
        QFile file(seed);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        const QJsonObject dump{{QStringLiteral("family"), family},
                               {QStringLiteral("printedDotLines"), 0},
                               {QStringLiteral("block"), QString::fromLatin1(block.toHex(' '))}};
        file.write(QJsonDocument(dump).toJson());
        file.close();
        QStringList arguments = {QStringLiteral("--family"), family, QStringLiteral("--state-file"), seed};
        for (const QString& fault : faults)
            arguments << QStringLiteral("--fault") << fault;
        return vp.Start(arguments);
    }

    // Runs `press`, which opens the parameter form modally; `act` runs while it is shown.
    void WithForm(const std::function<void()>& press, const std::function<void(QWidget& form)>& act)
    {
        bool shown = false;
        QTimer::singleShot(0, [&] {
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

    // After Set: the form said the settings were written, and the printer took exactly one
    // block, sealed. Its state after the write.
    QJsonObject StateAfterOneWrite(VirtualPrinterProcess& vp)
    {
        EXPECT_EQ(messages.boxes.size(), 1);
        EXPECT_EQ(messages.Last().kind, RecordingMessageBoxService::Kind::Information);
        EXPECT_EQ(messages.Last().text, Global("_ParaSet_OK"));
        const QJsonObject state =
            vp.WaitForState([](const QJsonObject& s) { return Counter(s, "blockWrites") >= 1; });
        EXPECT_EQ(Counter(state, "blockWrites"), 1);
        EXPECT_TRUE(state.value(QLatin1String("blockValid")).toBool());
        return state;
    }

    QString Global(const char* key) const { return texts.Global(QString::fromLatin1(key)); }

    TempProgramDir program;
    int printers = 0;
};

} // namespace ppu::test
