#include "DialogSupport.h"

#include "AnsiCodePage.h"
#include "FontSettings.h"
#include "FormContext.h"

#include <QIcon>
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
    QString text = edit->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void SetCrLfText(QPlainTextEdit* edit, const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(shown);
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
