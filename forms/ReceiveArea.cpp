#include "ReceiveArea.h"

#include "ConsoleCommands.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace ppu {

ReceiveArea::ReceiveArea(QPlainTextEdit* box, QLabel* droppedNotice) : box_(box), notice_(droppedNotice)
{
    // The box is read-only: an undo history would keep every answer ever shown.
    box_->setUndoRedoEnabled(false);
    setDropped(false);
}

void ReceiveArea::Append(const QByteArray& answer)
{
    if (answer.isEmpty())
        return;
    QByteArray kept = answer;
    if (kept.size() >= KeptBytes) {
        // An answer that alone fills the box replaces it: only its newest bytes show.
        box_->clear();
        shown_ = 0;
        setDropped(true);
        kept = answer.right(KeptBytes);
    }
    const qsizetype over = shown_ + kept.size() - KeptBytes;
    if (over > 0)
        dropOldest(over);
    box_->appendPlainText(BytesToHexLines(kept, BytesPerLine, u"\n"));
    shown_ += kept.size();
}

void ReceiveArea::Clear()
{
    box_->clear();
    shown_ = 0;
    setDropped(false);
}

void ReceiveArea::dropOldest(qsizetype bytes)
{
    // Whole lines go, from the top, until at least `bytes` bytes are gone; each byte shows
    // as three characters ("41 ").
    QTextDocument* document = box_->document();
    qsizetype dropped = 0;
    QTextBlock block = document->firstBlock();
    while (block.isValid() && dropped < bytes) {
        dropped += block.text().size() / 3;
        block = block.next();
    }
    QTextCursor cursor(document);
    cursor.setPosition(0);
    if (block.isValid())
        cursor.setPosition(block.position(), QTextCursor::KeepAnchor);
    else
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    shown_ -= dropped;
    setDropped(true);
}

void ReceiveArea::setDropped(bool dropped)
{
    dropped_ = dropped;
    if (notice_ != nullptr)
        notice_->setVisible(dropped);
}

} // namespace ppu
