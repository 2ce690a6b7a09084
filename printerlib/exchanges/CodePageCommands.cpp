/*
 * Builds the bytes that set a printer's code page, choosing by the CPCL model list between a
 * binary command with a number and a text job with a name.
 */
#include "CodePageCommands.h"

namespace ppu::CodePageCommands {

QByteArray SelectCodeTable(int number)
{
    // Number 258 goes out as 02, and 0 still adds its byte.
    return QByteArray("\x1B\x74", 2) + static_cast<char>(number & 0xFF);
}

QString CountryJob(const QString& name)
{
    return QStringLiteral("! 0 0 200 300 1\r\nCOUNTRY ") + name + QStringLiteral("\r\n");
}

bool OffersCpclNames(const ModelCatalogue& catalogue, const QString& printerName)
{
    return !printerName.isEmpty() && ModelCatalogue::IsListed(catalogue.ProtocolCPCL, printerName);
}

bool TakesCountryJob(const ModelCatalogue& catalogue, const QString& printerName)
{
    return !printerName.isEmpty() && catalogue.ProtocolCPCL.contains(printerName);
}

AnsiCodePage::Encoded Command(const ModelCatalogue& catalogue, const QString& printerName,
                              const QString& codePageName, int number)
{
    // The number plays no part here; the name may hold characters the code page lacks, hence the
    // checked encoding.
    if (TakesCountryJob(catalogue, printerName))
        return AnsiCodePage::EncodeChecked(CountryJob(codePageName));
    AnsiCodePage::Encoded command;
    command.bytes = SelectCodeTable(number);
    return command;
}

} // namespace ppu::CodePageCommands
