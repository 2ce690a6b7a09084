#pragma once

#include "AnsiCodePage.h"
#include "ModelCatalogue.h"

#include <QByteArray>
#include <QString>

namespace ppu {

// Setting a printer's character code page with one command: ESC t with the page's
// number, or for the CPCL printers a short job whose COUNTRY line names the page.
namespace CodePageCommands {

// ESC t n: 1B 74 and the number's low 8 bits.
QByteArray SelectCodeTable(int number);

// The CPCL job "! 0 0 200 300 1", then "COUNTRY " and the name, each line ending in CR LF.
QString CountryJob(const QString& name);

// True when the printer gets the CPCL code page names to choose from: its name is listed
// in the CPCL list (followed by its comma). An empty name is in no list.
bool OffersCpclNames(const ModelCatalogue& catalogue, const QString& printerName);

// True when the printer is sent the COUNTRY job: its name occurs anywhere in the CPCL
// list, with or without the comma after it. An empty name occurs nowhere.
bool TakesCountryJob(const ModelCatalogue& catalogue, const QString& printerName);

// The bytes one press of Set sends for the selected name and its number, in the ANSI
// code page, or the first character of the name the code page cannot hold.
AnsiCodePage::Encoded Command(const ModelCatalogue& catalogue, const QString& printerName,
                              const QString& codePageName, int number);

} // namespace CodePageCommands
} // namespace ppu
