// What holds for every parameter form: it is built from its schema and its declaration,
// every input control is a control of its schema and bound by its layout, and every caption
// key it binds is in each section of the delivered language file.
#include "IniFile.h"
#include "ParameterFamilies.h"
#include "ParasetFixture.h"

#include <QCheckBox>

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
