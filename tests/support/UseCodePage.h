#pragma once

#include "AnsiCodePage.h"

namespace ppu::test {

// Sends command texts in the given code page for as long as it lives, then goes back to
// the code page chosen before.
class UseCodePage {
public:
    explicit UseCodePage(const char* name) { AnsiCodePage::Select(QByteArray(name)); }
    ~UseCodePage() { AnsiCodePage::Select(saved_); }
    UseCodePage(const UseCodePage&) = delete;
    UseCodePage& operator=(const UseCodePage&) = delete;

private:
    AnsiCodePage::Choice saved_ = AnsiCodePage::CurrentChoice();
};

} // namespace ppu::test
