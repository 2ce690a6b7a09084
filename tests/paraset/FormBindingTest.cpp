// What holds for every parameter form: it is built from its schema and its declaration,
// every input control is a control of its schema and bound by its layout, and every caption
// key it binds is in each section of the delivered language file.
#include "ConversionError.h"
#include "FieldCoding.h"
#include "IniFile.h"
#include "ParameterFamilies.h"
#include "ParasetFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QtTest/QTest>

namespace ppu::test {
namespace {

class FormBinding : public ParasetFixture, public ::testing::WithParamInterface<const FormSchema*> {};

TEST_P(FormBinding, InputControlsAreTheSchemasControlsAndEveryCaptionKeyIsDelivered)
{
    const FormSchema& schema = *GetParam();
    EXPECT_TRUE(FormSchemaProblems(schema).isEmpty()) << FormSchemaProblems(schema).join(u'\n').toStdString();

    Open(schema, SealedBlock(QByteArray(1, '\x78')));
    // The form opens on its first setting; Set never holds the focus, so a stray Enter
    // or Space cannot write.
    ASSERT_NE(form->focusWidget(), nullptr);
    EXPECT_EQ(form->focusWidget()->objectName(), schema.controls.front().name);
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("btnSet"))->isDefault());
    QStringList inputs;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if ((qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w)) &&
            !w->objectName().startsWith(u"qt_"))
            inputs << w->objectName();
    }
    QStringList declared;
    for (const ControlSchema& control : schema.controls)
        declared << control.name;
    inputs.sort();
    declared.sort();
    EXPECT_EQ(inputs, declared);

    // Lists show what the schema offers (code-page lists filled at the show).
    for (const ControlSchema& control : schema.controls) {
        if (control.kind != ControlKind::List)
            continue;
        const QComboBox* list = form->Control<QComboBox>(control.name);
        if (control.codePages == CodePageList::Default)
            EXPECT_EQ(list->count(), 46) << control.name.toStdString();
        else if (!control.items.isEmpty()) {
            EXPECT_EQ(list->count(), control.items.size()) << control.name.toStdString();
        }
    }

    const QString language = BinDir() + QStringLiteral("/files/UtilityForMobileLanguage.ini");
    for (const char* section : {"2052", "1033", "1028", "1041"}) {
        for (const ParameterForm::Caption& caption : form->Captions()) {
            EXPECT_FALSE(
                IniFile::ReadValue(language, QLatin1String(section), QLatin1String(caption.key)).isEmpty())
                << "section " << section << " lacks " << caption.key << " of "
                << caption.widget->objectName().toStdString();
        }
    }
}

// Every way out of a numeric box meets its rule: Enter clamps as leaving does (and writes
// nothing: Set is no default button), a value that never met it is refused at Set with
// the box in the focus, and the editing keys keep their meaning.
TEST_P(FormBinding, NumericBoxesKeepTheirRuleOnEveryWayOut)
{
    const FormSchema& schema = *GetParam();
    Open(schema, SealedBlock(QByteArray(1, '\x78')));
    QApplication::setActiveWindow(form.get());
    QLineEdit* box = nullptr;
    NumericRule rule;
    for (const FieldRow& row : schema.layout) {
        const ControlSchema* control = schema.Control(row.controls.front());
        if (row.coding.kind == CodingKind::Number && row.writeOrder != NotWritten && control->rule.clamp &&
            form->Control<QWidget>(control->name)->isEnabled()) {
            box = form->Control<QLineEdit>(control->name);
            rule = control->rule;
            break;
        }
    }
    ASSERT_NE(box, nullptr) << "the form shows no numeric box with limits";
    const QString over = QString::number(rule.upper + 1);
    const QString upper = QString::number(rule.upper);
    FakePrinterLibrary& library = LibraryOf(schema);
    library.Clear();
    messages.Clear();

    box->setFocus(Qt::TabFocusReason);
    box->clear();
    QTest::keyClicks(box, over);
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(box->text(), upper);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(library.Writes().isEmpty());
    EXPECT_TRUE(messages.boxes.isEmpty()) << messages.Last().text.toStdString();

    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(box->selectedText(), upper);

    // Typed elsewhere (the box never left): Set refuses it and hands the box the focus. An
    // address the form checks first is made whole.
    for (const char* part : {"txtIP1", "txtIP2", "txtIP3", "txtIP4"}) {
        if (schema.Control(QString::fromLatin1(part)) != nullptr)
            Box(part)->setText(QStringLiteral("1"));
    }
    Child<QPushButton>("btnClose")->setFocus(Qt::TabFocusReason);
    box->setText(over);
    form->btnSetClick();
    EXPECT_TRUE(library.Writes().isEmpty());
    ASSERT_EQ(messages.boxes.size(), 1);
    EXPECT_TRUE(messages.Last().text.endsWith(
        QStringLiteral("Out of range: %1 (%2-%3)").arg(over).arg(rule.lower).arg(rule.upper)))
        << messages.Last().text.toStdString();
    // The test language names the Plover captions by their keys: the refusal names the box.
    if (schema.family == u"Plover") {
        EXPECT_EQ(messages.Last().text,
                  QStringLiteral("FormParaSet_Plover_lblStandBy: Out of range: 65536 (0-65535)"));
    }
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(box->selectedText(), over);
    EXPECT_TRUE(form->isVisible());

    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(library.Writes().isEmpty());
}

