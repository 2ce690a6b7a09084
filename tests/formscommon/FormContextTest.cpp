/*
 * Checks the texts a user gets to see around the forms: how a failed exchange or a bad number is
 * worded, how the real message box shows its lines, and whether Qt's own texts follow the
 * program's language. The fixture loads a small language file and records the boxes, so wording is
 * compared exactly. Where a real modal dialog is opened, a zero timer queued beforehand reads and
 * closes it from inside its event loop, as the opening call blocks until then. Translations and
 * the current directory belong to the whole process, so what one step installs is still there for
 * the next.
 */
#include "ByteText.h"
#include "ConversionError.h"
#include "QtServices.h"
#include "QtTranslations.h"
#include "TempProgramDir.h"
#include "WindowContext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QOperatingSystemVersion>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace ppu::test {
namespace {

class FormContextTest : public ::testing::Test, public WindowContext<FakeLibraries> {
protected:
    FormContextTest()
    {
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"),
                      "[1033]\n_MSG_Title_Error=Error\n_MSG_Title_Message=Message\n"
                      "_Err_OpenPort=Open port failed\n_Err_WriteData=Write failed\n"
                      "_Err_CheckSum=Checksum error.\n_Err_NotInteger='%1' is no number\n");
        // The directory and the language have to be set before LoadGlobalTexts, which takes the
        // texts of section [1033] from the file written above.
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
    }
    TempProgramDir dir;
};

TEST_F(FormContextTest, AnOutcomeNamesItsStepAndCodeAndCarriesTheLibrarysDescription)
{
    using ppu::ExchangeOutcome;
    using ppu::ExchangeStep;
    // The step picks the text, the code follows after a colon and the description goes on the next
    // line: OpenPort with 12 gives "Open port failed:12".
    ctx.ShowOutcome(
        {ExchangeStep::OpenPort, 12, QStringLiteral("tspl: 127.0.0.1:9100 refused the connection")});
    // Left keeps the code out of the text: "Write failed", not "Write failed:20".
    ctx.ShowOutcome({ExchangeStep::Write, 20, QStringLiteral("esc: /dev/ttyUSB7: no such device")},
                    ppu::CodeInMessage::Left);
    ctx.ShowOutcome(ExchangeOutcome::Failure(ExchangeStep::BadChecksum));
    ASSERT_EQ(messages.boxes.size(), 3);
    EXPECT_EQ(messages.boxes[0].title, "Error");
    // The reason is on the message's second line, not behind its details.
    EXPECT_EQ(messages.boxes[0].text, "Open port failed:12\ntspl: 127.0.0.1:9100 refused the connection");
    EXPECT_EQ(messages.boxes[0].details, "");
    EXPECT_EQ(messages.boxes[1].text, "Write failed\nesc: /dev/ttyUSB7: no such device");
    EXPECT_EQ(messages.boxes[2].text, "Checksum error."); // a wrong answer has no code to tell
}

TEST_F(FormContextTest, OnlyWhatTheReasonDoesNotSayStaysInTheDetails)
{
    const QString advice = QStringLiteral("/dev/ttyUSB0: permission denied\n"
                                          "It belongs to the group dialout: sudo adduser USER dialout");
    const QString longLine(300, u'x');
    // A description that fits into the message leaves the details empty; blanks around it are
    // dropped. With several lines the message takes the first one, and with a line of 300
    // characters an excerpt made with the limit 200. In both cases the details repeat the
    // description whole, so nothing is lost.
    const struct {
        QString description;
        QString text;
        QString details;
    } cases[] = {
        /* 0 */ {QString(), QStringLiteral("Failed"), QString()},
        /* 1 */
        {QStringLiteral("  closed by the printer \n"), QStringLiteral("Failed\nclosed by the printer"),
         QString()},
        /* 2 */ {advice, QStringLiteral("Failed\n/dev/ttyUSB0: permission denied"), advice},
        /* 3 */ {longLine, QStringLiteral("Failed\n") + Excerpt(longLine, 200), longLine},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ReasonedMessage message = WithReason(QStringLiteral("Failed"), cases[i].description);
        EXPECT_EQ(message.text, cases[i].text) << "row " << i;
        EXPECT_EQ(message.details, cases[i].details) << "row " << i;
    }
}

// The running program's box keeps the message's lines: the reason stays on a line of its own.
TEST(QtMessageBoxServiceTest, AMessageKeepsItsLineBreaks)
{
    QtMessageBoxService boxes;
    QString shown;
    // The box runs its own event loop: it is read and closed from there.
    QTimer::singleShot(0, [&] {
        // The box is created inside Error(), so there is no pointer to it here and it is looked up
        // among the top-level windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                shown = box->text();
                // Ends the box's event loop; without it Error() would not return.
                box->accept();
            }
        }
    });
    boxes.Error(QStringLiteral("Error"), QStringLiteral("Open port failed:12\r\n127.0.0.1:9 refused\x01"));
    // CR LF has become a single line feed, and the control character 01 is shown as U+FFFD.
    EXPECT_EQ(shown, QStringLiteral("Open port failed:12\n127.0.0.1:9 refused\uFFFD"));
}

