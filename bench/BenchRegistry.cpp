/*
 * Holds the list of figures that Registration objects fill, and builds the rows in which a figure
 * reports a number against its goal. Each builder writes the goal as text and sets met by the same
 * comparison, so the two agree.
 */
#include "BenchRegistry.h"

namespace ppu::bench {

QList<Figure>& Figures()
{
    // Created on first use, because registrations in other source files run during static
    // initialization, in no fixed order between files.
    static QList<Figure> figures;
    return figures;
}

Row AtLeast(const QString& figure, double measured, double floor, const QString& unit, const QString& note)
{
    Row row{figure, measured, floor, unit, false, QStringLiteral(">= %1 %2").arg(floor).arg(unit),
            false,  note};
    // Reaching the floor exactly counts as met.
    row.met = measured >= floor;
    return row;
}

Row AtMost(const QString& figure, double measured, double limit, const QString& unit, const QString& note)
{
    Row row{figure, measured, limit, unit, true, QStringLiteral("<= %1 %2").arg(limit).arg(unit),
            false,  note};
    row.met = measured <= limit;
    return row;
}

Row RatioAtMost(const QString& figure, double measured, double baseline, const QString& unit, double maxRatio,
                const QString& note)
{
    Row row{figure, measured, baseline, unit, true, QStringLiteral("<= %1 x").arg(maxRatio), false, note};
    // A baseline of 0 or less never meets the goal. With baseline 50 and maxRatio 1.2 the limit is
    // 60, so 55 passes.
    row.met = baseline > 0 && measured <= maxRatio * baseline;
    return row;
}

Row RatioAtLeast(const QString& figure, double measured, double baseline, const QString& unit,
                 double minRatio, const QString& note)
{
    Row row{figure, measured, baseline, unit, false, QStringLiteral(">= %1 x").arg(minRatio), false, note};
    row.met = baseline > 0 && measured >= minRatio * baseline;
    return row;
}

Row Failed(const QString& figure, const QString& goal, const QString& why)
{
    // With a floor of 0, Ratio() gives 0 instead of dividing.
    return Row{figure, 0, 0, QString(), false, goal, false, why};
}

} // namespace ppu::bench
