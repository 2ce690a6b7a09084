// The parameter forms and printer-cli's `param set` change a printer's settings by the same
// rules: for every control every form writes, a value it offers is written as the same
// block by both, and a value it must refuse is refused by both, for the same reason.
//
// The rows come from the form schemas and each family's factory block, so a control added
// to a schema is covered here without editing this file. printer-cli's side runs through
// the shared core exactly as `param set` calls it (ChangeSetting for the assignment, then
// StoreSettings for the block it writes and verifies): starting the program once per row
// would take minutes, and its own reading, writing and verifying are tested in tests/cli.
// The form's side is the real form: the value typed or picked, Set pressed, the block
// taken from what the form sent to the scripted printer.
#include "ConversionError.h"
#include "FieldCoding.h"
#include "ParameterFamilies.h"
#include "ParasetFixture.h"
#include "PrinterFamily.h"
#include "SettingValues.h"
#include "SettingsFile.h"

#include <QtTest/QTest>

namespace ppu::test {
namespace {

// One change: a control, the value given, and what must come of it.
enum class Outcome {
    Written,    // the form offers it: both write it
    Refused,    // the form cannot take it: both refuse it
    NotWritten, // the form shows the control but never writes it: Set leaves its bytes alone
    Hidden,     // the form does not show it for this block (its gate is off)
};
struct Row {
    QString control;
    QString value;
    Outcome outcome = Outcome::Written;
    QString gate = {}; // a check box ticked first, in the same change
};

// A value the control's widget takes, other than the one shown where it can be.
QString AnyValue(const ControlSchema& control, const PlainControls& shown)
{
    switch (control.kind) {
    case ControlKind::List:
        return control.items.isEmpty() ? QString() : control.items.back();
    case ControlKind::NumberBox:
        return QString::number(control.rule.lower);
    case ControlKind::TextBox:
        return QStringLiteral("K");
    case ControlKind::CheckBox:
        break;
    }
    return shown.Checked(control.name) ? QStringLiteral("false") : QStringLiteral("true");
}

// The rows of a control the form shows in `shown`.
void AddValueRows(std::vector<Row>& rows, const FormSchema& schema, const ControlSchema& control,
                  const FieldRow* row, const PlainControls& shown, const QByteArray& start)
{
    const QString& name = control.name;
    switch (control.kind) {
    case ControlKind::List: {
        // The next item that stores other bytes (two code-page names may share a number).
        const int count = static_cast<int>(control.items.size());
        for (int step = 1; step < count; ++step) {
            PlainControls changed = shown;
            changed.SetIndex(name, (std::max(0, shown.Index(name)) + step) % count);
            if (StoreSettings(schema, changed, start) != start) {
                rows.push_back({name, changed.Text(name), Outcome::Written});
                break;
            }
        }
        rows.push_back({name, QStringLiteral("No such item"), Outcome::Refused});
        break;
    }
    case ControlKind::NumberBox: {
        const NumericRule& rule = control.rule;
        const QString current = shown.Text(name);
        rows.push_back(
            {name, QString::number(current == QString::number(rule.lower) ? rule.upper : rule.lower)});
        rows.push_back({name, QString::number(rule.upper + 1), Outcome::Refused});
        break;
    }
    case ControlKind::TextBox: {
        if (row->coding.kind != CodingKind::Text)
            break;
        const int capacity = TextCapacity(*row);
        rows.push_back({name, QString(capacity, u'K'), Outcome::Written});
        rows.push_back({name, QString(capacity + 1, u'K'), Outcome::Refused});
        // A blank ends the text when the field is read back; the form's box takes it.
        rows.push_back({name, QStringLiteral("A B"), Outcome::Refused});
        if (row->coding.ascii)
            rows.push_back({name, QStringLiteral("\u00E9"), Outcome::Refused});
        else
            rows.push_back({name, QStringLiteral("\u6F22"), Outcome::Refused});
        break;
    }
    case ControlKind::CheckBox:
        rows.push_back(
            {name, shown.Checked(name) ? QStringLiteral("false") : QStringLiteral("true"), Outcome::Written});
        break;
    }
}

// A value the control offers other than the one the block shows, and values it must
// refuse. A check box holds only ticked and unticked, so the form has nothing to refuse.
std::vector<Row> RowsFor(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                         const QByteArray& start)
{
    const PlainControls shown = ShowBlock(schema, controls, start);
    std::vector<Row> rows;
    for (const ControlSchema& control : controls) {
        const FieldRow* row = RowOf(schema, control.name);
        const QString& name = control.name;
        if (row == nullptr || row->writeOrder == NotWritten) {
            rows.push_back({name, AnyValue(control, shown), Outcome::NotWritten});
            continue;
        }
        if (!shown.Enabled(control.name)) {
            rows.push_back({name, AnyValue(control, shown), Outcome::Hidden});
            // Ticking its gate in the same change does not show it either: the form shows
            // the gated boxes as the block it read says, until it reads the block again.
            if (!row->shownWhenTicked.isEmpty())
                rows.push_back({name, AnyValue(control, shown), Outcome::Hidden, row->shownWhenTicked});
            continue;
        }
        AddValueRows(rows, schema, control, row, shown, start);
    }
    return rows;
}

// The factory block, and the factory block with every gate ticked (stored as the form
// stores it), so that the boxes a gate hides in one are shown, and changed, in the other.
std::vector<QByteArray> StartingBlocks(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                                       const QByteArray& factory)
{
    std::vector<QByteArray> blocks{factory};
    PlainControls opened = ShowBlock(schema, controls, factory);
    for (const FieldRow& row : schema.layout) {
        if (!row.shownWhenTicked.isEmpty())
            opened.SetChecked(row.shownWhenTicked, true);
    }
    if (const QByteArray ticked = StoreSettings(schema, opened, factory); ticked != factory)
        blocks.push_back(ticked);
    return blocks;
}

class FormCliParity : public ParasetFixture, public ::testing::WithParamInterface<const FormSchema*> {
protected:
    FormCliParity()
    {
        // The delivered catalogue and language: each form adapts its lists to a real printer.
        for (const char* file :
             {"UtilityForMobileLanguage.ini", "PrinterTypeList_Mobile.ini", "ProtocolType.ini"})
            QFile::remove(dir.FilesDir() + QLatin1String(file));
        CopyDeliveredData(dir.ProgramDir());
        texts.SetFilesDir(dir.FilesDir());
        texts.LoadGlobalTexts();
        catalogue.LoadCatalogueLists();
    }

