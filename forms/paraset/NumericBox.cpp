#include "NumericBox.h"

#include "ConversionError.h"
#include "Services.h"
#include "TextStore.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ppu {

NumericBox::NumericBox(QLineEdit* box, const NumericRule& rule, MessageBoxService& messages,
                       const TextStore& texts)
    : QObject(box), box_(box), rule_(rule), messages_(messages), texts_(texts)
{
}

NumericBox* NumericBox::Attach(QLineEdit* box, const NumericRule& rule, MessageBoxService& messages,
                               const TextStore& texts)
{
    auto* filter = new NumericBox(box, rule, messages, texts);
    box->installEventFilter(filter);
    return filter;
}

bool NumericBox::CheckImportNumber(QChar typed) const
{
    return !NumberKeyPasses(typed, rule_.allowMinus);
}

void NumericBox::CheckValue()
{
    if (!rule_.clamp)
        return;
    try {
        const QString checked = CheckValueText(box_->text(), rule_);
        if (checked != box_->text())
            box_->setText(checked);
    } catch (const ConversionError& error) {
        messages_.Error(texts_.Global(QStringLiteral("_MSG_Title_Error")), error.Describe(texts_));
    }
}

bool NumericBox::eventFilter(QObject* watched, QEvent* event)
{
    // A box being taken down (its window closing) is a line edit no more: it loses the
    // focus on the way, and there is nothing left to check.
    if (watched == box_ && qobject_cast<QLineEdit*>(watched) != nullptr) {
        if (event->type() == QEvent::KeyPress) {
            // Keys that type nothing (arrows, Home, Delete) are no characters and pass,
            // and so do Tab and Shift+Tab: they move on to the next control.
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return QObject::eventFilter(watched, event);
            const QString text = key->text();
            if (!text.isEmpty() && CheckImportNumber(text.front()))
                return true;
        } else if (event->type() == QEvent::InputMethod) {
            // Text composed with an input method (the Chinese and Japanese ones, a
            // touch keyboard) comes as one commit, not as key presses: it meets the
            // same filter, character by character.
            auto* input = static_cast<QInputMethodEvent*>(event);
            QString kept;
            for (const QChar typed : input->commitString()) {
                if (!CheckImportNumber(typed))
                    kept.append(typed);
            }
            if (kept != input->commitString())
                input->setCommitString(kept, input->replacementStart(), input->replacementLength());
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box, not switching to another program or opening a popup.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                CheckValue();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ppu
