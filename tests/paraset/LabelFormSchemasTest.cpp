// The Crane (CPCL) and Egret (TSPL) forms without widgets: what their controls offer,
// how each setting is shown and stored, and the limits of their numeric boxes.
#include "ConversionError.h"
#include "FormSchemas.h"
#include "ModelCatalogue.h"
#include "PlainControls.h"
#include "TempProgramDir.h"
#include "TextStore.h"

#include <gtest/gtest.h>

namespace ppu {
namespace {

// Fixture that gives the schemas their texts and model list from small files written per test, so
// every caption a row expects can be traced to the constructor.
class LabelFormSchemas : public ::testing::Test {
protected:
    LabelFormSchemas()
    {
        // Crane's density list takes the four numbered texts plus its own Item5, and Egret's takes
        // the three lettered ones. The rows below expect exactly these words.
        QByteArray ini = "[LanguageCollect]\nList=1033\nDefaultLanguageID=1033\n[1033]\n"
                         "_Density1=Light\n_Density2=Normal\n_Density3=Dark\n_Density4=Darkest\n"
                         "FormParaSet_Crane_cmbDensity_Item5=Custom\n"
                         "_DensityA=Low\n_DensityB=Medium\n_DensityC=High\n_Disable=Off\n_Enable=On\n";
        for (const char* family : {"Crane", "Egret"}) {
            // Items count from 1 here but from 0 in the block, so a stored 5 shows as Paper6. The
            // second arg() fills both %2 marks, giving for example Item3=Paper3.
            for (int i = 1; i <= 6; ++i)
                ini += QStringLiteral("FormParaSet_%1_cmbPaperType_Item%2=Paper%2\n")
                           .arg(family)
                           .arg(i)
                           .toUtf8();
        }
        for (int i = 1; i <= 6; ++i)
            ini += QStringLiteral("FormParaSet_Egret_cmbPhotoelectric_Item%1=Sensor%1\n").arg(i).toUtf8();
        dir.WriteFile(QStringLiteral("UtilityForMobileLanguage.ini"), ini);
        // Only Snipe S3 is listed, which lets the tests tell a printer that is offered the fifth
        // density item from one such as Crane C3 that is not.
        dir.WriteFile(QString::fromLatin1(ModelCatalogue::TypeListFile), "[ParameterSet]\nSnipe=Snipe S3,\n");
        // The folder and language must be set before the texts are loaded, and the files above
        // must already be written by then.
        texts.SetFilesDir(dir.FilesDir());
        texts.LanguageId = QStringLiteral("1033");
        texts.LoadGlobalTexts();
    }

    // The controls as offered for the printer, showing the block.
    PlainControls Shown(const FormSchema& schema, const char* printer, const QByteArray& block)
    {
        // The lists need their items first: SplitSetting then picks among them from the block's
        // bytes. The printer name matters because it can change what a list offers.
        PlainControls controls(ControlsFor(schema, {QString::fromLatin1(printer), catalogue, texts}));
        SplitSetting(schema.layout, block, controls);
        return controls;
    }

