/*
 * Checks how a language's caption font reaches a window: the face, size and charset texts of a
 * TextStore are applied to a dialog and its captioned controls, while a progress bar is left
 * alone. Fresh widgets are built for each application, as it changes their fonts. The failing
 * cases pin down the order of the work, with the dialog's face first and the controls after it.
 * The last test covers the choice of the face itself, which depends on the installed fonts, and is
 * skipped where no Chinese one is found.
 */
#include "FontSettings.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The dialog is declared first because members are built in order and the controls need it as
// their parent. It also deletes them, so the plain pointers need no cleanup. check sits inside
// group, one level deeper than the rest.
struct Window {
    QDialog dialog;
    QLabel* label = new QLabel("label", &dialog);
    QPushButton* button = new QPushButton("button", &dialog);
    QGroupBox* group = new QGroupBox("group", &dialog);
    QCheckBox* check = new QCheckBox("check", group);
    QLineEdit* edit = new QLineEdit(&dialog);
    QComboBox* combo = new QComboBox(&dialog);
    QTreeWidget* list = new QTreeWidget(&dialog);
    QProgressBar* progress = new QProgressBar(&dialog);
    Window()
    {
        progress->setObjectName("prgDownload");
        QFont f = progress->font();
        // A family and size set on the bar itself win over a font inherited from the dialog, so a
        // change could only come from a font set on the bar directly.
        f.setFamily("DejaVu Serif");
        f.setPointSize(7);
        progress->setFont(f);
    }
};

ppu::TextStore storeWith(const char* name, const char* size, const char* charset)
{
    // LanguageId keeps its default here; the test that needs a substitute face sets it on the
    // returned store.
    ppu::TextStore store;
    store.FontName = name;
    store.FontSize = size;
    store.FontCharset = charset;
    return store;
}

TEST(ApplyFontSettings, SetsTheLanguageFontOnTheWindowAndCaptionedControls)
{
    Window w;
    ppu::ApplyFontSettings(&w.dialog, storeWith("Noto Sans CJK JP", "11", "128"));
    for (QWidget* control : std::initializer_list<QWidget*>{&w.dialog, w.label, w.button, w.group, w.check,
                                                            w.edit, w.combo, w.list}) {
        EXPECT_EQ(control->font().family(), "Noto Sans CJK JP") << control->metaObject()->className();
        EXPECT_EQ(control->font().pointSize(), 11) << control->metaObject()->className();
        // QFont carries no charset, so the number is kept as a property of the widget; a control
        // that was passed over would give 0.
        EXPECT_EQ(control->property("fontCharset").toInt(), 128) << control->metaObject()->className();
    }
    // A progress bar is not among the captioned kinds: it keeps its own font.
    EXPECT_EQ(w.progress->font().family(), "DejaVu Serif");
    EXPECT_EQ(w.progress->font().pointSize(), 7);
}

TEST(ApplyFontSettings, ANonNumericSizeOrCharsetFailsAfterTheFaceWasSet)
{
    // Each row spoils one value, the size in the first two and the charset in the last two. An
    // empty text counts as no number.
    const struct {
        const char* size;
        const char* charset;
    } cases[] = {{"", "0"}, {"nine", "0"}, {"9", ""}, {"9", "GB2312"}};
    for (const auto& c : cases) {
        Window w;
        const int sizeBefore = w.label->font().pointSize();
        EXPECT_THROW(ppu::ApplyFontSettings(&w.dialog, storeWith("Noto Sans CJK SC", c.size, c.charset)),
                     ppu::ConversionError)
            << c.size << "/" << c.charset;
        // The dialog already has the new face when the error is thrown, but the label keeps its
        // size, even in the rows where the size 9 is a good number.
        EXPECT_EQ(w.dialog.font().family(), "Noto Sans CJK SC");
        EXPECT_EQ(w.label->font().pointSize(), sizeBefore) << "the controls were not reached";
    }
}

// The language's font when installed, else another installed font of its writing
// system; only a language beyond Latin looks for one. (No font of the writing system
// at all is checked by the package test, with a font configuration of its own.)
TEST(CaptionFace, TheLanguageFontElseAnotherOfItsWritingSystem)
{
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    if (chinese.isEmpty())
        GTEST_SKIP() << "no Chinese font is installed (scripts/setup-deps.sh installs one)";
    const QString installed = chinese.front();
    QString missing;
    EXPECT_EQ(ppu::CaptionFace(installed, "2052", &missing), installed);
    // 1033 asks for no other writing system, so the unknown name comes back unchanged and missing
    // stays empty.
    EXPECT_EQ(ppu::CaptionFace("No Such Face CJK", "1033", &missing), "No Such Face CJK");
    EXPECT_TRUE(missing.isEmpty());

    for (const auto& [language, system] :
         {std::pair{"2052", QFontDatabase::SimplifiedChinese},
          std::pair{"1028", QFontDatabase::TraditionalChinese}, std::pair{"1041", QFontDatabase::Japanese}}) {
        const QString face = ppu::CaptionFace("No Such Face CJK", language, &missing);
        EXPECT_TRUE(QFontDatabase::families(system).contains(face)) << language << ": " << qPrintable(face);
        // A fixed-pitch face is not accepted as the substitute, even if it belongs to the writing
        // system.
        EXPECT_FALSE(QFontDatabase::isFixedPitch(face)) << language << ": " << qPrintable(face);
        EXPECT_TRUE(missing.isEmpty()) << language;
    }

    // The face the captions get.
    Window w;
    ppu::TextStore store = storeWith("No Such Face CJK", "9", "134");
    store.LanguageId = "2052";
    ppu::ApplyFontSettings(&w.dialog, store);
    // Which face is chosen differs between machines, so membership in the Chinese families is
    // checked and not a name.
    EXPECT_TRUE(chinese.contains(w.label->font().family())) << qPrintable(w.label->font().family());
}

} // namespace
