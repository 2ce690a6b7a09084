#pragma once

#include "TestLocations.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>

namespace ppu::test {

// The virtual-printer program of the build, started for one test:
//
//   VirtualPrinterProcess printer;
//   ASSERT_TRUE(printer.Start({"--family", "Egret"})) << printer.Log();
//   link.ActivatePrinter("Egret E4", printer.PortString());   // "NET,127.0.0.1:PORT"
//   ...
//   QJsonObject state = printer.State();                      // the state dump, fresh
//
// It listens on 127.0.0.1 on a free port (unless the arguments say --listen or --pty),
// writes its state to a file in a temporary folder and its job pictures beside it.
// A printer that crashes, ends with an error or reports a sanitizer finding on its
// standard error fails the test that started it.
class VirtualPrinterProcess {
public:
    VirtualPrinterProcess() = default;
    VirtualPrinterProcess(const VirtualPrinterProcess&) = delete;
    VirtualPrinterProcess& operator=(const VirtualPrinterProcess&) = delete;
    ~VirtualPrinterProcess() { Stop(); }

    static QString Program() { return QDir(BinDir()).filePath(QStringLiteral("virtual-printer")); }

    // Starts the program and waits until it says "ready".
    bool Start(QStringList arguments, int timeoutMs = 10000)
    {
        if (!arguments.contains(QStringLiteral("--listen")) && !arguments.contains(QStringLiteral("--pty")))
            arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
        if (!arguments.contains(QStringLiteral("--output-dir")))
            arguments << QStringLiteral("--output-dir") << dir_.filePath(QStringLiteral("out"));
        const qsizetype stateAt = arguments.indexOf(QStringLiteral("--state-file"));
        if (stateAt < 0)
            arguments << QStringLiteral("--state-file") << dir_.filePath(QStringLiteral("state.json"));
        statePath_ = arguments.value(arguments.indexOf(QStringLiteral("--state-file")) + 1);
        outputDir_ = arguments.value(arguments.indexOf(QStringLiteral("--output-dir")) + 1);

        process_.setProgram(program_.isEmpty() ? Program() : program_);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(timeoutMs))
            return false;
        started_ = true;
        checked_ = false;
        notEnded_ = false;
        const QString ready = WaitForLine(QStringLiteral("ready"), timeoutMs);
        for (const QString& line : lines_) {
            if (line.startsWith(QStringLiteral("listening ")))
                port_ = static_cast<quint16>(line.section(QLatin1Char(':'), -1).toUInt());
            if (line.startsWith(QStringLiteral("pty ")))
                ptyPath_ = line.mid(4);
        }
        return !ready.isNull();
    }

    quint16 Port() const { return port_; }
    // The port string of the printer list for this printer.
    QString PortString() const { return QStringLiteral("NET,127.0.0.1:%1").arg(port_); }
    QString PtyPath() const { return ptyPath_; }
    QString StatePath() const { return statePath_; }
    QString OutputDir() const { return outputDir_; }

    // Asks for a fresh dump (SIGUSR1) and returns it; empty when none came.
    QJsonObject State(int timeoutMs = 5000)
    {
        if (process_.state() != QProcess::Running)
            return ReadStateFile();
        const qsizetype seen = lines_.size();
        ::kill(static_cast<pid_t>(process_.processId()), SIGUSR1);
        if (WaitForLine(QStringLiteral("state "), timeoutMs, seen).isNull())
            return {};
        return ReadStateFile();
    }

    // One of the dump's counters ("fontPackets", "bytesReceived", ...); 0 when absent.
    static int Counter(const QJsonObject& state, const char* name)
    {
        return state.value(QStringLiteral("counters")).toObject().value(QLatin1String(name)).toInt();
    }

    // Polls the dump until the predicate holds; the last dump read.
    QJsonObject WaitForState(const std::function<bool(const QJsonObject&)>& predicate, int timeoutMs = 5000)
    {
        QDeadlineTimer deadline(timeoutMs);
        QJsonObject state = State();
        while (!predicate(state) && !deadline.hasExpired()) {
            QThread::msleep(50);
            state = State();
        }
        return state;
    }

    QJsonObject ReadStateFile() const
    {
        QFile file(statePath_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Stops the program (SIGTERM: it finishes drawing the pictures of its last jobs,
    // writes its state and ends) and checks how it ended. On a loaded machine the
    // drawing of a long session's last jobs takes seconds; a program still running after
    // StopLimitMs is killed and fails the test as one that did not end.
    static constexpr int StopLimitMs = 30000;
    void Stop()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(StopLimitMs)) {
                process_.kill();
                process_.waitForFinished(2000);
                notEnded_ = true;
            }
        }
        CheckEnding();
    }

    // Ends the program at once (SIGKILL), as a power cut would: nothing of it runs
    // after the kill, and its ending is not checked.
    void Kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        collect();
        checked_ = true;
    }

    // Fails the running test when the program crashed, ended with an error or
    // reported a sanitizer finding. Once per start.
    void CheckEnding()
    {
        if (!started_ || checked_ || process_.state() != QProcess::NotRunning)
            return;
        checked_ = true;
        collect();
        if (notEnded_) {
            ADD_FAILURE() << "virtual-printer did not end within " << StopLimitMs << " ms of SIGTERM:\n"
                          << qPrintable(Log());
            return;
        }
        const bool crashed = process_.exitStatus() == QProcess::CrashExit;
        const bool failed = process_.exitCode() != 0;
        const bool reported = stderr_.contains("Sanitizer") || stderr_.contains("runtime error:");
        if (crashed || failed || reported)
            ADD_FAILURE() << "virtual-printer ended badly (" << (crashed ? "crashed" : "exit code ")
                          << (crashed ? "" : std::to_string(process_.exitCode()))
                          << (reported ? ", sanitizer report" : "") << "):\n"
                          << qPrintable(Log());
    }

    // Another program in the printer's place (for testing this harness).
    void SetProgram(const QString& program) { program_ = program; }

    bool IsRunning() const { return process_.state() == QProcess::Running; }
    QProcess& Process() { return process_; }

    // Everything the program printed, for failure messages.
    QString Log()
    {
        collect();
        return lines_.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromLocal8Bit(stderr_);
    }

    // Waits for an output line starting with prefix (among the lines after the first
    // `from`); the line, or a null string on time-out or exit.
    QString WaitForLine(const QString& prefix, int timeoutMs, qsizetype from = 0)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            collect();
            for (qsizetype i = from; i < lines_.size(); ++i) {
                if (lines_[i].startsWith(prefix))
                    return lines_[i];
            }
            if (deadline.hasExpired() || process_.state() != QProcess::Running)
                return {};
            process_.waitForReadyRead(static_cast<int>(std::min<qint64>(100, deadline.remainingTime())));
        }
    }

private:
    void collect()
    {
        stderr_ += process_.readAllStandardError();
        pending_ += process_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            lines_ << QString::fromLocal8Bit(pending_.left(end));
            pending_.remove(0, end + 1);
        }
    }

    QTemporaryDir dir_;
    QProcess process_;
    QString program_;
    bool started_ = false;
    bool checked_ = false;
    bool notEnded_ = false; // killed after StopLimitMs
    QByteArray stderr_;
    QByteArray pending_;
    QStringList lines_;
    quint16 port_ = 0;
    QString ptyPath_;
    QString statePath_;
    QString outputDir_;
};

} // namespace ppu::test
