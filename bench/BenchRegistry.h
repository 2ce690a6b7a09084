#pragma once

#include <QList>
#include <QString>
#include <functional>

// The figures of the benchmark program. A figure is a function that measures
// something and returns one row per number it measured; it registers itself from
// its own source file:
//
//   namespace {
//   QList<ppu::bench::Row> IntakeFigures() { ... return {ppu::bench::AtLeast(...)}; }
//   const ppu::bench::Registration intake{"virtual-printer intake", IntakeFigures};
//   }
//
// and its source file is added to ppu-bench in bench/CMakeLists.txt.
namespace ppu::bench {

// One measured number against its goal. The ratio is measured / floor. A goal that is a
// fixed number ("<= 64 MiB") is met at a ratio of 1 or less (at least 1 for "at least");
// a goal that is a ratio ("<= 1.2 x") compares the ratio with that number, the floor
// being a baseline measured in the same run.
struct Row {
    QString figure; // what was measured, e.g. "virtual printer text intake"
    double measured = 0;
    double floor = 0; // the goal's number, or the baseline it is compared with
    QString unit;     // "MB/s", "MiB", "ms"
    bool atMost = false;
    QString goal; // the goal as a sentence, e.g. ">= 20 MB/s"
    bool met = false;
    QString note; // how it was measured, or why it was missed

    double Ratio() const { return floor != 0 ? measured / floor : 0; }
};

// A row whose measured number must reach the floor, and one that must stay under it.
Row AtLeast(const QString& figure, double measured, double floor, const QString& unit,
            const QString& note = {});
Row AtMost(const QString& figure, double measured, double limit, const QString& unit,
           const QString& note = {});
// Rows whose goal is a ratio to a floor or baseline measured in the same run: the
// measured number may be at most maxRatio times the baseline (a time, a memory size), or
// must reach at least minRatio times it (a rate).
Row RatioAtMost(const QString& figure, double measured, double baseline, const QString& unit, double maxRatio,
                const QString& note = {});
Row RatioAtLeast(const QString& figure, double measured, double baseline, const QString& unit,
                 double minRatio, const QString& note = {});
// A row for a measurement that could not be made.
Row Failed(const QString& figure, const QString& goal, const QString& why);

using FigureFunction = std::function<QList<Row>()>;

struct Figure {
    QString name;
    FigureFunction run;
};

// Every registered figure, in registration order.
QList<Figure>& Figures();

struct Registration {
    Registration(const QString& name, FigureFunction run) { Figures().append(Figure{name, std::move(run)}); }
};

} // namespace ppu::bench
