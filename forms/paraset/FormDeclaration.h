#pragma once

#include <vector>

namespace ppu {

// How a parameter form shows its controls, declared once per control: each line of a
// group names its label and the label's caption key, the control(s) of the form's schema it
// shows, and an optional hint after them (a caption key, or a fixed text such as a unit).
// The form builds every widget from these lines, binds every caption to its key, and
// names every control; a line that names a control the schema does not know, or a schema
// control no line shows, stops the form from being built.
//
// Caption keys beginning with "_" are the shared message texts; every other key is read
// from the current language's section each time the form is shown. Keys are written as
// whole literals so that the language file can be checked against the sources.
struct FormLine {
    const char* label = nullptr;      // null: the single control is a check box with the caption
    const char* captionKey = nullptr; // the label's (or the check box's) caption
    std::vector<const char*> controls;
    const char* hint = nullptr;     // object name of the hint label
    const char* hintKey = nullptr;  // its caption key, or
    const char* hintText = nullptr; // its fixed text
    // Between side-by-side controls: labels with a fixed text (the dots of an address),
    // named separatorName + "_1", "_2", ...
    const char* separatorName = nullptr;
    const char* separatorText = nullptr;
};

// A label, its control and, optionally, a hint with a caption key.
inline FormLine Field(const char* label, const char* captionKey, const char* control,
                      const char* hint = nullptr, const char* hintKey = nullptr)
{
    return {label, captionKey, {control}, hint, hintKey, nullptr};
}

// A label, its control and a hint with a fixed text (units keep their design texts).
inline FormLine FieldWithUnit(const char* label, const char* captionKey, const char* control,
                              const char* hint, const char* unitText)
{
    return {label, captionKey, {control}, hint, nullptr, unitText};
}

// A label and several controls side by side (the four boxes of an address), optionally
// with a fixed text between each two of them.
inline FormLine Fields(const char* label, const char* captionKey, std::vector<const char*> controls,
                       const char* separatorName = nullptr, const char* separatorText = nullptr)
{
    return {label, captionKey, std::move(controls), nullptr, nullptr, nullptr, separatorName, separatorText};
}

// A check box carrying its own caption.
inline FormLine Check(const char* control, const char* captionKey)
{
    return {nullptr, captionKey, {control}, nullptr, nullptr, nullptr};
}

struct FormGroup {
    const char* name; // object name of the group box (gpbBT, gpbCOM, ...)
    const char* captionKey;
    std::vector<FormLine> lines;
};

// The groups of a form, column by column, each column top to bottom.
struct FormDeclaration {
    std::vector<std::vector<FormGroup>> columns;
};

} // namespace ppu
