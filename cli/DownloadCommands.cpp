// The downloads of the ESC printers: a font in acknowledged packets, NV images.
#include "CliSession.h"
#include "Commands.h"
#include "FontDownload.h"
#include "ImageDownload.h"
#include "PictureCodec.h"
#include "PrinterResult.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>

#include <algorithm>

namespace ppu::cli {
namespace {

// Turns a failed download into the failure that fits it best: file faults exit with 1, a port that
// did not open with 3, other printer faults with 4. Each file case ends in a call that does not
// return, which is why none of them needs a break.
[[noreturn]] void failFont(CliSession& session, const FontDownload& download, FontFault fault,
                           const ExchangeOutcome& outcome)
{
    switch (fault) {
    case FontFault::FileMissing:
        session.Fail(Failed, download.Path() + session.Text("_Err_FileNotExist"));
    case FontFault::FileUnreadable:
        session.Fail(Failed, session.Text("_Err_ReadFile", {download.Path(), download.FileError()}));
    case FontFault::FileEmpty:
        session.Fail(Failed, session.Text("_Err_FileEmpty", {download.Path()}));
    case FontFault::Printer:
    case FontFault::Stopped: // the command line does not stop a wait
    case FontFault::None:
        break;
    }
    // These two steps keep their general message and the exit code that ExitCodeOf gives them, 3
    // for the port and 4 for the checksum.
    if (outcome.step == ExchangeStep::OpenPort || outcome.step == ExchangeStep::BadChecksum)
        session.FailOutcome(outcome);
    // The font's own words for a request or packet the printer did not take; a port
    // failure adds the library's words, an answer that was wrong needs no more.
    const QString text = session.Text("FormDownloadFont_ErrIO");
    if (outcome.description.isEmpty())
        session.Fail(PrinterFailed, text);
    // Thrown directly because Fail has no place for the details, which --json reports in a field
    // of their own. The key is therefore named by hand instead of being found from the last text.
    throw CliFailure(PrinterFailed, text + QStringLiteral(" (") + outcome.description + QLatin1Char(')'),
                     QStringLiteral("FormDownloadFont_ErrIO"), outcome.description);
}

// Start checks the file and the printer, RunTransfer then calls SendPacket until it reports an
// end, and Complete closes a finished download. The progress does not come from the runner but
// from the PacketWritten callback, so that has to be set before the transfer begins.
int font(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed = ParseArguments(session, arguments, {}, {QStringLiteral("print-test")});
    const QString path = SingleArgument(session, parsed, "FILE");
    PrinterLink& link = session.link;
    FontDownload download(link);
    const FontDownload::StartResult start = download.Start(path);
    // Looked at before the general Ok(), because a printer that could not be made has an outcome
    // of its own and failFont would report it in the font's words.
    if (!start.created.Ok()) {
        download.Stop();
        session.FailOutcome(start.created);
    }
    if (!start.Ok())
        failFont(session, download, start.fault, start.outcome);

    // The progress shows as soon as a packet is out: the printer takes its time to answer
    // the first one, while it writes the font into flash.
    const QString progressTemplate = session.Text("FormDownloadFont_lblProgressInfo");
    const QString flashWait = session.Text("FormDownloadFont_FlashWait");
    // Holds references to locals of this function, so it may be called only while the function
    // runs. The texts are fetched once outside it, not again for each packet.
    download.PacketWritten = [&](int packetsSent, int waitMs) {
        QString caption =
            FontProtocol::ProgressText(progressTemplate, download.TotalKB(), download.SentKB(packetsSent));
        // A wait at least as long as the one for the first packet is the sign that the printer is
        // busy with its flash, and the caption says so.
        if (waitMs >= FontProtocol::FirstPacketWaitMs)
            caption += QStringLiteral("  ") + flashWait;
        // The total is kept at 1 or more. With 3 of 12 packets sent the bar shows 25% and 7 of its
        // 30 marks.
        session.Progress(packetsSent, std::max(1, download.PacketTotal()), caption);
    };
    // The empty last argument keeps the runner from drawing a second bar over the callback's;
    // RunTransfer still ends the line.
    const TransferRunner::End end =
        session.RunTransfer([&] { return download.SendPacket(); }, FontProtocol::TickMs, {});
    if (end != TransferRunner::End::Finished) {
        // Copied before Stop, so that the report does not depend on what Stop leaves behind in the
        // download.
        const FontFault fault = download.LastFault();
        const ExchangeOutcome outcome = download.LastOutcome();
        download.Stop();
        failFont(session, download, fault, outcome);
    }
    const bool printTest = parsed.options.contains(QStringLiteral("print-test"));
    // Called with or without --print-test, which is only passed on as an argument.
    download.Complete(printTest);
    session.Print(QJsonObject{{"file", path},
                              {"bytes", download.BytesSent()},
                              {"packets", download.PacketsSent()},
                              {"packetSize", download.PacketSize()},
                              {"printedTest", printTest}},
                  {session.Text("_DownloadSuccess")});
    return Success;
}

// The order matters: the position of a name is the number handed to PrintStoredImages, so left is
// 0, center 1 and right 2. The first name is also the default.
const QStringList& alignments()
{
    static const QStringList names{QStringLiteral("left"), QStringLiteral("center"), QStringLiteral("right")};
    return names;
}

// Settles everything that can be checked without the printer first: options, picture module, then
// every file. DefineNVImages takes all the paths in one call, so a bad third file has to be found
// before that call and not halfway through it.
int images(CliSession& session, const QStringList& arguments)
{
    const ParsedArguments parsed =
        ParseArguments(session, arguments, {QStringLiteral("align")}, {QStringLiteral("print")});
    RequireArguments(session, parsed, "FILE");
    const QStringList& paths = parsed.plain;
    const bool print = parsed.options.contains(QStringLiteral("print"));
    const QString alignName = parsed.options.value(QStringLiteral("align"), alignments().front());
    // indexOf gives -1 for an unknown name and compares letter case too, so "center" becomes 1
    // while "Center" is refused.
    const int alignment = static_cast<int>(alignments().indexOf(alignName));
    if (alignment < 0)
        session.Fail(UsageError,
                     session.Text("Cli_Err_NotAnItem", {QStringLiteral("--align"), alignName,
                                                        alignments().join(QStringLiteral(" | "))}));
    // The image window prints after the download only when it holds a single image.
    if (print && paths.size() > 1)
        session.Fail(UsageError, session.Text("Cli_Err_PrintOneImage"));
    // The picture readers are a module of their own, loaded here and by no other command.
    QString noPictures;
    // Has to come before the files are looked at, as PictureProblem below can judge a picture only
    // with the readers there.
    if (Pictures(&noPictures) == nullptr)
        session.Fail(Failed, session.Text("Cli_Err_PictureModule", {noPictures}));
    for (const QString& path : paths) {
        session.RequireExistingFile(path);
        // Opened only to learn whether it can be read and, if not, the system's reason; the object
        // closes it again at the end of each round.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            session.Fail(Failed, session.Text("_Err_ReadFile", {path, file.errorString()}));
        const QString problem = PictureProblem(path);
        if (!problem.isEmpty())
            session.Fail(Failed, session.Text("_Err_NotAnImage", {path, problem}));
    }

    PrinterLink& link = session.link;
    // The images go through the ESC library whatever the printer's language; a label
    // printer selected as such has no ESC printer yet.
    if (link.Handle(LibraryKind::Esc) == nullptr) {
        if (link.CreatePrinter(LibraryKind::Esc, link.ActivePrinter.LibraryModel) != 0)
            session.FailOutcome(link.LastOutcome());
    }
    // Opened after the ESC printer is sure to exist, and kept open over the wait below because the
    // test print still needs it.
    PortSession port(link, LibraryKind::Esc);
    if (!port.IsOpen())
        session.FailOutcome(port.OpenOutcome());
    const int defined = DefineNVImages(link, paths);
    // The code decides the exit status: the three picture results give 1, any other non-zero
    // result gives 4. Either way the message is the same and the ESC library, which did the work,
    // is asked for the details.
    if (defined != 0) {
        // A picture the library cannot read or store is the file's fault, not the printer's.
        const bool picture = defined == PrinterResult::PictureUnreadable ||
                             defined == PrinterResult::PictureTooLarge ||
                             defined == PrinterResult::NoPictures;
        session.FailWithDetails(picture ? Failed : PrinterFailed, session.Text("_Err_WriteData"),
                                LibraryKind::Esc);
    }

    // The printer needs about three seconds per image to store what it was handed.
    ImageProgressPacer pacer(static_cast<int>(paths.size()));
    // Tells the pacer that the call is over; this has to happen before the first tick.
    pacer.DefineReturned();
    const QString infoTemplate = session.Text("FormDownloadImages_lblImagesInfo");
    // The returned end is not needed, since the step reports only "going" or "finished" and has no
    // failure to pass on.
    session.RunTransfer(
        [&] {
            if (pacer.OnTick().finished)
                return TransferStep::Finished(pacer.ImageTotal);
            // Progress limits the count only from above, so a negative one is raised to 0 here.
            // With 1 of 4 images done the bar stands at 25%.
            return TransferStep::Going(std::max(0, pacer.ImagesDone), pacer.ImageTotal);
        },
        ImageProgressPacer::TickMs,
        [&](qint64 done, qint64 total) {
            return ImagesInfoText(infoTemplate, static_cast<int>(done), static_cast<int>(total));
        });
    // Comes after the wait, when the image has had its time to be stored, and before Close, as it
    // prints through the same port.
    if (print)
        PrintStoredImages(link, alignment, pacer.ImageTotal, pacer.ImagesDone,
                          session.Text("FormDownloadImages_PrintImageInfo"));
    port.Close();
    QJsonObject json{
        {"images", QJsonArray::fromStringList(paths)}, {"stored", pacer.ImageTotal}, {"printed", print}};
    // Added only with --print, because without it the alignment had no effect.
    if (print)
        json.insert("align", alignName);
    session.Print(json, {session.Text("_DownloadSuccess")});
    return Success;
}

} // namespace

// Both entries name a feature, which gives the command its word and ties it to the printers that
// are offered the function. RequireFeature uses the same word when it refuses.
std::vector<Command> DownloadCommands()
{
    return {
        {{FeatureWord(PrinterFeature::DownloadFont)},
         "FILE [--print-test]",
         "download a font",
         "Sends the font file to the printer in packets of 1024 or 2048 bytes by its model, each "
         "acknowledged "
         "by the printer, through the ESC library. The printer writes the font into flash after the first "
         "packet, which takes it about 14 seconds. With --print-test, prints \"Print test text.\" "
         "afterwards. "
         "A progress bar shows on standard error when it is a terminal.\n\n"
         "JSON: {file, bytes, packets, packetSize, printedTest}",
         true,
         font,
         PrinterFeature::DownloadFont},
        {{FeatureWord(PrinterFeature::DownloadImages)},
         "FILE... [--print [--align left|center|right]]",
         "store NV images",
         "Stores the pictures in the printer's NV image memory, numbered from 1 in the order given (what the "
         "memory held before is replaced), and waits about three seconds per image while the printer stores "
         "them. With --print (one image only), prints the stored image under its caption line, aligned as "
         "--align says (left unless given).\n\nJSON: {images, stored, printed, align}",
         true,
         images,
         PrinterFeature::DownloadImages},
    };
}

} // namespace ppu::cli
