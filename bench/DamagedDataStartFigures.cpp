// How long the utility takes to start on damaged data files: for each data file (the
// language file, the three catalogue files, the printer list, the company list) and each
// way of damaging it (tests/support/HostileFiles.h), the main window is made and shown
// on the offscreen platform as the program does it, with the program's own services;
// a message box the start shows is laid out and shown as in the program, then closed at
// once. One row per data file: the slowest of its damages.
//   start-up on a damaged data file      <= 1000 ms
#include "BenchRegistry.h"
#include "FormMain_Mobile.h"
#include "HostileFiles.h"
#include "ProgramServices.h"
#include "TempProgramDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using ppu::bench::Row;
using namespace ppu::test;

constexpr double StartGoalMs = 1000;

struct Subject {
    const char* name;
    DataFileShape shape;
    bool withoutList; // the company list matters when the start makes the first list
};
const Subject Subjects[] = {
    {"UtilityForMobileLanguage.ini", DataFileShape::Ini, false},
    {"PrinterTypeList_Mobile.ini", DataFileShape::Ini, false},
    {"PrinterMap.ini", DataFileShape::Ini, false},
    {"ProtocolType.ini", DataFileShape::Ini, false},
    {"PrinterList.txt", DataFileShape::PrinterList, false},
    {"CompanyPrinterList_Mobile.txt", DataFileShape::NameList, true},
};

const QByteArray GoodList = "Plover P58|NET|NET,127.0.0.1:9\r\nEgret E4|USB|USB\r\n";

// The start of the program: from making the main window to its first paint, message
// boxes included. -1 when the damaged file could not be made.
double startMs(const QString& programDir)
{
    ppu::ProgramServices services;
    services.env.ProgramDir = programDir;

    // A box is closed as soon as it is up, as a user would click it away.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->done(QMessageBox::Ok);
    });
    closer.start(0);

    QElapsedTimer clock;
    clock.start();
    ppu::T_frmMain_Mobile window(services.ctx, {QStringLiteral("-EN")});
    window.show();
    QCoreApplication::processEvents();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

QList<Row> DamagedDataStartFigures()
{
    QList<Row> rows;
    for (const Subject& subject : Subjects) {
        const QString figure = QStringLiteral("start-up on a damaged %1").arg(QLatin1String(subject.name));
        double worst = 0;
        QString worstKind;
        QStringList each;
        for (HostileKind kind : AllHostileKinds) {
            QTemporaryDir dir;
            const QString program = dir.path() + QLatin1Char('/');
            CopyDeliveredData(program);
            const QString listPath = program + QStringLiteral("files/PrinterList.txt");
            if (!subject.withoutList) {
                QFile list(listPath);
                if (list.open(QIODevice::WriteOnly))
                    list.write(GoodList);
            }
            const QString path = program + QStringLiteral("files/") + QLatin1String(subject.name);
            QByteArray good = GoodList;
            if (QFile file(path); file.open(QIODevice::ReadOnly))
                good = file.readAll();
            if (!MakeHostileFile(path, kind, good, subject.shape)) {
                rows << ppu::bench::Failed(
                    figure, QStringLiteral("<= %1 ms").arg(StartGoalMs),
                    QStringLiteral("cannot make the %1 file").arg(HostileKindName(kind)));
                continue;
            }
            const double ms = startMs(program);
            each << QStringLiteral("%1 %2").arg(QLatin1String(HostileKindName(kind))).arg(ms, 0, 'f', 0);
            if (ms > worst) {
                worst = ms;
                worstKind = QLatin1String(HostileKindName(kind));
            }
        }
        rows << ppu::bench::AtMost(
            figure, worst, StartGoalMs, QStringLiteral("ms"),
            QStringLiteral("slowest: %1; ms each: %2").arg(worstKind, each.join(QStringLiteral(", "))));
    }
    return rows;
}

const ppu::bench::Registration damagedDataStart{"start-up on damaged data files", DamagedDataStartFigures};

} // namespace
