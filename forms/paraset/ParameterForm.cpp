#include "ParameterForm.h"

#include "ComboSelection.h"
#include "FontSettings.h"
#include "NumericBox.h"
#include "ParameterExchange.h"

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace ppu {

ParameterForm::ParameterForm(FormContext& ctx, LibraryKind library, const ParameterLayout& layout)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx), btnSet(new QPushButton(QStringLiteral("设置"), this)),
      btnClose(new QPushButton(QStringLiteral("关闭"), this)), library_(library), layout_(layout),
      controls_(this)
{
    setModal(true);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSet->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    connect(btnSet, &QPushButton::clicked, this, &ParameterForm::btnSetClick);
    connect(btnClose, &QPushButton::clicked, this, &ParameterForm::btnCloseClick);
}

QString ParameterForm::Global(const char* key) const
{
    return ctx_.texts.Global(QString::fromLatin1(key));
}

void ParameterForm::showEvent(QShowEvent* event)
{
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QDialog::showEvent(event);
}

void ParameterForm::FormShow()
{
    setWindowIcon(QIcon(ctx_.env.IconPath()));
    InitLanguage();
    try {
        ApplyFontSettings(this, ctx_.texts);
    } catch (const ConversionError& error) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.text());
        centreOnScreen();
        return;
    }
    if (auto* codepage = findChild<QComboBox*>(QStringLiteral("cmbCodepage")))
        FillCodePageList(codepage);
    centreOnScreen();
    if (!BeforeRead())
        return;

    block_ = QByteArray(ParameterBlockSize, '\0');
    const QString result = ReadParameterBlock(ctx_.printer, library_, block_);
    blockRead_ = result == u"OK";
    if (!blockRead_) {
        readFailure_ = result;
        ctx_.messages.Error(Global("_MSG_Title_Error"), result);
    }
    SplitSetting();
}

void ParameterForm::InitLanguage()
{
    setWindowTitle(Global("_ParaSet"));
    SetCaption(QStringLiteral("gpbBT"), Global("_BTSet"));
    SetCaption(QStringLiteral("lblBTName"), Global("_BTName"));
    SetCaption(QStringLiteral("lblBTPWD"), Global("_BTPWD"));
    SetCaption(QStringLiteral("gpbOther"), Global("_Other"));
    SetCaption(QStringLiteral("btnSet"), Global("_Set"));
    SetCaption(QStringLiteral("btnClose"), Global("_Close"));
}

void ParameterForm::SplitSetting()
{
    ppu::SplitSetting(layout_, block_, controls_);
}

void ParameterForm::ReplacePrintSetting()
{
    ppu::ReplacePrintSetting(layout_, controls_, block_);
}

void ParameterForm::btnSetClick()
{
    // A block that never came from the printer holds zero bytes where the printer keeps
    // settings this form does not show; sending it would wipe them.
    if (!blockRead_) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ReadData"), readFailure_);
        reject();
        return;
    }
    try {
        ReplacePrintSetting();
    } catch (const ConversionError& error) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.text());
        return;
    }
    if (WriteParameterBlock(ctx_.printer, library_, block_))
        ctx_.messages.Information(Global("_MSG_Title_Message"), Global("_ParaSet_OK"));
    else
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ParaSet"));
    accept();
}

void ParameterForm::btnCloseClick()
{
    reject();
}

void ParameterForm::SetCaption(const QString& control, const QString& text)
{
    QWidget* widget = findChild<QWidget*>(control);
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(text);
}

QLineEdit* ParameterForm::NewNumericBox(const QString& name, const NumericRule& rule)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    NumericBox::Attach(box, rule, ctx_.messages, Global("_MSG_Title_Error"));
    return box;
}

void ParameterForm::centreOnScreen()
{
    // Captions, fonts and list items changed since the layout last looked: measure afresh.
    if (layout() != nullptr) {
        for (QLayout* inner : findChildren<QLayout*>())
            inner->invalidate();
        layout()->invalidate();
        layout()->activate();
    }
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace ppu
