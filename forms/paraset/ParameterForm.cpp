/*
 * Runs the dialog that edits a printer's parameter block. Construction turns the declaration into
 * widgets and layouts and checks it against the schema; the first show then sets captions and
 * fonts, fills the lists for the active printer and reads the block. From there block_ is the
 * shared state: its bytes are spread over the controls, and Set stores the controls back into it
 * and sends it. The blockRead_ flag guards Set and the file actions, which need a block that came
 * from the printer. Loading and comparing measure a file against that same block.
 */
#include "ParameterForm.h"

#include "ComboSelection.h"
#include "FontSettings.h"
#include "FormBlock.h"
#include "GroupBuilder.h"
#include "NumericBox.h"
#include "ParameterExchange.h"
#include "QtServices.h"
#include "SettingValues.h"
#include "SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace ppu {

// Keeps references to ctx and schema, so both must outlive the form. The virtual hooks are not
// called from here, because a derived form's overrides are not in place during construction; they
// run from the first show on.
ParameterForm::ParameterForm(FormContext& ctx, const FormSchema& schema, const FormDeclaration& declaration)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      ctx_(ctx), btnSet(new QPushButton(this)), btnClose(new QPushButton(this)),
      btnSaveFile(new QPushButton(this)), btnLoadFile(new QPushButton(this)),
      btnCompareFile(new QPushButton(this)), schema_(schema)
{
    setModal(true);
    setObjectName(QStringLiteral("frmParaSet_") + schema.family);
    btnSet->setObjectName(QStringLiteral("btnSet"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // QDialog makes its push buttons auto-default, so Enter in a text box would press one of them.
    // This is turned off here and for the file buttons below.
    btnSet->setAutoDefault(false);
    btnClose->setAutoDefault(false);
    MarkStopControl(btnClose); // takes clicks while the form waits for the printer
    connect(btnSet, &QPushButton::clicked, this, &ParameterForm::btnSetClick);
    connect(btnClose, &QPushButton::clicked, this, &ParameterForm::btnCloseClick);
    btnSaveFile->setObjectName(QStringLiteral("btnSaveFile"));
    btnLoadFile->setObjectName(QStringLiteral("btnLoadFile"));
    btnCompareFile->setObjectName(QStringLiteral("btnCompareFile"));
    for (QPushButton* button : {btnSaveFile, btnLoadFile, btnCompareFile})
        button->setAutoDefault(false);
    connect(btnSaveFile, &QPushButton::clicked, this, &ParameterForm::btnSaveFileClick);
    connect(btnLoadFile, &QPushButton::clicked, this, &ParameterForm::btnLoadFileClick);
    connect(btnCompareFile, &QPushButton::clicked, this, &ParameterForm::btnCompareFileClick);
    // Comes last because it binds captions to the buttons and places them in the layout. If it
    // throws, the QDialog base is destroyed and takes the widgets parented to it along.
    build(declaration);
}

// Makes the widget for one schema entry and registers it in controls_ under the schema's name,
// which is how the layout code, Control<T>() and the marking of differences find it again. The
// form is its parent and frees it.
QWidget* ParameterForm::newControl(const ControlSchema& schema)
{
    QWidget* widget = nullptr;
    switch (schema.kind) {
    case ControlKind::List: {
        auto* combo = new QComboBox(this);
        combo->addItems(schema.items);
        // fillLists() replaces these items when the form is shown, so the width has to follow the
        // contents rather than stay at a first measurement.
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
        // The widget is a plain QLineEdit, as for a text box; the rule attached here is what sets
        // a number box apart.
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

// Records which language key feeds which widget; InitLanguage() sets the text later. A null key
// binds nothing, so the widget keeps the text it has. The pointer is stored and not the
// characters, so the key strings must live as long as the form.
void ParameterForm::bind(QWidget* widget, const char* key)
{
    if (key != nullptr)
        captions_.append({widget, key});
}

void ParameterForm::build(const FormDeclaration& declaration)
{
    // A declaration that does not match its schema is a programming error, hence std::logic_error.
    // It is not caught here and leaves through the constructor.
    const auto fail = [this](const QString& what) {
        throw std::logic_error(("the form " + schema_.formClass + " " + what).toStdString());
    };
    bind(this, "_ParaSet");
    bind(btnSet, "_Set");
    bind(btnClose, "_Close");
    bind(btnSaveFile, "ParaFile_Save");
    bind(btnLoadFile, "ParaFile_Load");
    bind(btnCompareFile, "ParaFile_Compare");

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
                int position = 0;
                for (const char* name : line.controls) {
                    // Separators stand between controls, so the first control of a line gets none.
                    // They count in widgets too: before the second control the size is 1 and the
                    // name ends in _1 (1 / 2 + 1), before the third it is 3 and the name ends in
                    // _2.
                    if (!widgets.isEmpty() && line.separatorText != nullptr) {
                        const QByteArray separator =
                            QByteArray(line.separatorName) + '_' + QByteArray::number(widgets.size() / 2 + 1);
                        QLabel* between = builder.label(separator.constData());
                        between->setText(QString::fromUtf8(line.separatorText));
                        widgets.append(between);
                    }
                    const QString control = QString::fromLatin1(name);
                    const ControlSchema* schema = schema_.Control(control);
                    // Both checks come before the widget is made: a name unknown to the schema has
                    // no kind to build from, and a control placed twice would give two widgets one
                    // name.
                    if (schema == nullptr)
                        fail(QStringLiteral("shows %1, which its schema does not declare").arg(control));
                    if (placed.contains(control))
                        fail(QStringLiteral("shows %1 twice").arg(control));
                    placed.insert(control);
                    // A control alone on its line gets position 0. Three side by side share one
                    // caption key and get 1, 2 and 3, which CaptionOf() uses to tell them apart.
                    controlCaptions_.insert(control,
                                            {line.captionKey, line.controls.size() > 1 ? ++position : 0});
                    widgets.append(newControl(*schema));
                }
                // Without a label the check box carries the caption itself, so it must be the
                // line's sole widget. InitLanguage() sets no text on a line edit or a list, and
                // their caption would be lost.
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
                // A hint can have fixed text, a language key or both. With both, the key's text
                // replaces the fixed one when InitLanguage() runs; without a key the fixed text
                // stays.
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
        // The stretch takes up spare height, so a short column keeps its groups at the top beside
        // a taller one.
        stack->addStretch(1);
        // addLayout() takes ownership, so the unique_ptr must let go of the layout or it would be
        // deleted twice.
        columns->addLayout(stack.release());
    }
    // The checks above make sure that a shown control is in the schema; this one makes sure of the
    // reverse. markDifferences() and MarkedControls() rely on it when they use a widget found by
    // its schema name without a null check.
    for (const ControlSchema& control : schema_.controls) {
        if (!placed.contains(control.name))
            fail(QStringLiteral("does not show %1").arg(control.name));
    }

    // Nothing calls fail() from here on, so plain pointers are enough until the form's own layout
    // takes both over.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveFile);
    buttons->addWidget(btnLoadFile);
    buttons->addWidget(btnCompareFile);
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

// Loads the form on its first show only; a later show event must not read the printer again over
// the user's edits. The flag is set before FormShow(), which can open message boxes, so that a
// show event arriving meanwhile does not start it a second time.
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
    // Kept in a member because saving, loading and comparing files must judge values by the same
    // lists the user sees, not by the schema's general ones.
    offered_ = ControlsFor(schema_, {printer, ctx_.catalogue, ctx_.texts});
    for (const ControlSchema& control : offered_) {
        if (control.kind != ControlKind::List)
            continue;
        auto* combo = Control<QComboBox>(control.name);
        // newControl() has already put the schema's items in, so they are cleared first; otherwise
        // the printer's items would be appended to them.
        combo->clear();
        combo->addItems(control.items);
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
}

// The order matters: captions, fonts and list items change the size of the window, so they come
// before it is centred, and the lists must hold their items before SplitSetting() can select one.
void ParameterForm::FormShow()
{
    setWindowIcon(QIcon(ctx_.env.IconPath()));
    InitLanguage();
    try {
        ApplyFontSettings(this, ctx_.texts);
    } catch (const ConversionError& error) {
        // The show ends here without a read. blockRead_ stays false, so Set and the file buttons
        // refuse to work.
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.Describe(ctx_.texts));
        centreOnScreen();
        return;
    }
    fillLists();
    centreOnScreen();
    // Most failed reads still go on to SplitSetting(), which then gets a block of full size
    // holding zero bytes instead of an empty array.
    block_ = QByteArray(ParameterBlockSize, '\0');
    const FormBlockRead read = ReadFormBlock(ctx_.printer, schema_);
    blockRead_ = read.Ok();
    if (read.ownPortStep) {
        // The form's own steps before the read failed: nothing was read, so no list
        // claims a setting of the printer.
        readFailure_ = OutcomeText(ctx_.texts, read.outcome);
        ctx_.ShowOutcome(read.outcome);
        for (const ControlSchema& control : schema_.controls) {
            if (control.kind == ControlKind::List)
                Control<QComboBox>(control.name)->setCurrentIndex(-1);
        }
        return;
    }
    if (blockRead_) {
        block_ = read.block;
    } else {
        // Stored before the return below, so that Set and the file buttons can still give the
        // reason when they refuse.
        readFailure_ = OutcomeText(ctx_.texts, read.outcome, CodeInMessage::Left);
        // Closed while it read: the user asked for no answer, and no failure happened.
        if (ctx_.pause.Interrupted())
            return;
        // What the port said comes with a failure of the library, not with wrong data.
        ctx_.ShowOutcome(read.outcome, CodeInMessage::Left);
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
        // The prefix of the key picks the lookup: "_Set" goes to Global(), "ParaFile_Save" to
        // TextOf().
        const QString text = key.startsWith(u'_') ? ctx_.texts.Global(key) : ctx_.texts.TextOf(key);
        // The form is tested first because its caption is the window title. QAbstractButton below
        // covers push buttons and check boxes alike.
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
    // The qualifier is needed: inside the class the plain name finds this member, which hides the
    // namespace's function.
    ppu::SplitSetting(schema_.layout, block_, controls_);
    AfterSplit();
}

// Stores the controls without the checks of storeControls(), which is the way Set and saving take.
void ParameterForm::ReplacePrintSetting()
{
    ppu::ReplacePrintSetting(schema_.layout, controls_, block_);
}

// Stores the controls into the block, sends it and reports the outcome. A form without a printer's
// block closes with the reason of the failed read, a refused value keeps it open, and after a
// write it closes.
void ParameterForm::btnSetClick()
{
    // A block that never came from the printer holds zero bytes where the printer keeps
    // settings this form does not show; sending it would wipe them.
    if (!blockRead_) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ReadData"), readFailure_);
        reject();
        return;
    }
    // Stores straight into block_, unlike saving, because these are the bytes to send.
    if (!storeControls(block_))
        return;
    const BlockExchangeResult written = WriteParameterBlock(ctx_.printer, schema_.library, block_);
    if (written.outcome.step == ExchangeStep::OpenPort) {
        // The code comes first here: "-6:" and the message.
        ctx_.ShowError(QString::number(written.outcome.code) + QLatin1Char(':') +
                           ctx_.texts.Global(OutcomeKey(written.outcome.step)),
                       written.outcome.description);
    }
    if (written.Ok())
        ctx_.messages.Information(Global("_MSG_Title_Message"), Global("_ParaSet_OK"));
    else if (ctx_.pause.Interrupted()) // the block went out, its answer was not waited for
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_ParaSet_Stopped"));
    else
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ParaSet"));
    // Reached after an unsuccessful write too: the user has been told, and the form closes either
    // way.
    accept();
}

// Runs the form's own rules first, then the number limits, then the text fields, and stores last,
// so a value refused by a check leaves the block as it was. Set passes block_ itself and saving
// passes a copy.
bool ParameterForm::storeControls(QByteArray& block)
{
    if (!BeforeReplace())
        return false;
    QString refused;
    try {
        CheckNumberLimits(schema_, controls_, &refused);
    } catch (const ConversionError& error) {
        // The box the value came from is named and takes the focus, for the user to mend it.
        NumericBox::Refuse(controls_.Widget(refused), error.Describe(ctx_.texts), ctx_.messages, ctx_.texts);
        return false;
    }
    try {
        CheckTextFields(schema_, controls_, &refused);
    } catch (const ConversionError& error) {
        NumericBox::Refuse(controls_.Widget(refused), error.Describe(ctx_.texts), ctx_.messages, ctx_.texts);
        return false;
    }
    try {
        ppu::ReplacePrintSetting(schema_.layout, controls_, block);
    } catch (const ConversionError& error) {
        // This step names no control, so the message stands alone and no box takes the focus.
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.Describe(ctx_.texts));
        return false;
    }
    return true;
}

// Tells the user itself, so a caller just returns on false.
bool ParameterForm::requireBlockRead()
{
    // Without the printer's block there is nothing to keep the bytes this form does not
    // show, and nothing to compare with.
    if (!blockRead_)
        ctx_.messages.Error(Global("_MSG_Title_Error"), Global("_Err_ReadData"), readFailure_);
    return blockRead_;
}

void ParameterForm::btnSaveFileClick()
{
    if (!requireBlockRead())
        return;
    // What the form shows is saved, stored into the printer's block as Set would store it.
    QByteArray block = block_;
    // Working on a copy keeps the user's edits out of block_, so a later load or comparison still
    // measures against what the printer holds.
    if (!storeControls(block))
        return;
    // Done before the description is made, so that the description and the file come from the same
    // bytes.
    block = SealedBlock(block);
    const QString path = ctx_.files.SaveFile(ctx_.texts.TextOf(QStringLiteral("ParaFile_Save")),
                                             ctx_.texts.TextOf(QStringLiteral("ParaFile_Filter")));
    // An empty path ends the save without a message.
    if (path.isEmpty())
        return;
    const ActivePrinterRecord& printer = ctx_.printer.ActivePrinter;
    const QJsonObject description =
        DescribeSettings(schema_, offered_, block, printer.PrinterName, printer.LibraryModel);
    const SettingsFileProblem problem =
        SaveSettingsFile(path, block, SettingsFileDescription(description, block));
    if (!problem.Ok()) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), ProblemText(ctx_.texts, problem));
        return;
    }
    // Two files are written, the block and its description, so the message names both paths.
    ctx_.messages.Information(
        Global("_MSG_Title_Message"),
        ProblemText(ctx_.texts, {"Cli_BackedUp", {path, SettingsDescriptionPath(path)}}));
}