    // The last parameter block the form sent, empty when it sent none.
    static QByteArray SentBlock(const FakePrinterLibrary& library)
    {
        const QList<QByteArray> writes = library.Writes();
        for (qsizetype i = writes.size() - 1; i >= 0; --i) {
            if (writes[i].size() == ParameterBlockSize)
                return writes[i];
        }
        return {};
    }

    // Types or picks the value in the form's control; false when the control cannot take it
    // (a list without the item).
    bool Enter(const ControlSchema& control, const QString& value)
    {
        switch (control.kind) {
        case ControlKind::List: {
            QComboBox* list = form->Control<QComboBox>(control.name);
            const int index = list->findText(value);
            if (index < 0)
                return false;
            list->setCurrentIndex(index);
            return true;
        }
        case ControlKind::CheckBox:
            form->Control<QCheckBox>(control.name)->setChecked(value == u"true");
            return true;
        case ControlKind::TextBox:
        case ControlKind::NumberBox: {
            QLineEdit* box = form->Control<QLineEdit>(control.name);
            box->clear();
            for (const QChar c : value) {
                if (c.unicode() < 0x80)
                    QTest::keyClick(box, c.toLatin1());
                else // a key the test keyboard lacks: its text only
                    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
            }
            return box->text() == value;
        }
        }
        return false;
    }
};

TEST_P(FormCliParity, FormAndParamSetWriteTheSameBlockAndRefuseTheSameValues)
{
    const FormSchema& schema = *GetParam();
    const vprinter::PrinterFamily* family = vprinter::FindFamily(schema.family);
    ASSERT_NE(family, nullptr) << schema.family.toStdString();
    const QByteArray factory = vprinter::Block::Factory(*family);
    printer.ActivatePrinter(family->printerName, QStringLiteral("USB"));
    ASSERT_EQ(FormSchemaForPrinter(catalogue, family->printerName), &schema)
        << family->printerName.toStdString();
    const std::vector<ControlSchema> controls = ControlsFor(schema, {family->printerName, catalogue, texts});
    for (const QByteArray& start : StartingBlocks(schema, controls, factory)) {
        SCOPED_TRACE(start == factory ? "the factory block" : "the factory block with every gate ticked");
        const std::vector<Row> rows = RowsFor(schema, controls, start);
        // Every control of the form has its rows: a control of a new kind or coding needs them.
        for (const ControlSchema& control : controls) {
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                    [&](const Row& r) { return r.control == control.name; }))
                << "no row for " << control.name.toStdString();
        }

        for (const Row& row : rows) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3=%4")
                             .arg(schema.family,
                                  row.gate.isEmpty() ? QString() : row.gate + QStringLiteral("=true"),
                                  row.control, row.value)
                             .toStdString());
            const ControlSchema& control =
                *std::find_if(controls.begin(), controls.end(),
                              [&](const ControlSchema& c) { return c.name == row.control; });

