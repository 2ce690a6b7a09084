#include "SettingValues.h"

#include "ConversionError.h"
#include "ParameterLayout.h"

namespace ppu {
namespace {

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
    std::vector<SettingValue> values;
    for (const ControlSchema& control : controls) {
        SettingValue v;
        v.control = control.name;
        v.kind = control.kind;
        v.value = valueOf(control, shown);
        if (control.kind == ControlKind::List)
            v.allowed = control.items;
        if (control.kind == ControlKind::NumberBox) {
            v.lower = control.rule.lower;
            v.upper = control.rule.upper;
        }
        v.shown = shown.Enabled(control.name);
        values.push_back(v);
    }
    return values;
}

SettingRefusal ChangeSetting(const std::vector<ControlSchema>& controls, PlainControls& shown,
                             const QString& name, const QString& value)
{
    using Reason = SettingRefusal::Reason;
    SettingRefusal refusal;
    refusal.control = name;
    refusal.value = value;
    const auto refuse = [&refusal](Reason reason) {
        refusal.reason = reason;
        return refusal;
    };
    const ControlSchema* control = find(controls, name);
    if (control == nullptr) {
        for (const ControlSchema& c : controls)
            refusal.allowed << c.name;
        return refuse(Reason::UnknownSetting);
    }
    if (!shown.Enabled(name))
        return refuse(Reason::NotShown);
    switch (control->kind) {
    case ControlKind::List: {
        refusal.allowed = control->items;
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
            return refuse(Reason::NotANumber);
        }
        if (number < control->rule.lower || number > control->rule.upper)
            return refuse(Reason::OutOfRange);
        shown.SetText(name, QString::number(number));
        return refusal;
    }
    case ControlKind::CheckBox: {
        const QString v = value.toLower();
        if (v == u"true" || v == u"on" || v == u"1")
            shown.SetChecked(name, true);
        else if (v == u"false" || v == u"off" || v == u"0")
            shown.SetChecked(name, false);
        else
            return refuse(Reason::NotABoolean);
        return refusal;
    }
    case ControlKind::TextBox:
        shown.SetText(name, value);
        return refusal;
    }
    return refusal;
}

std::vector<SettingDifference> CompareSettings(const FormSchema& schema,
                                               const std::vector<ControlSchema>& controls,
                                               const QByteArray& first, const QByteArray& second)
{
    const std::vector<SettingValue> a = DecodeSettings(schema, controls, first);
    const std::vector<SettingValue> b = DecodeSettings(schema, controls, second);
    std::vector<SettingDifference> differences;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const QString shownA = a[i].shown ? a[i].value : QString();
        const QString shownB = b[i].shown ? b[i].value : QString();
        if (shownA != shownB)
            differences.push_back({a[i].control, shownA, shownB});
    }
    return differences;
}

} // namespace ppu
