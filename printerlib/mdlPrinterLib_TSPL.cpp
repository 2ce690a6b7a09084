/*
 * Reads one printer answer by handing the class's fixed size limit and terminator to the link.
 */
#include "mdlPrinterLib_TSPL.h"

namespace ppu {

int TsplLibrary::ReadDataEOF(QByteArray& buffer)
{
    return Link().ReadDataEOF(buffer, AnswerBufferSize, AnswerTerminator);
}

} // namespace ppu