// Asks for the path only once a printer's block is there, then loads the file and checks its
// values against the offered lists. Every way out but the last returns an empty array, which is
// the callers' sign to stop; a message has been shown where one was due.
QByteArray ParameterForm::chooseSettingsFile(const char* titleKey)
{
    if (!requireBlockRead())
        return {};
    const QString path = ctx_.files.OpenFile(ctx_.texts.TextOf(QString::fromLatin1(titleKey)),
                                             ctx_.texts.TextOf(QStringLiteral("ParaFile_Filter")));
    if (path.isEmpty())
        return {};
    const LoadedSettings loaded = LoadSettingsFile(path, schema_);
    if (!loaded.problem.Ok()) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), ProblemText(ctx_.texts, loaded.problem));
        return {};
    }
    // A value no list offers would be shown, and so written, as another one.
    if (const SettingRefusal unoffered = UnofferedValue(schema_, offered_, loaded.block);
        unoffered.Refused()) {
        ctx_.messages.Error(
            Global("_MSG_Title_Error"),
            ProblemText(ctx_.texts,
                        {"Cli_Err_BackupValue", {path, ProblemText(ctx_.texts, RefusalProblem(unoffered))}}));
        return {};
    }
    return loaded.block;
}

void ParameterForm::btnLoadFileClick()
{
    const QByteArray saved = chooseSettingsFile("ParaFile_Load");
    if (saved.isEmpty())
        return;
    QByteArray shown;
    try {
        // Lays the file's settings over the printer's block. A value that cannot be converted ends
        // the load here, before a control has changed.
        shown = SettingsOverBlock(schema_, offered_, saved, block_);
    } catch (const ConversionError& error) {
        ctx_.messages.Error(Global("_MSG_Title_Error"), error.Describe(ctx_.texts));
        return;
    }
    // The form shows the file's settings; the printer's block stays what Set stores them
    // into, so bytes the form does not edit keep the printer's values.
    ppu::SplitSetting(schema_.layout, shown, controls_);
    // The member SplitSetting() would show block_, so it is bypassed here and the form's own rules
    // have to be run separately.
    AfterSplit();
    markDifferences(shown);
}