    // Declaration order counts: the catalogue is built from texts, and the folder, declared first,
    // is removed last. All three exist before the constructor body writes the files.
    test::TempProgramDir dir;
    TextStore texts;
    ModelCatalogue catalogue{texts};
};

// A block whose bytes all differ from each other's neighbours, with the given bytes in place.
QByteArray BlockWith(int offset, const QByteArray& bytes)
{
    QByteArray block(256, '\0');
    // Multiplying by an odd number keeps bytes 1 to 253 all different (10, 17, 24 and so on), so a
    // setting read from or written to the wrong offset shows up. Bytes 254 and 255 stay zero.
    for (int i = 1; i < 254; ++i)
        block[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    block[0] = 0x78;
    // Replaces as many bytes as it is given, so the block stays 256 long as long as they fit
    // behind the offset.
    block.replace(offset, bytes.size(), bytes);
    return block;
}

// A block with every numeric setting inside its box's limits (the feeds 2 and 1 mm).
QByteArray ReadableBlock()
{
    // Feeds are stored as 24 units per mm, low byte first: 0x30 is 48, or 2 mm, and 0x18 is 24, or
    // 1 mm. The plain pattern would put 201 and 208 at offset 138, a feed of over 2000 mm, which
    // the limit check would refuse.
    return BlockWith(138, QByteArray("\x30\x00\x18\x00", 4));
}

const FormSchema& crane = CraneFormSchema();
const FormSchema& egret = EgretFormSchema();

// Reads only: each row plants bytes at one offset and compares what that control shows. Two-byte
// numbers are low byte first, so 2C 01 is 0x012C, or 300. A value with no matching item falls back
// to the first one.
TEST_F(LabelFormSchemas, SettingsShowAsTheFormsOffer)
{
    // Values containing a zero byte are built with an explicit length, because a plain literal
    // would end at the zero. Row 17 plants one byte only; the pattern's 248 after it must not
    // affect the 60.
    const struct {
        const FormSchema& schema;
        const char* printer;
        int offset;
        QByteArray stored;
        const char* control;
        const char16_t* shown; // the box's text or the selected item
    } rows[] = {
        /* 1 */ {crane, "Snipe S3", 42, "\x04", "cmbDensity", u"Custom"},
        /* 2 */ {crane, "Crane C3", 42, "\x04", "cmbDensity", u"Light"}, // no fifth item
        /* 3 */ {crane, "Crane C3", 42, "\x03", "cmbDensity", u"Darkest"},
        /* 4 */ {crane, "Crane C3", 64, "\x0B", "cmbInternationalCharacter", u"Spain \u2161"},
        /* 5 */ {crane, "Crane C3", 64, "\x10", "cmbInternationalCharacter", u"U.S.A."},
        /* 6 */ {crane, "Crane C3", 10, "ABCDEFGHIJKLMNOP", "txtBTName", u"ABCDEFGHIJKLMNOP"},
        /* 7 */ {crane, "Crane C3", 28, "123456", "txtBTPWD", u"1234"},
        /* 8 */ {crane, "Crane C3", 34, "\x2C\x01", "txtStandBy", u"300"},
        /* 9 */ {crane, "Crane C3", 212, "\xC8", "txtLabelPWM", u"200"},
        /* 10 */ {crane, "Crane C3", 78, "\x05", "cmbPaperType", u"Paper6"},
        /* 11 */ {egret, "Egret E4", 42, QByteArray(1, '\0'), "cmbDensity", u"Low"},
        /* 12 */ {egret, "Egret E4", 42, "\x01", "cmbDensity", u"Low"},
        /* 13 */ {egret, "Egret E4", 42, "\x03", "cmbDensity", u"Medium"},
        /* 14 */ {egret, "Egret E4", 42, "\x04", "cmbDensity", u"High"},
        /* 15 */ {egret, "Egret E4", 42, "\x05", "cmbDensity", u"Low"},
        /* 16 */ {egret, "Egret E4", 34, "\x19", "cmbStandBy", u"0"}, // 25: no such item
        /* 17 */ {egret, "Egret E4", 34, "\x3C", "cmbStandBy", u"60"},
        /* 18 */ {egret, "Egret E4", 138, QByteArray("\x64\x00", 2), "txtFeedAfterLocation", u"4"},
        /* 19 */ {egret, "Egret E4", 140, QByteArray("\xA8\x00", 2), "txtFirstPageFeed", u"7"},
        /* 20 */ {egret, "Egret E4", 36, QByteArray("\xFF\xFF", 2), "txtPowerDown", u"65535"},
        /* 21 */ {egret, "Egret E4", 161, "\x05", "ComboBox2", u"Sensor6"},
        /* 22 */ {egret, "Egret E4", 238, "\x01", "ComboBox1", u"On"},
        /* 23 */ {egret, "Egret E4", 238, "\x02", "ComboBox1", u"Off"},
        /* 24 */ {egret, "Egret E4", 10, "Egret-E4 shop", "txtBTName", u"Egret-E4"},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        // Everything outside the row's own bytes is pattern, so a control that looked at a
        // neighbouring byte would show something else.
        const PlainControls controls = Shown(row.schema, row.printer, BlockWith(row.offset, row.stored));
        EXPECT_EQ(controls.Text(QString::fromLatin1(row.control)), QString::fromUtf16(row.shown))
            << "row " << i + 1 << ": " << row.control;
    }
}

// Compares the whole block before and after a single edit, which catches bytes that were not
// stored as well as bytes changed beside them.
TEST_F(LabelFormSchemas, AnEditStoresExactlyItsOwnBytes)
{
    // The stored column covers the full width of a field: a short PIN is filled up with zeros, so
    // nothing of the old one stays, and an 18-character name is cut to 16. Feeds are multiplied by
    // 24, so 7 mm is 168, or A8 00.
    const struct {
        const FormSchema& schema;
        const char* printer;
        const char* control;
        const char16_t* value; // the box's text or the item to select
        int offset;
        QByteArray stored;
    } rows[] = {
        /* 1 */ {crane, "Crane C3", "cmbInternationalCharacter", u"Spain \u2161", 64, "\x0B"},
        /* 2 */ {crane, "Crane C3", "txtStandBy", u"300", 34, QByteArray("\x2C\x01", 2)},
        /* 3 */ {crane, "Crane C3", "txtPowerDown", u"65535", 36, QByteArray("\xFF\xFF", 2)},
        /* 4 */ {crane, "Crane C3", "txtBTName", u"ABCDEFGHIJKLMNOPQR", 10, "ABCDEFGHIJKLMNOP"},
        /* 5 */ {crane, "Crane C3", "txtBTPWD", u"123456", 28, "123456"},
        /* 6 */ {crane, "Crane C3", "txtBTPWD", u"12", 28, QByteArray("12\0\0\0\0", 6)},
        /* 7 */ {crane, "Snipe S3", "cmbDensity", u"Custom", 42, "\x04"},
        /* 8 */ {crane, "Crane C3", "cmbPaperType", u"Paper6", 78, "\x05"},
        /* 9 */ {egret, "Egret E4", "txtFeedAfterLocation", u"7", 138, QByteArray("\xA8\x00", 2)},
        /* 10 */ {egret, "Egret E4", "txtFirstPageFeed", u"10", 140, QByteArray("\xF0\x00", 2)},
        /* 11 */ {egret, "Egret E4", "cmbDensity", u"Medium", 42, "\x03"},
        /* 12 */ {egret, "Egret E4", "cmbDensity", u"High", 42, "\x04"},
        /* 13 */ {egret, "Egret E4", "cmbStandBy", u"60", 34, "\x3C"},
        /* 14 */ {egret, "Egret E4", "ComboBox1", u"On", 238, "\x01"},
        /* 15 */ {egret, "Egret E4", "ComboBox2", u"Sensor3", 161, "\x02"},
        /* 16 */ {egret, "Egret E4", "txtPowerDown", u"1440", 36, QByteArray("\xA0\x05", 2)},
        /* 17 */ {egret, "Egret E4", "txtBTPWD", u"0000", 28, QByteArray("0000\0\0", 6)},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << row.control);
        // A block the form shows as it is (every setting a real choice) ...
        QByteArray block = ReadableBlock();
        PlainControls controls = Shown(row.schema, row.printer, block);
        // This first write settles values the lists cannot show: an Egret density of 5, say, shows
        // as Low and goes back as 2. Without it such changes would be counted against the edit
        // below.
        ReplacePrintSetting(row.schema.layout, controls, block);
        const QByteArray before = block;
        // ... then one edit.
        const QString control = QString::fromLatin1(row.control);
        const QString value = QString::fromUtf16(row.value);
        // A control without items is a text box; one with items is a list and is set by position.
        if (controls.Items(control).isEmpty()) {
            controls.SetText(control, value);
        } else {
            // Stops the row if the text is not offered, since indexOf would then give -1 and the
            // edit would select nothing.
            ASSERT_TRUE(controls.Items(control).contains(value));
            controls.SetIndex(control, static_cast<int>(controls.Items(control).indexOf(value)));
        }
        // The limits are checked before the store, so a row whose value is out of range throws
        // here and leaves the block alone.
        CheckNumberLimits(row.schema, controls);
        ReplacePrintSetting(row.schema.layout, controls, block);
        QByteArray expected = before;
        expected.replace(row.offset, row.stored.size(), row.stored);
        EXPECT_EQ(block.toHex(' '), expected.toHex(' '));
    }
}

// Writing back without touching a list replaces an unshowable value by the one displayed in its
// place. The label PWM is the exception: its byte stays even when its box is changed.
TEST_F(LabelFormSchemas, ValuesTheListsCannotShowAreWrittenAsShownAndLabelPwmIsNeverWritten)
{
    // Crane: density 4 without the fifth item, character set 16, PWM 200 with its box changed.
    QByteArray block = BlockWith(42, "\x04");
    block[64] = 16;
    // The cast is needed because char may be signed, where 200 is held as -56; the check further
    // down casts back to unsigned for the same reason.
    block[212] = static_cast<char>(200);
    PlainControls controls = Shown(crane, "Crane C3", block);
    controls.SetText(QStringLiteral("txtLabelPWM"), QStringLiteral("5"));
    ReplacePrintSetting(crane.layout, controls, block);
    EXPECT_EQ(block[42], 0);
    EXPECT_EQ(block[64], 0);
    EXPECT_EQ(static_cast<unsigned char>(block[212]), 200);

    // Egret: sleep 25 s, density 5, feed 100/24 mm.
    block = BlockWith(34, "\x19");
    block[42] = 5;
    // 100 units are 4 mm and a remainder. The box shows whole millimetres, so writing it back
    // gives 4 * 24 = 96, or 0x60, and the remainder is lost.
    block.replace(138, 2, QByteArray("\x64\x00", 2));
    controls = Shown(egret, "Egret E4", block);
    ReplacePrintSetting(egret.layout, controls, block);
    EXPECT_EQ(block[34], 0);
    EXPECT_EQ(block[42], 2);
    EXPECT_EQ(block.mid(138, 2), QByteArray("\x60\x00", 2)); // 4 mm
}

TEST_F(LabelFormSchemas, NumericBoxesKeepTheirLimits)
{
    // Fetches a box's rule from the schema itself, so the tests use the limits the form uses. The
    // result of the lookup is dereferenced directly, so the name must exist in that schema.
    const auto rule = [](const FormSchema& schema, const char* control) {
        return schema.Control(QString::fromLatin1(control))->rule;
    };
    // Leaving a box.
    const struct {
        const FormSchema& schema;
        const char* control;
        const char* typed;
        const char* kept;
    } left[] = {
        /* 1 */ {egret, "txtFirstPageFeed", "15", "10"},
        /* 2 */ {egret, "txtFirstPageFeed", "-3", "0"},
        /* 3 */ {egret, "txtFeedAfterLocation", "10", "10"},
        /* 4 */ {egret, "txtPowerDown", "70000", "65535"},
        /* 5 */ {egret, "txtPowerDown", "-5", "0"},
        /* 6 */ {crane, "txtStandBy", "70000", "65535"},
        /* 7 */ {crane, "txtPowerDown", "300", "300"},
    };
    for (std::size_t i = 0; i < std::size(left); ++i) {
        const auto& c = left[i];
        // On leaving a box, a number outside the range is moved to the nearer limit, 15 to 10 and
        // -3 to 0, while one inside or on the limit is kept.
        EXPECT_EQ(CheckValueText(QString::fromLatin1(c.typed), rule(c.schema, c.control)),
                  QString::fromLatin1(c.kept))
            << "row " << i + 1 << ": " << c.control << " " << c.typed;
    }
    // The Egret boxes take a minus sign, the Crane boxes do not.
    for (const char* control : {"txtFirstPageFeed", "txtFeedAfterLocation", "txtPowerDown"})
        EXPECT_TRUE(NumberKeyPasses(QChar(u'-'), rule(egret, control).allowMinus)) << control;
    for (const char* control : {"txtStandBy", "txtPowerDown"})
        EXPECT_FALSE(NumberKeyPasses(QChar(u'-'), rule(crane, control).allowMinus)) << control;

    // Set refuses what is still outside the limits (a box not left, or the command-line
    // tool), before anything is stored; a text that is no number fails in the store.
    const struct {
        // Unlike leaving a box, this path corrects nothing: 11 mm is refused with an error key
        // where leaving the box would have turned 15 into 10.
        const FormSchema& schema;
        const char* control;
        const char* text;
        const char* error; // nullptr: stored
    } set[] = {
        /* 1 */ {egret, "txtPowerDown", "70000", "_Err_OutOfRange"},
        /* 2 */ {egret, "txtPowerDown", "-1", "_Err_OutOfRange"},
        /* 3 */ {egret, "txtPowerDown", "65535", nullptr},
        /* 4 */ {egret, "txtFirstPageFeed", "11", "_Err_OutOfRange"},
        /* 5 */ {egret, "txtFeedAfterLocation", "5-", "_Err_NotInteger"},
        /* 6 */ {crane, "txtStandBy", "65536", "_Err_OutOfRange"},
        /* 7 */ {crane, "txtLabelPWM", "200", nullptr}, // shown only, never stored
    };
    for (std::size_t i = 0; i < std::size(set); ++i) {
        const auto& c = set[i];
        SCOPED_TRACE(testing::Message() << "row " << i + 1 << ": " << c.control << " " << c.text);
        const QByteArray read = ReadableBlock();
        // The printer name is in no list here; these rows are about numeric boxes, not about items
        // that depend on the model.
        PlainControls controls = Shown(c.schema, "Printer", read);
        controls.SetText(QString::fromLatin1(c.control), QString::fromLatin1(c.text));
        QByteArray block = read;
        QString error;
        try {
            // Both steps share one try, so the key is caught whichever of them throws. For "5-"
            // that is the second.
            CheckNumberLimits(c.schema, controls);
            ReplacePrintSetting(c.schema.layout, controls, block);
        } catch (const ConversionError& e) {
            error = e.Key();
        }
        // A row without an error expects the string to have stayed empty, meaning neither step
        // threw.
        EXPECT_EQ(error, c.error ? QString::fromLatin1(c.error) : QString());
    }
}

} // namespace
} // namespace ppu
