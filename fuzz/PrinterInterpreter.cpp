// The virtual printer's command interpreter of one language (PPU_FUZZ_LANGUAGE): any
// bytes, arriving in up to three pieces as over a network, printed, drawn and dumped.
//   input: SPLIT(2) FLAGS(1) BYTES...
#include "FuzzSupport.h"
#include "JobRenderer.h"
#include "ProtocolSession.h"
#include "StateJson.h"
#include "VirtualPrinter.h"

#include <QJsonDocument>

using namespace vprinter;
using ppu::fuzz::Input;

namespace {

const char* familyOf(Language language)
{
    switch (language) {
    case Language::Tspl:
        return "Egret";
    case Language::Cpcl:
        return "Crane";
    case Language::Zpl:
        return "Kite";
    case Language::Esc:
        break;
    }
    return "Plover";
}

// Drawing is the slow part, and its cost is the picture's memory, not the paths
// through the drawing code: jobs up to this many dots (a 576 x 208 receipt, a
// 400 x 300 label) are drawn in every run, which keeps a run near half a millisecond.
constexpr qint64 DrawnDots = 120'000;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ppu::fuzz::StartApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr Language language = Language::PPU_FUZZ_LANGUAGE;
    Input input(data, size);
    const int first = input.Byte();
    const int second = input.Byte();
    const int flags = input.Byte();
    const QByteArray bytes = input.Rest();

    EngineOptions options = EngineOptions::ForFamily(*FindFamily(QString::fromLatin1(familyOf(language))));
    options.language = language;
    options.limits.keepJobs = 4;
    options.limits.keepPictures = 2;
    if (flags & 1)
        options.doubleByte = "GBK";
    if (flags & 2)
        options.faults.paperOut = true;
    VirtualPrinter printer(options);
    auto session = printer.OpenSession();
    const qsizetype cut1 = std::min<qsizetype>(first * 8, bytes.size());
    const qsizetype cut2 = std::min<qsizetype>(cut1 + second * 8, bytes.size());
    session->Feed(bytes.left(cut1));
    session->Feed(bytes.mid(cut1, cut2 - cut1));
    session->Feed(bytes.mid(cut2));
    session->End();

    for (const PrintJob& job : printer.State().jobs) {
        if (static_cast<qint64>(job.widthDots) * job.heightDots <= DrawnDots)
            RenderJob(job);
    }
    const QByteArray dump = QJsonDocument(StateToJson(printer)).toJson(QJsonDocument::Compact);
    PPU_FUZZ_CHECK(!dump.isEmpty());
    return 0;
}