            // printer-cli: the assignment, then the block it would write.
            PlainControls shown = ShowBlock(schema, controls, start);
            if (!row.gate.isEmpty()) {
                const SettingRefusal opened =
                    ChangeSetting(schema, controls, shown, row.gate, QStringLiteral("true"));
                ASSERT_FALSE(opened.Refused()) << ProblemText(texts, RefusalProblem(opened)).toStdString();
            }
            const SettingRefusal refusal = ChangeSetting(schema, controls, shown, row.control, row.value);
            QByteArray cliBlock;
            QString cliStoreError;
            if (!refusal.Refused()) {
                try {
                    cliBlock = StoreSettings(schema, shown, start);
                } catch (const ConversionError& error) {
                    cliStoreError = error.Describe(texts);
                }
            }

            // The form: the value entered, Set pressed.
            Open(schema, start);
            FakePrinterLibrary& library = LibraryOf(schema);
            library.Clear();
            messages.Clear();
            if (!row.gate.isEmpty())
                form->Control<QCheckBox>(row.gate)->click();
            if (row.outcome == Outcome::Hidden) {
                // Nothing to type into on the form; printer-cli refuses by name.
                EXPECT_FALSE(form->Control<QWidget>(row.control)->isEnabled());
                EXPECT_EQ(refusal.reason, SettingRefusal::Reason::NotShown);
                continue;
            }
            const bool entered = Enter(control, row.value);
            // A box the form only shows may not take the typing; Set is pressed all the same.
            if (entered || row.outcome == Outcome::NotWritten)
                form->findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
            const QByteArray formBlock = SentBlock(library);

            if (row.outcome == Outcome::NotWritten) {
                // The form writes its block as if nothing had been typed; printer-cli refuses
                // the change by name instead of claiming it was written.
                EXPECT_EQ(refusal.reason, SettingRefusal::Reason::NotWritten);
                EXPECT_EQ(formBlock.toHex(' '),
                          StoreSettings(schema, ShowBlock(schema, controls, start), start).toHex(' '));
                continue;
            }
            if (row.outcome == Outcome::Written) {
                EXPECT_FALSE(refusal.Refused()) << ProblemText(texts, RefusalProblem(refusal)).toStdString();
                EXPECT_TRUE(cliStoreError.isEmpty()) << cliStoreError.toStdString();
                ASSERT_TRUE(entered);
                ASSERT_EQ(formBlock.size(), ParameterBlockSize)
                    << (messages.boxes.isEmpty() ? std::string() : messages.Last().text.toStdString());
                EXPECT_EQ(formBlock.toHex(' '), cliBlock.toHex(' '));
                EXPECT_NE(formBlock, start) << "the change wrote the block as it was";
                continue;
            }

            // Refused by both, nothing written, and for the same reason.
            EXPECT_TRUE(formBlock.isEmpty()) << "the form wrote " << formBlock.toHex(' ').toStdString();
            ASSERT_TRUE(refusal.Refused()) << "printer-cli would write " << cliBlock.toHex(' ').toStdString();
            using Reason = SettingRefusal::Reason;
            const QString formSaid = messages.boxes.isEmpty() ? QString() : messages.Last().text;
            switch (control.kind) {
            case ControlKind::List:
                // The form's list does not hold the value: it cannot be picked at all.
                EXPECT_FALSE(entered);
                EXPECT_EQ(refusal.reason, Reason::NotAnItem);
                EXPECT_EQ(refusal.allowed, control.items);
                break;
            case ControlKind::NumberBox:
                ASSERT_TRUE(entered);
                EXPECT_EQ(refusal.reason, Reason::OutOfRange);
                // The form words an address part its own way; the value and the limits are the reason.
                for (const QString& part :
                     {row.value, QString::number(refusal.lower), QString::number(refusal.upper)})
                    EXPECT_TRUE(formSaid.contains(part)) << formSaid.toStdString();
                EXPECT_EQ(std::pair(refusal.lower, refusal.upper),
                          std::pair(control.rule.lower, control.rule.upper));
                break;
            case ControlKind::TextBox: {
                const FieldRow& field = *RowOf(schema, row.control);
                EXPECT_EQ(refusal.reason,
                          field.coding.ascii ? Reason::AsciiTextNotKept : Reason::TextNotKept);
                EXPECT_EQ(refusal.upper, TextCapacity(field));
                if (entered) {
                    const char* key = field.coding.ascii ? "_Err_AsciiTextNotKept" : "_Err_TextNotKept";
                    const QString reason =
                        ConversionError(QLatin1String(key), row.value, QString::number(refusal.upper))
                            .Describe(texts);
                    EXPECT_TRUE(formSaid.endsWith(reason)) << formSaid.toStdString();
                }
                break;
            }
            case ControlKind::CheckBox:
                ADD_FAILURE() << "a check box has no value to refuse";
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormCliParity, ::testing::ValuesIn(AllFormSchemas()),
                         [](const ::testing::TestParamInfo<const FormSchema*>& info) {
                             return info.param->family.toStdString();
                         });

} // namespace
} // namespace ppu::test
