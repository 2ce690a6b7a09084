/*
 * Runs one virtual printer: a single engine, printer_, is served through both a network server and
 * a pseudo terminal, and its state and job pictures are kept on disk. Start restores the last
 * state before it opens either endpoint. Changes reported by the endpoints pass through changed,
 * which delays and bundles them into one WriteState. Jobs from the engine go to the renderer, and
 * PictureDone takes the finished picture, files it under the job's number and drops the oldest
 * ones.
 */
#include "PrinterInstance.h"

#include "RenderWorker.h"
#include "StateJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSaveFile>
#include <cstdio>

namespace vprinter {
namespace {

// A state dump larger than this is no state of a printer of the family.
constexpr qint64 MaxStateFile = 64 * 1024 * 1024;
// The state file follows changes at most this often, and never takes more than a
// tenth of the time.
constexpr int MinDumpIntervalMs = 250;

} // namespace

PrinterInstance::PrinterInstance(int number, const ServerOptions& options, RenderWorker& renderer,
                                 std::function<void(const QString&)> say, QObject* parent)
    : QObject(parent), number_(number), options_(options), printer_(options.engine), server_(printer_),
      pty_(printer_), renderer_(renderer), say_(std::move(say))
{
    statePath_ = options_.stateFile;
    // With neither a state file nor an output directory the path stays empty: nothing is restored
    // or dumped on changes, and WriteState prints to standard output instead.
    if (statePath_.isEmpty() && !options_.outputDir.isEmpty())
        statePath_ = QDir(options_.outputDir).filePath(QStringLiteral("state.json"));
    stateTimer_.setSingleShot(true);
    connect(&stateTimer_, &QTimer::timeout, this, [this] { WriteState(); });
    connect(&server_, &PrinterServer::Changed, this, &PrinterInstance::changed);
    connect(&pty_, &PtyEndpoint::Changed, this, &PrinterInstance::changed);
    // The path is tested here because WriteState with an empty path would print the dump to
    // standard output.
    printer_.SetKeeper([this] {
        if (!statePath_.isEmpty())
            WriteState();
    });
    printer_.SetJobSink([this](PrintJob& job) {
        renderer_.Render(number_, job, picturePath(job));
        emit JobsChanged();
    });
}

PrinterInstance::~PrinterInstance() = default;

QString PrinterInstance::Address() const
{
    return server_.Port() ? QStringLiteral("%1:%2").arg(server_.Address().toString()).arg(server_.Port())
                          : QString();
}

// A missing file and a refused one that could be moved aside both count as success. Only a failed
// move returns false, which stops Start before its own dump would replace the file.
bool PrinterInstance::restoreState(QString& error)
{
    if (statePath_.isEmpty() || !QFile::exists(statePath_))
        return true;
    QFile file(statePath_);
    QString reason;
    QJsonObject dump;
    // The size is checked before reading, so that an oversized file is never loaded into memory.
    if (file.size() > MaxStateFile) {
        reason = QStringLiteral("%1 bytes, more than a printer's state").arg(file.size());
    } else if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        file.close();
        if (!document.isObject())
            reason = parseError.errorString();
        else if (!RestoreState(printer_, document.object(), &reason))
            dump = {};
    }
    if (reason.isEmpty())
        return true;
    // The file is kept aside, never overwritten: it may be someone's work.
    const QString aside = statePath_ + QStringLiteral(".refused");
    // QFile::rename does not replace an existing file, so an earlier refused one has to go first.
    QFile::remove(aside);
    if (!QFile::rename(statePath_, aside)) {
        error =
            QStringLiteral("%1 holds no usable state (%2) and cannot be moved aside").arg(statePath_, reason);
        return false;
    }
    std::fprintf(stderr,
                 "virtual-printer: %s holds no usable state (%s); it is kept as %s and the printer starts "
                 "from factory settings\n",
                 qPrintable(statePath_), qPrintable(reason), qPrintable(aside));
    return true;
}

// The order matters: the directory must exist before the state is written into it, and state and
// job numbers must be settled before a client can connect and print.
bool PrinterInstance::Start(QString& error)
{
    if (!options_.outputDir.isEmpty() && !QDir().mkpath(options_.outputDir)) {
        error = QStringLiteral("cannot create %1").arg(options_.outputDir);
        return false;
    }
    if (!restoreState(error))
        return false;
    continueJobNumbers();
    say_(QStringLiteral("virtual-printer: %1 (%2 family, %3)")
             .arg(printer_.State().printerName, printer_.Family().name,
                  LanguageName(printer_.State().language)));
    if (options_.listen) {
        if (!server_.Listen(options_.address, options_.port, error))
            return false;
        say_(QStringLiteral("listening %1").arg(Address()));
    }
    if (options_.pty) {
        if (!pty_.Open(error))
            return false;
        say_(QStringLiteral("pty %1").arg(pty_.Path()));
    }
    if (!statePath_.isEmpty())
        WriteState();
    return true;
}