// Qt's own texts (standard buttons, the file dialog) come in the language of the program's
// texts, from the system's Qt translations the set-up installs.
TEST(QtTranslations, QtsOwnTextsFollowTheProgramsLanguage)
{
    const struct {
        const char* languageId;
        const char* locale;
        const char16_t* cancel;
        const char16_t* lookIn;
        const char16_t* showDetails;
    } languages[] = {
        {"2052", "zh_CN", u"取消", u"查找范围：", u"显示详情..."},
        {"1033", "en", u"Cancel", u"Look in:", u"Show Details..."},
        {"1028", "zh_TW", u"取消", u"尋找於：", u"顯示詳情..."},
        {"1041", "ja", u"キャンセル", u"アドレス:", u"詳細を表示..."},
    };
    for (const auto& language : languages) {
        const QString id = QString::fromLatin1(language.languageId);
        EXPECT_EQ(QtLocaleOfLanguage(id), QString::fromLatin1(language.locale));
        // Fatal, because the texts compared below would otherwise be judged without their
        // translation.
        ASSERT_TRUE(InstallQtTranslations(id)) << "no Qt translation for " << language.locale;
        // A default-constructed QLocale is the program's default locale, so the installation has
        // to set that as well as load the texts.
        EXPECT_EQ(QLocale().language(), QLocale(QString::fromLatin1(language.locale)).language());
        // translate() returns its source text when it finds no translation. The English row would
        // therefore pass without one; the other rows prove that the translations are loaded.
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
                  QString::fromUtf16(language.cancel))
            << language.locale;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf16(language.lookIn))
            << language.locale;
        EXPECT_EQ(QCoreApplication::translate("QMessageBox", "Show Details..."),
                  QString::fromUtf16(language.showDetails))
            << language.locale;
    }
    // The interface stays English for a language the program has no Qt translation for.
    ASSERT_TRUE(InstallQtTranslations(QStringLiteral("1042")));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), u"Cancel");
}

// The file dialog names a folder's kind and writes its date in the program's language,
// whatever the system's locale is.
TEST(QtTranslations, TheFileDialogsKindsAndDatesFollowTheProgramsLanguage)
{
    TempProgramDir dir;
    const QString folder = dir.ProgramDir();
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("labels")));
    // The dialog is expected to list the current directory, which is shared by the whole process,
    // so the old one is put back at the end.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    const QDateTime modified = QFileInfo(folder + QStringLiteral("/labels")).lastModified();

    const struct {
        const char* languageId;
        const char* locale;
        const char16_t* folderKind;
        const char16_t* windowsFolderKind; // Qt names it as Windows does there
    } languages[] = {
        {"2052", "zh_CN", u"文件夹", u"文件夹"},
        {"1033", "en", u"Folder", u"File Folder"},
        {"1028", "zh_TW", u"資料夾", u"檔案資料夾"},
        {"1041", "ja", u"フォルダ", u"ファイルフォルダ"},
    };
    const bool onWindows = QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows;
    for (const auto& language : languages) {
        ASSERT_TRUE(InstallQtTranslations(QString::fromLatin1(language.languageId)));
        QString kind;
        QString date;
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            // Stays false when the modal widget is no file dialog, which the assertion after the
            // call then reports.
            shown = true;
            // "treeView" is the name of the detail list inside Qt's own file dialog.
            auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            // The folder's row appears once the model has read the folder.
            QElapsedTimer waited;
            waited.start();
            while (view != nullptr && waited.elapsed() < 5000) {
                // Model and root are fetched anew in each pass, as rows are added while the folder
                // is being read.
                const QAbstractItemModel* model = view->model();
                const QModelIndex root = view->rootIndex();
                for (int row = 0; row < model->rowCount(root); ++row) {
                    if (model->index(row, 0, root).data().toString() == u"labels") {
                        // Columns of Qt's file model: 0 is the name, 1 the size, 2 the kind and 3
                        // the date.
                        kind = model->index(row, 2, root).data().toString();
                        date = model->index(row, 3, root).data().toString();
                    }
                }
                if (!kind.isEmpty())
                    break;
                // What the model reads in the background arrives through events, so they have to
                // run here: about 20 ms a pass, 5 seconds in all.
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            }
            // Also reached after the time limit, so the chooser returns in either case; a rejected
            // dialog gives the empty path expected below.
            dialog->reject();
        });
        QtFileChooser chooser;
        EXPECT_TRUE(chooser.OpenFile(QStringLiteral("Open"), QString()).isEmpty());
        ASSERT_TRUE(shown) << language.locale;
        EXPECT_EQ(kind, QString::fromUtf16(onWindows ? language.windowsFolderKind : language.folderKind))
            << language.locale;
        // The expected date is computed from the folder's own time with a named locale, so neither
        // the day of the run nor the system's locale matters.
        EXPECT_EQ(date,
                  QLocale(QString::fromLatin1(language.locale)).toString(modified, QLocale::ShortFormat))
            << language.locale;
    }
    // The loop ends with Japanese, so English is put back for the tests that run after this one.
    ASSERT_TRUE(InstallQtTranslations(QStringLiteral("1033")));
    QDir::setCurrent(previous);
}

TEST_F(FormContextTest, AConversionErrorIsDescribedInTheUsersLanguage)
{
    try {
        DecimalOrThrow(QStringLiteral("12a"));
        // Reached only when nothing was thrown.
        FAIL() << "no error for 12a";
    } catch (const ConversionError& e) {
        // The error is worded at this point, from the texts passed in: %1 in _Err_NotInteger gives
        // way to 12a.
        EXPECT_EQ(e.Describe(texts), "'12a' is no number");
    }
    // Blanks around a number are accepted, unlike a letter behind it.
    EXPECT_EQ(DecimalOrThrow(QStringLiteral(" 42 ")), 42);
}

} // namespace
} // namespace ppu::test
