#pragma once

#include <QString>

namespace ppu {

struct FormContext;

// The parameter form class that edits a printer, chosen by the first parameter form
// list of the catalogue that holds its name ("T_frmParaSet_Wren" for the Wren and
// Finch lists, and so on); a name in no list gets "T_frmParaSet_Plover".
QString ParameterFormClassOf(const QString& parameterFormListKey);

// The main window's parameter-setting action: picks the form for the active printer's
// name, creates it without an owner, shows it modally and frees it when it closes.
void OpenParameterForm(FormContext& ctx);

} // namespace ppu
