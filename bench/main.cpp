// ppu-bench: the project's benchmark program. Runs every registered figure (or those
// whose name contains the filter), prints a table of what it measured against each
// goal and writes the same rows as JSON. Run by hand (./ppu bench), never by the tests.
// The windows it drives are on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
//
//   ppu-bench [FILTER] [--json FILE]      (default FILE: bench-results.json)
//
// Exit code 0 when every goal was met, 1 when one was missed.
#include "BenchRegistry.h"
#include "QtServices.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

using namespace ppu::bench;

namespace {

QString number(double value)
{
    return std::abs(value) >= 100 ? QString::number(value, 'f', 0) : QString::number(value, 'f', 2);
}

void printTable(const QList<Row>& rows)
{
    const QStringList headers{"figure", "measured", "floor/baseline", "ratio", "goal", "verdict"};
    QList<QStringList> cells;
    for (const Row& row : rows) {
        cells << QStringList{row.figure,
                             number(row.measured) + QLatin1Char(' ') + row.unit,
                             number(row.floor) + QLatin1Char(' ') + row.unit,
                             number(row.Ratio()),
                             row.goal,
                             row.met ? QStringLiteral("met") : QStringLiteral("missed")};
    }
    QList<int> widths;
    for (int c = 0; c < headers.size(); ++c) {
        int width = static_cast<int>(headers[c].size());
        for (const QStringList& line : cells)
            width = std::max(width, static_cast<int>(line[c].size()));
        widths << width;
    }
    const auto print = [&](const QStringList& line) {
        QString text;
        for (int c = 0; c < line.size(); ++c)
            text += line[c].leftJustified(widths[c] + 2);
        std::printf("%s\n", qPrintable(text.trimmed()));
    };
    print(headers);
    for (int i = 0; i < cells.size(); ++i) {
        print(cells[i]);
        if (!rows[i].note.isEmpty())
            std::printf("    %s\n", qPrintable(rows[i].note));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Some figures show windows: without a display they are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ppu::UseProgramStyle(); // the windows measured look as the program's do
    QString filter;
    QString jsonPath = QStringLiteral("bench-results.json");
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == u"--json" && i + 1 < arguments.size()) {
            jsonPath = arguments[++i];
        } else if (arguments[i] == u"--help" || arguments[i].startsWith(QLatin1Char('-'))) {
            std::printf("usage: ppu-bench [FILTER] [--json FILE]\nfigures:\n");
            for (const Figure& figure : Figures())
                std::printf("  %s\n", qPrintable(figure.name));
            return arguments[i] == u"--help" ? 0 : 2;
        } else {
            filter = arguments[i];
        }
    }

    // The table follows the order of figures, whatever order the files registered
    // them in.
    static const QStringList sections{"start-up",    "parameter block", "downloads", "console",
                                      "conversions", "virtual printer", "growth"};
    QList<Figure> figures = Figures();
    const auto rank = [](const Figure& figure) {
        for (qsizetype i = 0; i < sections.size(); ++i) {
            if (figure.name.startsWith(sections[i]))
                return i;
        }
        return sections.size();
    };
    std::stable_sort(figures.begin(), figures.end(),
                     [&](const Figure& a, const Figure& b) { return rank(a) < rank(b); });

    QList<Row> rows;
    QJsonArray json;
    for (const Figure& figure : figures) {
        if (!figure.name.contains(filter, Qt::CaseInsensitive))
            continue;
        std::fprintf(stderr, "measuring %s...\n", qPrintable(figure.name));
        for (const Row& row : figure.run()) {
            rows << row;
            json.append(QJsonObject{{"figure", row.figure},
                                    {"group", figure.name},
                                    {"measured", row.measured},
                                    {"floor", row.floor},
                                    {"unit", row.unit},
                                    {"ratio", row.Ratio()},
                                    {"goal", row.goal},
                                    {"verdict", row.met ? "met" : "missed"},
                                    {"note", row.note}});
        }
    }
    if (rows.isEmpty()) {
        std::fprintf(stderr, "ppu-bench: no figure matches \"%s\"\n", qPrintable(filter));
        return 2;
    }
    printTable(rows);
    QFile file(jsonPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(json).toJson()) < 0) {
        std::fprintf(stderr, "ppu-bench: cannot write %s\n", qPrintable(jsonPath));
        return 2;
    }
    std::printf("results written to %s\n", qPrintable(jsonPath));
    return std::all_of(rows.begin(), rows.end(), [](const Row& row) { return row.met; }) ? 0 : 1;
}
