#include "NumericBox.h"

#include "ConversionError.h"
#include "Services.h"
#include "TextStore.h"

#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace ppu {
namespace {

// Shortcuts that type no character: the key filter must not eat their control codes.
bool isEditingShortcut(const QKeyEvent* key)
{
    return key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
           key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo);
}

} // namespace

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

bool NumericBox::CheckValue(bool takeFocus)
{
    if (!rule_.clamp)
        return true;
    try {
        const QString checked = CheckValueText(box_->text(), rule_);
        if (checked != box_->text())
            box_->setText(checked);
        return true;
    } catch (const ConversionError& error) {
        if (takeFocus)
            Refuse(box_, error.Describe(texts_), messages_, texts_);
        else
            messages_.Error(texts_.Global(QStringLiteral("_MSG_Title_Error")),
                            NamedRefusal(box_, error.Describe(texts_)));
        return false;
    }
}

QString NumericBox::CaptionOf(const QWidget* control)
{
    if (control == nullptr)
        return {};
    for (const QLabel* label : control->window()->findChildren<QLabel*>()) {
        if (label->buddy() == control) {
            QString caption = label->text();
            // "&Width" shows as "Width"; "&&" is a real ampersand.
            caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            caption.remove(QLatin1Char('&'));
            caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
            return caption.trimmed();
        }
    }
    return {};
}

QString NumericBox::NamedRefusal(const QWidget* control, const QString& reason)
{
    const QString caption = CaptionOf(control);
    if (caption.isEmpty())
        return reason;
    // Captions end in a colon of their language ("Width:", "宽度："); a full-width one
    // carries its own space.
    if (caption.endsWith(u'：'))
        return caption + reason;
    if (caption.endsWith(u':'))
        return caption + QLatin1Char(' ') + reason;
    return caption + QStringLiteral(": ") + reason;
}

void NumericBox::Refuse(QWidget* control, const QString& reason, MessageBoxService& messages,
                        const TextStore& texts)
{
    if (control != nullptr)
        control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    messages.Error(texts.Global(QStringLiteral("_MSG_Title_Error")), NamedRefusal(control, reason));
}

bool NumericBox::eventFilter(QObject* watched, QEvent* event)
{
    // A box being taken down (its window closing) is a line edit no more: it loses the
    // focus on the way, and there is nothing left to check.
    if (watched == box_ && qobject_cast<QLineEdit*>(watched) != nullptr) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Tab and Shift+Tab move on to the next control; Escape closes the window;
            // the editing shortcuts select, copy and undo. None of them types anything.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Escape ||
                isEditingShortcut(key))
                return QObject::eventFilter(watched, event);
            // Enter is a way out of the box as well: the default button acts on its value
            // next, so the value meets the box's rule first. A box without a number keeps
            // the key from the button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                return !CheckValue(true);
            // Keys that type nothing (arrows, Home, Delete) are no characters and pass.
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
