/*
 * Reads, changes, stores and compares the settings of a parameter block without any widgets.
 * ShowBlock fills a PlainControls from the block, ChangeSetting alters one control in it, and
 * StoreSettings writes the controls back and seals the result; they are meant to be called in that
 * order. DecodeSettings and CompareSettings also look behind closed gates, by showing the block a
 * second time with the gates removed. Problems with a given value come back as a SettingRefusal
 * holding a reason and the permitted values or limits.
 */
#include "SettingValues.h"

#include "ByteText.h"
#include "ConversionError.h"
#include "ParameterExchange.h"
#include "ParameterLayout.h"

namespace ppu {
namespace {

// The pointer leads into the caller's vector and is valid as long as that vector is unchanged.
const ControlSchema* find(const std::vector<ControlSchema>& controls, const QString& name)
{
    for (const ControlSchema& control : controls) {
        if (control.name == name)
            return &control;
    }
    return nullptr;
}

// The first item equal to the text when A-Z are folded to lower case, -1 for none.
int foldedIndex(const QStringList& items, const QString& text)
{
    // Folds A to Z by adding 32, so 'A' (65) becomes 'a' (97); other letters, accented ones
    // included, must match exactly.
    const auto fold = [](QString s) {
        for (QChar& c : s) {
            if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + (u'a' - u'A'));
        }
        return s;
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (fold(items[i]) == fold(text))
            return static_cast<int>(i);
    }
    return -1;
}

QString valueOf(const ControlSchema& control, const PlainControls& shown)
{
    // A list or box yields its text; a list without a valid position yields an empty one.
    switch (control.kind) {
    case ControlKind::CheckBox:
        return shown.Checked(control.name) ? QStringLiteral("true") : QStringLiteral("false");
    case ControlKind::List:
    case ControlKind::TextBox:
    case ControlKind::NumberBox:
        break;
    }
    return shown.Text(control.name);
}

// The block shown with every gate open: what the bytes of a hidden setting say.
PlainControls showUngated(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                          const QByteArray& block)
{
    // Works on a copy, since the schema is shared by all users of the form.
    ParameterLayout layout = schema.layout;
    for (FieldRow& row : layout)
        row.shownWhenTicked.clear();
    PlainControls shown(controls);
    SplitSetting(layout, block, shown);
    return shown;
}

} // namespace

PlainControls ShowBlock(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                        const QByteArray& block)
{
    PlainControls shown(controls);
    SplitSetting(schema.layout, block, shown);
    return shown;
}

std::vector<SettingValue> DecodeSettings(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                                         const QByteArray& block)
{
    const PlainControls shown = ShowBlock(schema, controls, block);
    // Two passes over the same block: the first tells which settings the form shows, the second
    // supplies the value of those it hides.
    const PlainControls ungated = showUngated(schema, controls, block);
    std::vector<SettingValue> values;
    for (const ControlSchema& control : controls) {
        SettingValue v;
        v.control = control.name;
        v.kind = control.kind;
        v.shown = shown.Enabled(control.name);
        v.value = valueOf(control, v.shown ? shown : ungated);
        if (control.kind == ControlKind::List)
            v.allowed = control.items;
        if (control.kind == ControlKind::NumberBox) {
            v.lower = control.rule.lower;
            v.upper = control.rule.upper;
        }
        values.push_back(v);
    }
    return values;
}

SettingRefusal ChangeSetting(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             PlainControls& shown, const QString& name, const QString& value)
{
    using Reason = SettingRefusal::Reason;
    // Returned on success as well, with the reason left at its default and the name, value and
    // limits filled in, so callers must test the reason.
    SettingRefusal refusal;
    refusal.control = name;
    refusal.value = value;
    const auto refuse = [&refusal](Reason reason) {
        refusal.reason = reason;
        return refusal;
    };
    const ControlSchema* control = find(controls, name);
    if (control == nullptr) {
        // For an unknown name the permitted values are the names of the settings.
        for (const ControlSchema& c : controls)
            refusal.allowed << c.name;
        return refuse(Reason::UnknownSetting);
    }
    const FieldRow* row = RowOf(schema, name);
    if (row == nullptr || row->writeOrder == NotWritten)
        return refuse(Reason::NotWritten);
    // The enabled state comes from the last time a block was shown. Ticking a gate through this
    // function does not enable the row behind it; the block has to be stored and shown again
    // first.
    if (!shown.Enabled(name))
        return refuse(Reason::NotShown);
    switch (control->kind) {
    case ControlKind::List: {
        refusal.allowed = control->items;
        // An exact match wins over a folded one, so two items that differ in case alone can both
        // be reached.
        for (qsizetype i = 0; i < control->items.size(); ++i) {
            if (control->items[i] == value) {
                shown.SetIndex(name, static_cast<int>(i));
                return refusal;
            }
        }
        const int folded = foldedIndex(control->items, value);
        if (folded < 0)
            return refuse(Reason::NotAnItem);
        shown.SetIndex(name, folded);
        return refusal;
    }
    case ControlKind::NumberBox: {
        refusal.lower = control->rule.lower;
        refusal.upper = control->rule.upper;
        int number = 0;
        try {
            number = DecimalOrThrow(value);
        } catch (const ConversionError&) {
            // Separates the two failures: "99999999999" is a whole number too large for an int and
            // counts as out of range, while "12a" is no number.
            return refuse(IsWholeNumber(value) ? Reason::OutOfRange : Reason::NotANumber);
        }
        if (number < control->rule.lower || number > control->rule.upper)
            return refuse(Reason::OutOfRange);
        // Stores the parsed number as plain digits instead of the text as given.
        shown.SetText(name, QString::number(number));
        return refusal;
    }
    case ControlKind::CheckBox: {
        const QString v = FoldCase(value);
        if (v == u"true" || v == u"on" || v == u"1")
            shown.SetChecked(name, true);
        else if (v == u"false" || v == u"off" || v == u"0")
            shown.SetChecked(name, false);
        else
            return refuse(Reason::NotABoolean);
        return refusal;
    }
    case ControlKind::TextBox:
        // For a text box the upper limit carries the text capacity of its field; 0 stands for a
        // field with another coding.
        refusal.upper = row->coding.kind == CodingKind::Text ? TextCapacity(*row) : 0;
        if (row->coding.kind == CodingKind::Text && !TextFits(*row, value))
            return refuse(row->coding.ascii ? Reason::AsciiTextNotKept : Reason::TextNotKept);
        shown.SetText(name, value);
        return refusal;
    }
    return refusal;
}

