#include "DialogSupport.h"

#include "AnsiCodePage.h"
#include "ByteText.h"
#include "FontSettings.h"
#include "FormContext.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QWidget>

#include <exception>

namespace ppu {

void CentreOnField(QLabel* label, const QWidget* field)
{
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
    edit->installEventFilter(new CtrlTabTypesATab(edit));
}

QString TextEncodingText(const TextStore& texts)
{
    const AnsiCodePage::Choice& choice = AnsiCodePage::CurrentChoice();
    const QString name = QString::fromLatin1(choice.name);
    const QString variable = QString::fromLatin1(AnsiCodePage::OverrideVariable);
    if (choice.overridden)
        return texts.Global(QStringLiteral("_TextEncoding_Variable")).arg(name, variable);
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
        ctx.ShowError(e.Describe(ctx.texts));
    } catch (const std::exception& e) {
        ctx.ShowError(QString::fromStdString(e.what()));
    }
    return false;
}

} // namespace ppu
