#pragma once

#include "FormSchema.h"

namespace ppu {

// The parameter forms of the printer families, without their widgets. Each lives in a
// file of its own (PloverSchema.cpp, ...).
const FormSchema& PloverFormSchema();
const FormSchema& CraneFormSchema();
const FormSchema& EgretFormSchema();
const FormSchema& IbisFormSchema();
const FormSchema& DoveFormSchema();
const FormSchema& WrenFormSchema();
const FormSchema& QuailFormSchema();
const FormSchema& RobinFormSchema();
const FormSchema& GullFormSchema();

} // namespace ppu