QByteArray StoreSettings(const FormSchema& schema, const PlainControls& shown, QByteArray block)
{
    // Both checks run before the first byte is stored. The block is a copy, so if
    // ReplacePrintSetting throws halfway the caller's bytes are unchanged. Sealing comes last
    // because it has to see the final bytes.
    CheckNumberLimits(schema, shown);
    CheckTextFields(schema, shown);
    ReplacePrintSetting(schema.layout, shown, block);
    return SealedBlock(block);
}

SettingRefusal UnofferedValue(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                              const QByteArray& block)
{
    using Reason = SettingRefusal::Reason;
    const PlainControls shown = ShowBlock(schema, controls, block);
    for (const ControlSchema& control : controls) {
        const FieldRow* row = RowOf(schema, control.name);
        // Fields that storing would leave alone cannot lose their value, so they are skipped.
        if (row == nullptr || row->writeOrder == NotWritten || !shown.Enabled(control.name))
            continue;
        SettingRefusal refusal;
        refusal.control = control.name;
        if (control.kind == ControlKind::List) {
            // The item shown, stored again, must give the bytes the block holds.
            QByteArray stored = block;
            // Finds bytes the list cannot express: the item shown is stored into a copy, and if
            // the field then differs from the block, no offered item stands for its value.
            StoreField(*row, shown, stored);
            if (stored.mid(row->offset, row->width) == block.mid(row->offset, row->width))
                continue;
            refusal.reason = Reason::NotAnItem;
            // Reported as a number from 0 to 255; the cast keeps bytes above 127 from turning
            // negative.
            refusal.value = QString::number(static_cast<unsigned char>(block.at(row->offset)));
            refusal.allowed = control.items;
            return refusal;
        }
        // Boxes that do not apply their limits may hold any number, so they are not tested.
        if (control.kind == ControlKind::NumberBox && row->coding.kind == CodingKind::Number &&
            control.rule.clamp) {
            const QString text = shown.Text(control.name);
            const int number = text.toInt();
            if (number >= control.rule.lower && number <= control.rule.upper)
                continue;
            refusal.reason = Reason::OutOfRange;
            refusal.value = text;
            refusal.lower = control.rule.lower;
            refusal.upper = control.rule.upper;
            return refusal;
        }
    }
    // Nothing to report; callers get a default refusal. The first unsuitable setting in control
    // order would have ended the loop.
    return {};
}

std::vector<SettingDifference> CompareSettings(const FormSchema& schema,
                                               const std::vector<ControlSchema>& controls,
                                               const QByteArray& first, const QByteArray& second)
{
    const std::vector<SettingValue> a = DecodeSettings(schema, controls, first);
    const std::vector<SettingValue> b = DecodeSettings(schema, controls, second);
    std::vector<SettingDifference> differences;
    // Both vectors come from the same controls, so equal positions mean the same setting.
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool differ = a[i].value != b[i].value;
        if (!a[i].shown || !b[i].shown) {
            // Hidden in one of them: the form shows nothing to compare, the bytes tell.
            const FieldRow* row = RowOf(schema, a[i].control);
            // If one block has chkAutoConnect on and the other off, but bytes 39 to 53 agree, a
            // Plover form reports the check box and not txtDeviceName. A control without a row has
            // no bytes, so its values decide.
            differ = row == nullptr
                         ? differ
                         : first.mid(row->offset, row->width) != second.mid(row->offset, row->width);
        }
        if (differ)
            differences.push_back({a[i].control, a[i].value, b[i].value});
    }
    return differences;
}

} // namespace ppu