// A box whose caption promises ASCII takes nothing else: Set refuses a Latin-1 letter
// (which the printer would store, but another device shows as something else), says
// how many characters the box takes, names the box and hands it the focus.
TEST_P(FormBinding, AnAsciiBoxRefusesOtherCharactersAtSet)
{
    const FormSchema& schema = *GetParam();
    Open(schema, SealedBlock(QByteArray(1, '\x78')));
    QApplication::setActiveWindow(form.get());
    const FieldRow* ascii = nullptr;
    for (const FieldRow& row : schema.layout) {
        if (row.coding.ascii && form->Control<QWidget>(row.controls.front())->isEnabled()) {
            ascii = &row;
            break;
        }
    }
    if (ascii == nullptr)
        GTEST_SKIP() << "the form shows no box that promises ASCII";
    QLineEdit* box = form->Control<QLineEdit>(ascii->controls.front());
    FakePrinterLibrary& library = LibraryOf(schema);
    // The numbers, which the form checks first, are made to meet their rules.
    for (const ControlSchema& control : schema.controls) {
        if (control.kind == ControlKind::NumberBox)
            form->Control<QLineEdit>(control.name)->setText(QString::number(std::max(control.rule.lower, 1)));
    }
    const QString typed = QStringLiteral("Caf\u00e9");
    const struct {
        QString text;
        bool taken;
    } cases[] = {{typed, false}, {QStringLiteral("Cafe~1"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        library.Clear();
        messages.Clear();
        Child<QPushButton>("btnClose")->setFocus(Qt::TabFocusReason);
        box->setText(c.text);
        form->btnSetClick();
        if (c.taken) {
            EXPECT_FALSE(library.Writes().isEmpty());
            continue;
        }
        EXPECT_TRUE(library.Writes().isEmpty());
        ASSERT_EQ(messages.boxes.size(), 1);
        const QString reason = ConversionError(QStringLiteral("_Err_AsciiTextNotKept"), typed,
                                               QString::number(TextCapacity(*ascii)))
                                   .Describe(texts);
        EXPECT_TRUE(reason.contains(u"ASCII")) << reason.toStdString();
        EXPECT_TRUE(messages.Last().text.endsWith(reason)) << messages.Last().text.toStdString();
        EXPECT_NE(messages.Last().text, reason) << "the refusal names no box";
        EXPECT_TRUE(box->hasFocus());
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, FormBinding, ::testing::ValuesIn(AllFormSchemas()),
                         [](const ::testing::TestParamInfo<const FormSchema*>& info) {
                             return info.param->family.toStdString();
                         });

// A form whose declaration and schema disagree is not built.
class MisdeclaredForm : public ParameterForm {
public:
    MisdeclaredForm(FormContext& ctx, const FormSchema& schema, const FormDeclaration& declaration)
        : ParameterForm(ctx, schema, declaration)
    {
    }
};

TEST_F(ParasetFixture, ADeclarationThatDisagreesWithItsSchemaStopsTheForm)
{
    FormSchema schema;
    schema.family = QStringLiteral("Test");
    schema.formClass = QStringLiteral("T_frmParaSet_Test");
    schema.controls = {TextControl("txtName"), CheckControl("chkOn")};
    const auto group = [](std::vector<FormLine> lines) {
        return FormDeclaration{{{FormGroup{"gpbOther", "_Other", std::move(lines)}}}};
    };
    const FormLine name = ppu::Field("lblName", "_BTName", "txtName");
    const FormLine on = ppu::Check("chkOn", "_Set");
    const struct {
        const char* what;
        FormDeclaration declaration;
    } cases[] = {
        {"unknown control", group({ppu::Field("lblName", "_BTName", "txtNmae"), on})},
        {"control shown twice", group({name, ppu::Field("lblAgain", "_BTName", "txtName"), on})},
        {"control not shown", group({name})},
        {"unlabelled text box", group({ppu::Check("txtName", "_Set"), on})},
    };
    for (const auto& c : cases)
        EXPECT_THROW(MisdeclaredForm(ctx, schema, c.declaration), std::logic_error) << c.what;
    EXPECT_NO_THROW(MisdeclaredForm(ctx, schema, group({name, on})));
}

} // namespace
} // namespace ppu::test
