#include "ParameterForm.h"

#include "ComboSelection.h"
#include "FontSettings.h"
#include "FormBlock.h"
#include "GroupBuilder.h"
#include "NumericBox.h"
#include "ParameterExchange.h"
#include "QtServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QVBoxLayout>

#include <memory>

namespace ppu {

ParameterForm::ParameterForm(FormContext& ctx, const FormSchema& schema, const FormDeclaration& declaration)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx), btnSet(new QPushButton(this)), btnClose(new QPushButton(this)), schema_(schema)
{
    setModal(true);
    setObjectName(QStringLiteral("frmParaSet_") + schema.family);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnSet->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    MarkStopControl(btnClose); // takes clicks while the form waits for the printer
    connect(btnSet, &QPushButton::clicked, this, &ParameterForm::btnSetClick);
    connect(btnClose, &QPushButton::clicked, this, &ParameterForm::btnCloseClick);
    build(declaration);
}

QWidget* ParameterForm::newControl(const ControlSchema& schema)
{
    QWidget* widget = nullptr;
    switch (schema.kind) {
    case ControlKind::List: {
        auto* combo = new QComboBox(this);
        combo->addItems(schema.items);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        widget = combo;
        break;
    }
    case ControlKind::TextBox:
        widget = new QLineEdit(this);
        break;
    case ControlKind::NumberBox: {
        auto* box = new QLineEdit(this);
        NumericBox::Attach(box, schema.rule, ctx_.messages, ctx_.texts);
        widget = box;
        break;
    }
    case ControlKind::CheckBox:
        widget = new QCheckBox(this);
        break;
    }
    widget->setObjectName(schema.name);
    controls_.Add(schema.name, widget);
    return widget;
}

void ParameterForm::bind(QWidget* widget, const char* key)
{
    if (key != nullptr)
        captions_.append({widget, key});
}