// Goes through the whole schema and not just the differences, so marks of an earlier load are
// cleared. If one file differs in A and the next in B, A loses its colour and tip when B gets
// them.
void ParameterForm::markDifferences(const QByteArray& shownBlock)
{
    QSet<QString> differing;
    for (const SettingDifference& d : CompareSettings(schema_, offered_, block_, shownBlock))
        differing.insert(d.control);
    const QString tip = ctx_.texts.TextOf(QStringLiteral("ParaFile_Differs"));
    for (const ControlSchema& control : schema_.controls) {
        QWidget* widget = controls_.Widget(control.name);
        const bool marked = differing.contains(control.name);
        // The property is the record that MarkedControls() reads back; colour and tip are for the
        // user.
        widget->setProperty(DiffersProperty, marked);
        widget->setStyleSheet(marked ? QStringLiteral("background-color: #ffe08a;") : QString());
        widget->setToolTip(marked ? tip : QString());
    }
}

QStringList ParameterForm::MarkedControls() const
{
    QStringList marked;
    for (const ControlSchema& control : schema_.controls) {
        if (controls_.Widget(control.name)->property(DiffersProperty).toBool())
            marked << control.name;
    }
    return marked;
}

// Turns a caption into a name for use outside its line. "Speed:" at position 2 becomes "Speed
// (2)", at position 0 just "Speed". A control without a key, or with an empty caption, goes by its
// own name.
QString ParameterForm::CaptionOf(const QString& control) const
{
    const auto found = controlCaptions_.constFind(control);
    if (found == controlCaptions_.cend() || found->key == nullptr)
        return control;
    const QString key = QString::fromLatin1(found->key);
    QString caption = (key.startsWith(u'_') ? ctx_.texts.Global(key) : ctx_.texts.TextOf(key)).trimmed();
    // The second character is the full-width colon used in East Asian text.
    while (caption.endsWith(u':') || caption.endsWith(QChar(0xFF1A)))
        caption.chop(1);
    if (caption.isEmpty())
        caption = control;
    if (found->position > 0)
        caption += QStringLiteral(" (%1)").arg(found->position);
    return caption;
}

