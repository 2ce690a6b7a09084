#pragma once

#include "FormSpec.h"

namespace ppu {

// The parameter forms of the printer families, without their widgets. Each lives in a
// file of its own (PloverSpec.cpp, ...).
const FormSpec& PloverFormSpec();
const FormSpec& CraneFormSpec();
const FormSpec& EgretFormSpec();
const FormSpec& IbisFormSpec();
const FormSpec& DoveFormSpec();
const FormSpec& WrenFormSpec();
const FormSpec& QuailFormSpec();
const FormSpec& RobinFormSpec();
const FormSpec& GullFormSpec();

} // namespace ppu
