#include "FormMain_Mobile.h"

#include "FontSettings.h"

#include <QIcon>
#include <QShowEvent>

namespace ppu {

T_frmMain_Mobile::T_frmMain_Mobile(FormContext& ctx, const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmMain_Mobile"));
    FormCreate(arguments);
}

void T_frmMain_Mobile::FormCreate(const QStringList& arguments)
{
    ctx_.texts.LanguageId = LanguageSwitchOf(arguments);
}

void T_frmMain_Mobile::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void T_frmMain_Mobile::FormShow()
{
    try {
        InitEnvironment(ctx_.env, ctx_.texts, ctx_.env.ProgramDir);
        setWindowIcon(QIcon(ctx_.env.IconPath()));
        InitLanguage();
        ApplyFontSettings(this, ctx_.texts);
    } catch (const ConversionError& e) {
        ctx_.messages.Error(QString(), e.text());
    }
}

void T_frmMain_Mobile::InitLanguage()
{
    setWindowTitle(ctx_.texts.MainWindowCaption());
    ctx_.catalogue.LoadCatalogueLists();
    ctx_.texts.LoadFontSettings();
}

} // namespace ppu