// A check box value is a word for the program, so "true" is shown as the text for on and anything
// else as the text for off. Other values, and those of a control the schema does not know, pass
// unchanged.
QString ParameterForm::shownValue(const ControlSchema* control, const QString& value) const
{
    if (control == nullptr || control->kind != ControlKind::CheckBox)
        return value;
    return ctx_.texts.TextOf(value == u"true" ? QStringLiteral("ParaFile_On")
                                              : QStringLiteral("ParaFile_Off"));
}

void ParameterForm::btnCompareFileClick()
{
    const QByteArray saved = chooseSettingsFile("ParaFile_Compare");
    if (saved.isEmpty())
        return;
    // Compares with the block held from the printer, not with edits still in the controls. The
    // first value of a difference is the printer's and the second the file's, matching the table's
    // columns.
    const std::vector<SettingDifference> differences = CompareSettings(schema_, offered_, block_, saved);
    auto* dialog = new QDialog(this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setObjectName(QStringLiteral("dlgCompareFile"));
    // The dialog outlives this function, since open() returns at once, so it has to free itself on
    // closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(ctx_.texts.TextOf(QStringLiteral("ParaFile_Compare")));
    auto* table = new QTableWidget(int(differences.size()), 3, dialog);
    table->setObjectName(QStringLiteral("tblDifferences"));
    table->setHorizontalHeaderLabels({ctx_.texts.TextOf(QStringLiteral("ParaFile_Setting")),
                                      ctx_.texts.TextOf(QStringLiteral("ParaFile_OnPrinter")),
                                      ctx_.texts.TextOf(QStringLiteral("ParaFile_InFile"))});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int row = 0; row < int(differences.size()); ++row) {
        const SettingDifference& d = differences[std::size_t(row)];
        const ControlSchema* control = schema_.Control(d.control);
        // The table takes ownership of its items.
        table->setItem(row, 0, new QTableWidgetItem(CaptionOf(d.control)));
        table->setItem(row, 1, new QTableWidgetItem(shownValue(control, d.first)));
        table->setItem(row, 2, new QTableWidgetItem(shownValue(control, d.second)));
    }
    // Runs after the rows are filled, because the widths come from their contents; the last column
    // then takes the remaining width.
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    auto* summary = new QLabel(dialog);
    summary->setObjectName(QStringLiteral("lblCompareSummary"));
    summary->setText(differences.empty()
                         ? ctx_.texts.TextOf(QStringLiteral("Cli_NoDifferences"))
                         : ctx_.texts.TextOf(QStringLiteral("ParaFile_DiffCount"))
                               .replace(QStringLiteral("%1"), QString::number(differences.size())));
    auto* close = new QPushButton(Global("_Close"), dialog);
    close->setObjectName(QStringLiteral("btnCloseCompare"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(summary);
    layout->addWidget(table);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->resize(560, 320);
    dialog->open();
}

void ParameterForm::btnCloseClick()
{
    reject();
}

void ParameterForm::centreOnScreen()
{
    // Captions, fonts and list items changed since the layout last looked: measure afresh.
    if (layout() != nullptr) {
        // An outer layout asks the inner ones for their sizes, so cached sizes there have to go as
        // well.
        for (QLayout* inner : findChildren<QLayout*>())
            inner->invalidate();
        layout()->invalidate();
        layout()->activate();
    }
    adjustSize();
    // move() sets the top left corner, so half the form is taken off the screen's centre: with
    // 1920 x 1040 available from 0,0 and a form of 600 x 400, (959, 519) minus (299, 199) gives
    // (660, 320). Without a screen the position stays as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace ppu
