#pragma once

#include "VirtualPrinterProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ppu::test {

// One run of the printer-cli program of the build: its exit status and what it wrote.
struct CliRun {
    int exit = -1;
    QString out;
    QString err;
    QJsonValue Json() const
    {
        const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8());
        return doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    }
};

// A program of the build, beside the virtual printer.
inline QString BuiltProgram(const char* name)
{
    return QDir(QFileInfo(VirtualPrinterProcess::Program()).absolutePath())
        .filePath(QString::fromLatin1(name));
}

// Runs a printer-cli program; with `input`, standard input is a pipe that gives those
// bytes and ends; with a `terminal` (a pseudo-terminal's device), standard input and
// standard error are that terminal, and what the program writes there goes to it.
inline CliRun RunCli(const QString& program, const QStringList& arguments, const QByteArray* input = nullptr,
                     const QString& terminal = {})
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!terminal.isEmpty()) {
        process.setStandardInputFile(terminal);
        process.setStandardErrorFile(terminal, QIODevice::Append);
    }
    process.start();
    if (input != nullptr) {
        process.write(*input);
        process.closeWriteChannel();
    }
    CliRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("printer-cli did not end within a minute");
        return run;
    }
    run.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Runs the printer-cli of the build.
inline CliRun Cli(const QStringList& arguments, const QByteArray* input = nullptr)
{
    return RunCli(BuiltProgram("printer-cli"), arguments, input);
}

inline QString Describe(const CliRun& run)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3").arg(run.exit).arg(run.out, run.err);
}

// A PBM picture of 16 by 8 dots, half black.
inline QByteArray Picture()
{
    QByteArray pbm = "P1\n16 8\n";
    for (int row = 0; row < 8; ++row)
        pbm += "1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0\n";
    return pbm;
}

} // namespace ppu::test