void ParameterForm::build(const FormDeclaration& declaration)
{
    const auto fail = [this](const QString& what) {
        throw std::logic_error(("the form " + schema_.formClass + " " + what).toStdString());
    };
    bind(this, "_ParaSet");
    bind(btnSet, "_Set");
    bind(btnClose, "_Close");

    QSet<QString> placed;
    // The layouts belong to the form only once it is whole: a declaration that fails
    // half way leaves nothing behind.
    auto columns = std::make_unique<QHBoxLayout>();
    for (const std::vector<FormGroup>& column : declaration.columns) {
        auto stack = std::make_unique<QVBoxLayout>();
        for (const FormGroup& group : column) {
            GroupBuilder builder(this, group.name);
            bind(builder.group(), group.captionKey);
            for (const FormLine& line : group.lines) {
                QList<QWidget*> widgets;
                for (const char* name : line.controls) {
                    if (!widgets.isEmpty() && line.separatorText != nullptr) {
                        const QByteArray separator =
                            QByteArray(line.separatorName) + '_' + QByteArray::number(widgets.size() / 2 + 1);
                        QLabel* between = builder.label(separator.constData());
                        between->setText(QString::fromUtf8(line.separatorText));
                        widgets.append(between);
                    }
                    const QString control = QString::fromLatin1(name);
                    const ControlSchema* schema = schema_.Control(control);
                    if (schema == nullptr)
                        fail(QStringLiteral("shows %1, which its schema does not declare").arg(control));
                    if (placed.contains(control))
                        fail(QStringLiteral("shows %1 twice").arg(control));
                    placed.insert(control);
                    widgets.append(newControl(*schema));
                }
                if (line.label == nullptr) {
                    if (widgets.size() != 1 || !qobject_cast<QCheckBox*>(widgets.front()))
                        fail(QStringLiteral("has a line without a label that is not one check box"));
                    bind(widgets.front(), line.captionKey);
                    builder.wholeLine(widgets.front());
                    continue;
                }
                QLabel* label = builder.label(line.label);
                bind(label, line.captionKey);
                QLabel* hint = nullptr;
                if (line.hint != nullptr) {
                    hint = builder.label(line.hint);
                    if (line.hintText != nullptr)
                        hint->setText(QString::fromUtf8(line.hintText));
                    bind(hint, line.hintKey);
                }
                builder.line(label, widgets, hint);
            }
            stack->addWidget(builder.group());
        }
        stack->addStretch(1);
        columns->addLayout(stack.release());
    }
    for (const ControlSchema& control : schema_.controls) {
        if (!placed.contains(control.name))
            fail(QStringLiteral("does not show %1").arg(control.name));
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnSet);
    buttons->addWidget(btnClose);

    auto* form = new QVBoxLayout(this);
    form->addLayout(columns.release());
    form->addLayout(buttons);
    // Fixed size: the window takes the size its captions need in the current language.
    form->setSizeConstraint(QLayout::SetFixedSize);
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

void ParameterForm::fillLists()
{
    const QString& printer = ctx_.printer.ActivePrinter.PrinterName;
    const std::vector<ControlSchema> offered = ControlsFor(schema_, {printer, ctx_.catalogue, ctx_.texts});
    for (const ControlSchema& control : offered) {
        if (control.kind != ControlKind::List)
            continue;
        auto* combo = Control<QComboBox>(control.name);
        combo->clear();
        combo->addItems(control.items);
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
}

void ParameterForm::FormShow()
{
    setWindowIcon(QIcon(ctx_.env.IconPath()));
    InitLanguage();
    try {
        ApplyFontSettings(this, ctx_.texts);
    } catch (const ConversionError& error) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.Describe(ctx_.texts));
        centreOnScreen();
        return;
    }
    fillLists();
    centreOnScreen();
    block_ = QByteArray(ParameterBlockSize, '\0');
    const FormBlockRead read = ReadFormBlock(ctx_.printer, schema_);
    blockRead_ = read.Ok();
    if (read.ownPortStep) {
        // The form's own steps before the read failed: nothing was read, so no list
        // claims a setting of the printer.
        readFailure_ = LibraryErrorText(ctx_.texts, read.reason, read.code);
        ctx_.ShowLibraryError(read.reason.toLatin1().constData(), read.code, schema_.library);
        for (const ControlSchema& control : schema_.controls) {
            if (control.kind == ControlKind::List)
                Control<QComboBox>(control.name)->setCurrentIndex(-1);
        }
        return;
    }
    if (blockRead_) {
        block_ = read.block;
    } else {
        readFailure_ = ctx_.texts.Global(read.reason);
        // Closed while it read: the user asked for no answer, and no failure happened.
        if (ctx_.pause.Interrupted())
            return;
        // What the port said helps only when the library failed, not when the data did.
        const QString details =
            read.code != 0 ? ctx_.printer.LastErrorDescription(schema_.library) : QString();
        ctx_.ShowError(readFailure_, details);
    }
    SplitSetting();
    // The form opens on its first setting, not on Set: a stray Enter or Space must not
    // write the printer's settings.
    for (const ControlSchema& control : schema_.controls) {
        QWidget* widget = controls_.Widget(control.name);
        if (widget != nullptr && widget->isEnabled()) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void ParameterForm::InitLanguage()
{
    for (const Caption& caption : captions_) {
        const QString key = QString::fromLatin1(caption.key);
        const QString text = key.startsWith(u'_') ? ctx_.texts.Global(key) : ctx_.texts.TextOf(key);
        if (caption.widget == this)
            setWindowTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(caption.widget))
            label->setText(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(caption.widget))
            button->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(caption.widget))
            group->setTitle(text);
    }
}

void ParameterForm::SplitSetting()
{
    ppu::SplitSetting(schema_.layout, block_, controls_);
    AfterSplit();
}

void ParameterForm::ReplacePrintSetting()
{
    ppu::ReplacePrintSetting(schema_.layout, controls_, block_);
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
    if (!BeforeReplace())
        return;
    QString refused;
    try {
        CheckNumberLimits(schema_, controls_, &refused);
    } catch (const ConversionError& error) {
        // The box the value came from is named and takes the focus, for the user to mend it.
        NumericBox::Refuse(controls_.Widget(refused), error.Describe(ctx_.texts), ctx_.messages, ctx_.texts);
        return;
    }
    try {
        CheckTextFields(schema_, controls_, &refused);
    } catch (const ConversionError& error) {
        NumericBox::Refuse(controls_.Widget(refused), error.Describe(ctx_.texts), ctx_.messages, ctx_.texts);
        return;
    }
    try {
        ReplacePrintSetting();
    } catch (const ConversionError& error) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.Describe(ctx_.texts));
        return;
    }
    const BlockExchangeResult written = WriteParameterBlock(ctx_.printer, schema_.library, block_);
    if (written.reason == u"_Err_OpenPort") {
        // The code comes first here: "-6:" and the message.
        ctx_.ShowError(QString::number(written.code) + QLatin1Char(':') + Global("_Err_OpenPort"),
                       ctx_.printer.LastErrorDescription(schema_.library));
    }
    if (written.Ok())
        ctx_.messages.Information(Global("_MSG_Title_Message"), Global("_ParaSet_OK"));
    else if (ctx_.pause.Interrupted()) // the block went out, its answer was not waited for
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_ParaSet_Stopped"));
    else
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ParaSet"));
    accept();
}

void ParameterForm::btnCloseClick()
{
    reject();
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
