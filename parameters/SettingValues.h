#pragma once

#include "FormSchema.h"
#include "PlainControls.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace ppu {

// One setting as a parameter form shows it: named by its control, valued as the control
// shows it ("true"/"false" for a check box), with what the control allows.
struct SettingValue {
    QString control;
    ControlKind kind = ControlKind::TextBox;
    QString value;
    QStringList allowed; // List: the items
    int lower = 0;       // NumberBox: the limits
    int upper = 0;
    bool shown = true; // false for a setting the form does not show for this block (a gate is off);
                       // value then holds what its bytes would show
};

// The settings of a block, one per control of the form, in the order the schema declares
// them; `controls` are the form's controls as offered for the printer (ControlsFor).
std::vector<SettingValue> DecodeSettings(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                                         const QByteArray& block);

// The block's settings in controls, as the form shows them.
PlainControls ShowBlock(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                        const QByteArray& block);

// Why a value is refused, with what the setting allows.
struct SettingRefusal {
    enum class Reason {
        None,
        UnknownSetting, // allowed: the form's settings
        NotShown,       // the form does not show it for this block (its gate is off)
        NotAnItem,      // allowed: the list's items
        NotANumber,     // lower, upper: the box's limits
        OutOfRange,
        NotABoolean,      // a check box takes true/false, on/off or 1/0
        NotWritten,       // the form shows it but never writes it (the printer sets it itself)
        TextNotKept,      // upper: the characters the box takes; a character outside '!'-U+00FF
        AsciiTextNotKept, // as TextNotKept, for a box that keeps only '!'-'~'
    };
    Reason reason = Reason::None;
    QString control;
    QString value;
    QStringList allowed;
    int lower = 0;
    int upper = 0;

    bool Refused() const { return reason != Reason::None; }
};

// Changes one setting the way the form would let a user change it: a list item is
// matched ignoring the case of A-Z, a number must lie within the box's limits (the form
// would clamp it; a script gets a refusal instead of a silently different value), a text
// must fit its field as the form's Set checks it (TextFits), and a setting the form only
// shows is refused by name.
SettingRefusal ChangeSetting(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                             PlainControls& shown, const QString& control, const QString& value);

// The block with the settings of `shown` stored into it as the form's Set stores them,
// sealed: the numbers' limits and the texts' fields are checked first (CheckNumberLimits,
// CheckTextFields), and a block the form cannot store (an address part that is no number
// from 0 to 255) is refused. Throws ConversionError with the reason; printer-cli stores
// every change through it, so it refuses what the form's Set refuses.
QByteArray StoreSettings(const FormSchema& schema, const PlainControls& shown, QByteArray block);

// The first setting of a block that the form would not store back as the block holds it:
// a list whose byte stands for no item (the form would show, and then store, another
// one), a number outside its box's limits. Settings the form does not show for the
// block, and settings it never writes, are not looked at. Reason None when every
// setting is one the form offers; `value` holds the stored number of a list.
SettingRefusal UnofferedValue(const FormSchema& schema, const std::vector<ControlSchema>& controls,
                              const QByteArray& block);

// The settings that differ between two blocks, by control. A setting the form shows in
// both is compared as shown; one that is hidden in either block is compared by its bytes,
// so a setting whose gate changed but whose bytes did not is no difference.
struct SettingDifference {
    QString control;
    QString first, second;
};
std::vector<SettingDifference> CompareSettings(const FormSchema& schema,
                                               const std::vector<ControlSchema>& controls,
                                               const QByteArray& first, const QByteArray& second);

} // namespace ppu