void PrinterInstance::continueJobNumbers()
{
    // The pictures of the last run may be newer than its last state dump.
    if (options_.outputDir.isEmpty())
        return;
    static const QRegularExpression picture(QStringLiteral("^job-(\\d+)-[a-z-]+\\.png$"));
    // A reference into the printer's state, raised but never lowered: with 7 restored and
    // job-0009-label.png in the directory it becomes 9. Numbers too large for an int fail toInt
    // and are skipped.
    int& last = printer_.State().lastJobNumber;
    for (const QString& name :
         QDir(options_.outputDir).entryList({QStringLiteral("job-*.png")}, QDir::Files)) {
        const QRegularExpressionMatch match = picture.match(name);
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        if (ok)
            last = std::max(last, number);
    }
}

void PrinterInstance::Stop()
{
    stateTimer_.stop();
    server_.CloseAll();
    pty_.Close();
}

void PrinterInstance::changed()
{
    emit Changed();
    if (statePath_.isEmpty() || stateTimer_.isActive())
        return;
    // A running timer is not restarted, so steady changes cannot put the dump off for ever; they
    // are all in it, as the state is read when the timer fires. A last write of 80 ms gives a wait
    // of 800 ms, one of 12 ms the minimum of 250.
    stateTimer_.start(static_cast<int>(std::max<qint64>(MinDumpIntervalMs, 10 * lastWriteMs_)));
}

bool PrinterInstance::WriteState()
{
    QElapsedTimer clock;
    clock.start();
    // Compact: the dump of a long stream is written quicker, and stays a third smaller.
    const QByteArray json = QJsonDocument(StateToJson(printer_)).toJson(QJsonDocument::Compact);
    bool written = true;
    if (statePath_.isEmpty()) {
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        std::fflush(stdout);
    } else {
        // QSaveFile writes to a temporary file and replaces the real one in commit, so a failed
        // write leaves the previous dump whole.
        QSaveFile file(statePath_);
        if (!file.open(QIODevice::WriteOnly) || file.write(json) != json.size() || !file.commit()) {
            std::fprintf(stderr, "virtual-printer: cannot write the state to %s\n", qPrintable(statePath_));
            written = false;
        }
    }
    lastWriteMs_ = clock.elapsed();
    return written;
}

bool PrinterInstance::SetState(const QString& name, bool on)
{
    if (!printer_.SetState(name, on))
        return false;
    server_.StateChanged();
    pty_.StateChanged();
    changed();
    return true;
}

// Tells whether a picture is still to be expected. With keepPictures 3 and jobs 5 to 9, only 7, 8
// and 9 can give true, and each only until its picture is stored.
bool PrinterInstance::Drawing(int jobIndex) const
{
    if (pictures_.contains(jobIndex))
        return false;
    // The newest keepPictures jobs are drawn; older ones never will be.
    const QList<PrintJob>& jobs = printer_.State().jobs;
    const qsizetype keep = std::max(1, options_.engine.limits.keepPictures);
    for (qsizetype i = jobs.size() - 1; i >= 0 && i >= jobs.size() - keep; --i) {
        if (jobs[i].index == jobIndex)
            return true;
    }
    return false;
}

// The number is padded to four digits, longer ones stay whole: job 7 gives job-0007-. The name
// must keep matching the pattern in continueJobNumbers.
QString PrinterInstance::picturePath(const PrintJob& job) const
{
    if (options_.outputDir.isEmpty())
        return {};
    return QFileInfo(QDir(options_.outputDir)
                         .filePath(QStringLiteral("job-%1-%2.png")
                                       .arg(job.index, 4, 10, QLatin1Char('0'))
                                       .arg(PrintJob::KindName(job.kind))))
        .absoluteFilePath();
}

void PrinterInstance::PictureDone(int jobIndex, const QByteArray& png, const QString& written)
{
    // Only pictures of jobs still in the history are kept, the newest keepPictures.
    QList<PrintJob>& jobs = printer_.State().jobs;
    PrintJob* job = nullptr;
    for (qsizetype i = jobs.size() - 1; i >= 0; --i) {
        if (jobs[i].index == jobIndex) {
            job = &jobs[i];
            break;
        }
        // Jobs lie in ascending order of index, so a smaller one ends the search.
        if (jobs[i].index < jobIndex)
            break;
    }
    // The job left the history while it was being drawn; nothing would refer to its file any more.
    if (!job) {
        if (!written.isEmpty())
            QFile::remove(written);
        return;
    }
    pictures_.insert(jobIndex, png);
    // Must be set before the loop below, which finds files to delete through png. With 5 and 6
    // stored and room for two, a late picture 4 is itself the smallest key: it is dropped at once,
    // and its file with it.
    job->png = written; // the dump names the picture once it is there
    const int keep = std::max(1, options_.engine.limits.keepPictures);
    while (pictures_.size() > keep) {
        const int oldest = pictures_.firstKey();
        pictures_.remove(oldest);
        // Its file goes too: a long stream leaves the newest pictures, not thousands.
        for (PrintJob& kept : jobs) {
            if (kept.index == oldest) {
                if (!kept.png.isEmpty())
                    QFile::remove(kept.png);
                kept.png.clear();
            }
        }
    }
    emit JobsChanged();
    // The dump names the picture: a picture finished after the last dump would
    // otherwise stay unnamed until something else changes.
    changed();
}

} // namespace vprinter
