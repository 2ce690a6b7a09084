#pragma once

#include <memory>

namespace ppu {

struct FormContext;
struct FormSchema;
class ParameterForm;

// The widget form of a form schema; null for a schema whose form this program does not carry.
std::unique_ptr<ParameterForm> CreateParameterForm(const FormSchema& schema, FormContext& ctx);

// The main window's parameter-setting action: picks the form for the active printer's
// name, creates it without an owner, shows it modally and frees it when it closes. A
// printer whose family has no form gets none, rather than another family's form, whose
// layout would overwrite its settings.
void OpenParameterForm(FormContext& ctx);

} // namespace ppu
