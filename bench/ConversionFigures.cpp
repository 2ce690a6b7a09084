// Figures of the conversions the utility makes on its own, without a printer:
//   a 576 x 800 photo turned into the stored-image command (FS q), from the picture in
//   memory and from its JPEG file                                               < 10 ms
//   the language file lookups of the main window's show, with the file read and parsed
//   afresh as on the first show of a run                                        < 5 ms
#include "BenchRegistry.h"
#include "BenchSupport.h"
#include "WindowRig.h"

#include "EscImageCommands.h"
#include "FormMain_Mobile.h"
#include "IniFile.h"
#include "MonoImage.h"

namespace {

using namespace ppu;
using namespace ppu::bench;

QList<Row> PictureConversion()
{
    constexpr int Runs = 15;
    const QString fromPicture = QStringLiteral("576 x 800 photo to FS q, from the picture");
    const QString fromFile = QStringLiteral("576 x 800 photo to FS q, reading the JPEG file too");
    QTemporaryDir dir;
    const QImage photo = PhotoLikePicture(576, 800);
    const QString path = dir.path() + QStringLiteral("/photo.jpg");
    if (!photo.save(path, "JPEG", 90))
        return {Failed(fromPicture, QStringLiteral("<= 10 ms"), QStringLiteral("cannot write %1").arg(path))};
    std::vector<double> pictureMs, fileMs;
    qsizetype commandSize = 0;
    for (int i = 0; i < Runs; ++i) {
        QByteArray command;
        QString error;
        pictureMs.push_back(TimeMs(
            [&] { EscImageCommands::EncodeNvImages({ToMonochrome(photo, 576, true)}, command, error); }));
        int result = 0;
        fileMs.push_back(
            TimeMs([&] { result = EscImageCommands::DefineNvImages({path}, 576, true, command, error); }));
        if (result != 0)
            return {Failed(fromPicture, QStringLiteral("<= 10 ms"), error)};
        commandSize = command.size();
    }
    const QString note = QStringLiteral("median of %1; the command is %2 bytes").arg(Runs).arg(commandSize);
    return {AtMost(fromPicture, Median(pictureMs), 10.0, QStringLiteral("ms"), note),
            AtMost(fromFile, Median(fileMs), 10.0, QStringLiteral("ms"), note)};
}

QList<Row> LanguageLookups()
{
    constexpr int Runs = 15;
    const QString name = QStringLiteral("language file lookups of the main window's show");
    WindowRig rig("Plover P58|NET|NET,127.0.0.1:9\r\n");
    T_frmMain_Mobile window(rig.ctx, {QStringLiteral("-EN")}, nullptr, [] { return SystemPorts{}; });
    InitEnvironment(rig.env, rig.texts, rig.env.ProgramDir);
    std::vector<double> cold, warm;
    for (int i = 0; i < Runs; ++i) {
        // What the show looks up: the language, the shared texts, the window's captions
        // and the catalogue's lists with the language's font.
        const auto lookups = [&] {
            rig.texts.LanguageId = QStringLiteral("1033");
            rig.texts.SelectLanguage();
            rig.texts.LoadGlobalTexts();
            window.InitLanguage();
        };
        IniFile::ClearCache();
        cold.push_back(TimeMs(lookups));
        warm.push_back(TimeMs(lookups));
    }
    if (rig.texts.Global(QStringLiteral("_MSG_Title_Error")).isEmpty())
        return {Failed(name, QStringLiteral("<= 5 ms"), QStringLiteral("the language file gave no texts"))};
    return {
        AtMost(name, Median(cold), 5.0, QStringLiteral("ms"),
               QStringLiteral("the delivered language file read and parsed afresh, median of %1; %2 ms when "
                              "it is already parsed (every later window)")
                   .arg(Runs)
                   .arg(Median(warm), 0, 'f', 2))};
}

const Registration pictures{QStringLiteral("conversions: picture to FS q"), PictureConversion};
const Registration lookups{QStringLiteral("conversions: language file lookups"), LanguageLookups};

} // namespace
