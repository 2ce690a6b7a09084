/*
 * Builds the control declarations a form schema is made of, resolves them for one printer, and
 * checks values and whole schemas. Controls and layout rows are tied together by control name
 * alone, so a name has to be spelled the same in both. ControlsFor resolves a copy and leaves the
 * shared schema as it was. The two Check functions walk the layout in row order and throw at the
 * first value they refuse, while FormSchemaProblems collects its findings and returns them as a
 * list.
 */
#include "FormSchema.h"

#include "CodePageTables.h"
#include "ConversionError.h"
#include "TextStore.h"

#include <QSet>

namespace ppu {

// Linear search by exact, case-sensitive name; with a duplicate the first declaration wins. The
// pointer leads into the controls vector, so adding or removing controls can leave it dangling.
const ControlSchema* FormSchema::Control(const QString& name) const
{
    for (const ControlSchema& control : controls) {
        if (control.name == name)
            return &control;
    }
    return nullptr;
}

namespace {

// Common start of the declaration helpers: fields not set here keep the defaults of ControlSchema,
// so each helper adds just what its kind needs.
ControlSchema control(const char* name, ControlKind kind)
{
    ControlSchema schema;
    schema.name = QString::fromLatin1(name);
    schema.kind = kind;
    return schema;
}

} // namespace

ControlSchema ListControl(const char* name, const QStringList& items)
{
    ControlSchema schema = control(name, ControlKind::List);
    schema.items = items;
    return schema;
}

// Stores the keys alone; items stays empty until ControlsFor looks the texts up, which lets the
// list follow the current language.
ControlSchema LocalizedListControl(const char* name, const QStringList& itemKeys)
{
    ControlSchema schema = control(name, ControlKind::List);
    schema.itemKeys = itemKeys;
    return schema;
}

ControlSchema CodePageControl(const char* name, CodePageList list)
{
    ControlSchema schema = control(name, ControlKind::List);
    schema.codePages = list;
    return schema;
}

ControlSchema TextControl(const char* name)
{
    return control(name, ControlKind::TextBox);
}

ControlSchema NumberControl(const char* name, const NumericRule& rule)
{
    ControlSchema schema = control(name, ControlKind::NumberBox);
    schema.rule = rule;
    return schema;
}

ControlSchema CheckControl(const char* name)
{
    return control(name, ControlKind::CheckBox);
}

// Built on the first call and shared afterwards, so the returned reference stays valid.
// BaudRateItemsFrom9600 relies on 4800 being the first entry.
const QStringList& BaudRateItems()
{
    static const QStringList rates = {QStringLiteral("4800"),  QStringLiteral("9600"),
                                      QStringLiteral("19200"), QStringLiteral("38400"),
                                      QStringLiteral("57600"), QStringLiteral("115200")};
    return rates;
}

QStringList BaudRateItemsFrom9600()
{
    // Dropping the first entry shifts the positions: 9600 is at index 1 in the full list but at
    // index 0 here.
    return BaudRateItems().mid(1);
}

const QStringList& FlowControlItems()
{
    static const QStringList items = {QStringLiteral("HW Flow Control"), QStringLiteral("XON/XOFF")};
    return items;
}

const QStringList& DataBitsItems()
{
    static const QStringList items = {QStringLiteral("7"), QStringLiteral("8")};
    return items;
}

const QStringList& StopBitsItems()
{
    static const QStringList items = {QStringLiteral("1"), QStringLiteral("2")};
    return items;
}

const QStringList& ParityItems()
{
    static const QStringList items = {QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")};
    return items;
}

const QStringList& FontSizeItems()
{
    static const QStringList items = {QStringLiteral("12x24"), QStringLiteral("8x16"),
                                      QStringLiteral("9x24")};
    return items;
}

// NumberedItems(5) gives "0" to "4"; a count of zero or less gives an empty list.
QStringList NumberedItems(int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}

// Both halves must go together: a row left behind would name an undeclared control, and a control
// left behind would have no row, and FormSchemaProblems reports either.
void RemoveControl(FormSchema& schema, const QString& name)
{
    std::erase_if(schema.controls, [&](const ControlSchema& control) { return control.name == name; });
    RemoveField(schema.layout, name);
}

std::vector<ControlSchema> ControlsFor(const FormSchema& schema, const FormSetting& setting)
{
    std::vector<ControlSchema> controls = schema.controls;
    for (ControlSchema& control : controls) {
        if (!control.itemKeys.isEmpty()) {
            control.items.clear();
            // A leading underscore marks a key looked up with Global; other keys go through
            // TextOf. The items keep the order of the keys.
            for (const QString& key : control.itemKeys)
                control.items.append(key.startsWith(u'_') ? setting.texts.Global(key)
                                                          : setting.texts.TextOf(key));
        }
        if (control.codePages == CodePageList::Default)
            control.items = CodePageNames(QString());
        else if (control.codePages == CodePageList::Pipit)
            control.items = CodePageNames(QStringLiteral("Pipit"));
    }
    // Runs last so that the form's rule sees the lists already filled and has the final word on
    // them.
    if (schema.adapt)
        schema.adapt(controls, setting);
    return controls;
}

void CheckNumberLimits(const FormSchema& schema, const FieldControls& controls, QString* failedControl)
{
    for (const FieldRow& row : schema.layout) {
        if (row.writeOrder == NotWritten || row.coding.kind != CodingKind::Number)
            continue;
        // A gated field that was not shown is not stored either.
        if (!row.shownWhenTicked.isEmpty() && !controls.Enabled(row.controls.front()))
            continue;
        if (const ControlSchema* control = schema.Control(row.controls.front())) {
            // Set before the check because RequireWithinLimits leaves by throwing: with 5 typed in
            // a box limited to 10-1000, the caller catches the error and finds that box's name
            // here.
            if (failedControl != nullptr)
                *failedControl = control->name;
            RequireWithinLimits(controls.Text(control->name), control->rule);
        }
    }
    // Reached only when no row was refused, so an empty name means that the numbers passed.
    if (failedControl != nullptr)
        failedControl->clear();
}

// Unlike CheckNumberLimits, this writes failedControl only just before throwing; on success the
// caller's string keeps its earlier content.
void CheckTextFields(const FormSchema& schema, const FieldControls& controls, QString* failedControl)
{
    for (const FieldRow& row : schema.layout) {
        if (row.writeOrder == NotWritten || row.coding.kind != CodingKind::Text)
            continue;
        // The gate is judged by whether the row's own control is enabled, not by reading the check
        // box.
        if (!row.shownWhenTicked.isEmpty() && !controls.Enabled(row.controls.front()))
            continue;
        const QString text = controls.Text(row.controls.front());
        if (!TextFits(row, text)) {
            if (failedControl != nullptr)
                *failedControl = row.controls.front();
            // The error carries the typed text first and the row's capacity second, as arguments
            // for the message.
            throw ConversionError(row.coding.ascii ? QStringLiteral("_Err_AsciiTextNotKept")
                                                   : QStringLiteral("_Err_TextNotKept"),
                                  text, QString::number(TextCapacity(row)));
        }
    }
}

// A row can show several controls, so different names may lead to the same row: each of the four
// address parts of the Gull form gives the row at offset 77. The pointer is valid as long as the
// layout is not changed.
const FieldRow* RowOf(const FormSchema& schema, const QString& control)
{
    for (const FieldRow& row : schema.layout) {
        if (row.controls.contains(control))
            return &row;
    }
    return nullptr;
}

namespace {

// Codings without a case of their own count as list codings, so a new coding for another kind of
// control needs its own case here.
bool suits(CodingKind coding, ControlKind kind)
{
    switch (coding) {
    case CodingKind::Text:
        return kind == ControlKind::TextBox;
    case CodingKind::Number:
    case CodingKind::IpAddress:
        return kind == ControlKind::NumberBox;
    case CodingKind::Flag:
        return kind == ControlKind::CheckBox;
    default:
        return kind == ControlKind::List;
    }
}

} // namespace

QStringList FormSchemaProblems(const FormSchema& schema)
{
    QStringList problems;
    QSet<QString> declared;
    for (const ControlSchema& control : schema.controls) {
        // A name declared three times is reported twice, once for each repeat.
        if (declared.contains(control.name))
            problems << QStringLiteral("%1 is declared twice").arg(control.name);
        declared.insert(control.name);
        // An empty list is accepted when the schema has an adapt rule, since that rule may fill it
        // for the printer at hand.
        if (control.kind == ControlKind::List && control.items.isEmpty() && control.itemKeys.isEmpty() &&
            control.codePages == CodePageList::None && !schema.adapt)
            problems << QStringLiteral("the list %1 offers no items").arg(control.name);
    }
    QSet<QString> shown;
    for (const FieldRow& row : schema.layout) {
        for (const QString& name : row.controls) {
            // Noted before the lookup, so the set may also hold undeclared names; the last loop
            // only asks it about declared ones.
            shown.insert(name);
            const ControlSchema* control = schema.Control(name);
            if (control == nullptr)
                problems << QStringLiteral("the row at %1 names %2, which the form does not declare")
                                .arg(row.offset)
                                .arg(name);
            else if (!suits(row.coding.kind, control->kind))
                problems << QStringLiteral("the row at %1 codes %2 with a coding for another kind of control")
                                .arg(row.offset)
                                .arg(name);
        }
        // An empty shownWhenTicked means the row has no gate.
        if (!row.shownWhenTicked.isEmpty()) {
            const ControlSchema* gate = schema.Control(row.shownWhenTicked);
            if (gate == nullptr || gate->kind != ControlKind::CheckBox)
                problems << QStringLiteral(
                                "the row at %1 is gated by %2, which is not a check box of the form")
                                .arg(row.offset)
                                .arg(row.shownWhenTicked);
        }
    }
    // Needs the complete set of shown names, so it can only run after all rows have been visited.
    for (const ControlSchema& control : schema.controls) {
        if (!shown.contains(control.name))
            problems << QStringLiteral("%1 is declared but no row shows it").arg(control.name);
    }
    return problems + LayoutProblems(schema.layout);
}

} // namespace ppu
