/*
 * Helpers the dialogs share: placing captions, converting the line ends of multi-line edits,
 * filtering keys and mouse presses, and running a step so that what it throws ends in an error
 * box. ShowDialog goes through RunReported, so a caption or font failure is reported there.
 * ConnectAction pairs an event filter with a click handler; both are tied to the button and end
 * with it.
 */
#include "DialogSupport.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "FontSettings.h"
#include "FormContext.h"

#include <QAbstractButton>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <exception>

namespace ppu {

void CentreOnField(QLabel* label, const QWidget* field)
{
    // The size has to be settled first, since the move uses the label's height: a label 16 high
    // beside a field 24 high at y 140 lands at y 144.
    label->adjustSize();
    label->move(label->x(), field->y() + (field->height() - label->height()) / 2);
}

QString CrLfText(const QPlainTextEdit* edit)
{
    return LfToCrLf(edit->toPlainText());
}

void SetCrLfText(QPlainTextEdit* edit, const QString& text)
{
    edit->setPlainText(CrLfToLf(text));
}

namespace {

class CtrlTabTypesATab final : public QObject {
public:
    explicit CtrlTabTypesATab(QPlainTextEdit* edit) : QObject(edit), edit_(edit) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
                if (!edit_->isReadOnly())
                    edit_->insertPlainText(QStringLiteral("\t"));
                // The key is consumed for a read-only edit too; it types nothing there and goes no
                // further.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit* edit_;
};

} // namespace

void TabMovesFocus(QPlainTextEdit* edit)
{
    edit->setTabChangesFocus(true);
    // The edit is the filter's parent and deletes it.
    edit->installEventFilter(new CtrlTabTypesATab(edit));
}

QString TextEncodingText(const TextStore& texts)
{
    const AnsiCodePage::Choice& choice = AnsiCodePage::CurrentChoice();
    const QString name = QString::fromLatin1(choice.name);
    const QString variable = QString::fromLatin1(AnsiCodePage::OverrideVariable);
    if (choice.overridden)
        return texts.Global(QStringLiteral("_TextEncoding_Variable")).arg(name, variable);
    // A variable that is set but was not taken leaves overridden false and its text non-empty, so
    // this case must come before the plain locale one.
    if (!choice.override.isEmpty())
        return texts.Global(QStringLiteral("_TextEncoding_Unknown"))
            .arg(name, choice.locale, variable, choice.override);
    return texts.Global(QStringLiteral("_TextEncoding_Locale")).arg(name, choice.locale);
}

bool ShowDialog(QWidget* dialog, const FormContext& ctx, const std::function<void()>& initLanguage)
{
    dialog->setWindowIcon(QIcon(ctx.env.IconPath()));
    return RunReported(ctx, [&] {
        initLanguage();
        ApplyFontSettings(dialog, ctx.texts);
    });
}

bool RunReported(const FormContext& ctx, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const ConversionError& e) {
        // This handler stands first because a ConversionError words itself through the text store,
        // while other exceptions only offer what().
        ctx.ShowError(e.Describe(ctx.texts));
    } catch (const std::exception& e) {
        ctx.ShowError(QString::fromStdString(e.what()));
    }
    return false;
}

namespace {

// Takes the second press of a double click away from an action button: Qt delivers a
// double click as press, release, press, double click, release, which would click the
// button twice.
class SecondPressFilter final : public QObject {
public:
    explicit SecondPressFilter(QAbstractButton* button) : QObject(button), button_(button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != button_)
            return false;
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Marks the next release as belonging to the swallowed press. Releases without the
            // mark pass through, so single clicks work as usual.
            secondPress_ = true;
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && secondPress_) {
            secondPress_ = false;
            button_->setDown(false);
            return true;
        }
        return false;
    }

private:
    QAbstractButton* button_;
    bool secondPress_ = false;
};

} // namespace

void ConnectAction(QAbstractButton* button, const std::function<void()>& action)
{
    button->installEventFilter(new SecondPressFilter(button));
    QObject::connect(button, &QAbstractButton::clicked, button, [button, action] {
        if (!button->isEnabled())
            return; // a click queued before the button was disabled
        // Disabled before the action, so that a click handled while the action runs stops at the
        // check above.
        button->setEnabled(false);
        action();
        button->setEnabled(true);
    });
}

} // namespace ppu
