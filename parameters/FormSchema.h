#pragma once

#include "NumericInput.h"
#include "ParameterLayout.h"
#include "PrinterLink.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace ppu {

class ModelCatalogue;
class TextStore;

// The kinds of control a parameter form shows a setting in.
enum class ControlKind {
    List,      // a fixed drop-down list
    TextBox,   // free text
    NumberBox, // decimal digits, with a key filter and limits applied when it is left
    CheckBox,
};

// Which code-page names a list offers; filled afresh each time the form is shown.
enum class CodePageList { None, Default, Pipit };

// One control of a form and what it offers.
struct ControlSchema {
    QString name; // object name, also the setting's name in the command-line tool
    ControlKind kind = ControlKind::TextBox;
    QStringList items;    // List: fixed items, not localized
    QStringList itemKeys; // List: items given by language keys (localized), used when set
    CodePageList codePages = CodePageList::None;
    NumericRule rule; // NumberBox
};

// Declarations of the controls a form schema lists.
ControlSchema ListControl(const char* name, const QStringList& items);
ControlSchema LocalizedListControl(const char* name, const QStringList& itemKeys);
ControlSchema CodePageControl(const char* name, CodePageList list = CodePageList::Default);
ControlSchema TextControl(const char* name);
ControlSchema NumberControl(const char* name, const NumericRule& rule = {});
ControlSchema CheckControl(const char* name);

// The rates the serial and infrared lists offer, in list order.
const QStringList& BaudRateItems();
// The same rates without 4800, for printers whose serial port starts at 9600.
QStringList BaudRateItemsFrom9600();
// The other serial port lists and the English font sizes, each in the order its coding
// counts the items.
const QStringList& FlowControlItems();
const QStringList& DataBitsItems();
const QStringList& StopBitsItems();
const QStringList& ParityItems();
const QStringList& FontSizeItems();
// "0" to "count - 1".
QStringList NumberedItems(int count);

// What a form's few rules may look at when they adapt its controls to a printer.
struct FormSetting {
    const QString& printerName;
    const ModelCatalogue& catalogue;
    const TextStore& texts;
};

// How a form reads its block. Most let the exchange open and close the port; the label
// printers' forms first make a fresh printer handle of their library and open the port
// themselves (the block then comes over that connection), and the TSPL one also drops
// what the printer still had to send before it asks for the block.
enum class BlockRead { Exchange, OwnPort, OwnPortDrained };

// A parameter form without its widgets: which library exchanges the block, the block
// layout, and the controls with their items and limits. The form builds its widgets from
// it, and the command-line tool reads and writes settings by control name through it.
struct FormSchema {
    QString family;    // "Plover"; also the middle of the form's language keys
    QString formClass; // "T_frmParaSet_Plover"
    LibraryKind library = LibraryKind::Esc;
    ppu::BlockRead blockRead = ppu::BlockRead::Exchange;
    ParameterLayout layout;
    std::vector<ControlSchema> controls;
    // Rules that change the offered items for a printer (lists built from its name).
    std::function<void(std::vector<ControlSchema>& controls, const FormSetting& setting)> adapt;

    const ControlSchema* Control(const QString& name) const;
};

// Takes a control and the row that shows it out of a form: a family that lacks one
// setting of a sister family's form. The later rows move up in the read and write orders.
void RemoveControl(FormSchema& schema, const QString& name);

// The controls of a form as they are offered for a printer: localized items resolved
// in the current language, code-page lists filled, the form's own rules applied.
std::vector<ControlSchema> ControlsFor(const FormSchema& schema, const FormSetting& setting);

// Refuses values Set must not store, before anything is stored: the first numeric box
// the layout writes whose number lies outside its limits throws ConversionError
// (RequireWithinLimits). The forms and the command-line tool both call it. The name of
// the refused control goes to failedControl when given, for the form to point at it.
void CheckNumberLimits(const FormSchema& schema, const FieldControls& controls,
                       QString* failedControl = nullptr);

// Refuses a text that a text box's row cannot keep as typed (TextFits), before anything
// is stored: throws ConversionError "_Err_TextNotKept" ("_Err_AsciiTextNotKept" for a
// box that promises ASCII) with the text and the number of characters the box takes. A
// gated box that is not shown is not stored and not checked. The forms and the
// command-line tool both call it; the refused box's name goes to failedControl when given.
void CheckTextFields(const FormSchema& schema, const FieldControls& controls,
                     QString* failedControl = nullptr);

// The row of the layout that shows the control, nullptr when none does.
const FieldRow* RowOf(const FormSchema& schema, const QString& control);

// What is wrong with a form schema besides its layout: controls declared twice, layout
// rows naming controls the form does not declare, declared controls no row shows, gates
// that are not check boxes, codings on controls of the wrong kind. Empty when sound.
QStringList FormSchemaProblems(const FormSchema& schema);

} // namespace ppu
