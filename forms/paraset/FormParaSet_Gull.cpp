/*
 * Builds the Gull form from a static table and adds the handling of an address split over four
 * text boxes. The constructor collects the boxes in ipBoxes_ in address order, and the event
 * filter and the check before writing both work from that list. Typing a full stop moves on
 * through the boxes, a font change resizes them, and BeforeReplace stops the write when a part is
 * bad.
 */
#include "FormParaSet_Gull.h"

#include "FieldCoding.h"
#include "FormSchemas.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>

namespace ppu {
namespace {

const FormDeclaration& declaration()
{
    // The four address boxes share one caption and one line. Their names are repeated in the
    // constructor, so both places must change together.
    static const FormDeclaration form = {{
        {
            {"gpbBT",
             "_BTSet",
             {
                 Field("lblBTName", "_BTName", "txtBTName", "lblBTNameLen", "FormParaSet_Gull_lblBTNameLen"),
                 Field("lblBTPWD", "_BTPWD", "txtBTPWD", "lblBTPWDLen", "FormParaSet_Gull_lblBTPWDLen"),
                 Check("chkImportPassword", "FormParaSet_Gull_chkImportPassword"),
             }},
        },
        {
            {"gpbOther",
             "_Other",
             {
                 Field("lblCodepage", "FormParaSet_Gull_lblCodepage", "cmbCodepage"),
                 Field("lblDensity", "FormParaSet_Gull_lblDensity", "cmbDensity"),
                 Field("lblMenuLanguage", "FormParaSet_Gull_lblMenuLanguage", "cmbMenuLanguage"),
                 Field("lblPaperType", "FormParaSet_Gull_lblPaperType", "cmbPaperType"),
                 FieldWithUnit("lblStandBy", "FormParaSet_Gull_lblStandBy", "txtStandBy", "Label10",
                               "(1-99)Minutes"),
                 FieldWithUnit("lblPowerDown", "FormParaSet_Gull_lblPowerDown", "txtPowerDown", "Label16",
                               "(10-1000)Minutes"),
                 FieldWithUnit("lblADValue", "FormParaSet_Gull_lblADValue", "txtADValue", "Label18",
                               "(0-4095)"),
                 Fields("lblIP", "FormParaSet_Gull_lblIP", {"txtIP1", "txtIP2", "txtIP3", "txtIP4"}, "Label5",
                        "."),
             }},
        },
    }};
    return form;
}

} // namespace

T_frmParaSet_Gull::T_frmParaSet_Gull(FormContext& ctx) : ParameterForm(ctx, GullFormSchema(), declaration())
{
    // The order matters: an index in ipBoxes_ is the position of the part in the address.
    for (const char* name : {"txtIP1", "txtIP2", "txtIP3", "txtIP4"}) {
        auto* box = Control<QLineEdit>(QString::fromLatin1(name));
        // The address keeps three digits per part: a longer part cannot be typed.
        box->setMaxLength(3);
        fitAddressBox(box);
        // Qt calls the filter installed last first, so installing it after the base constructor
        // lets the full stop be seen before filters set up there.
        box->installEventFilter(this);
        ipBoxes_.append(box);
    }
}

void T_frmParaSet_Gull::fitAddressBox(QLineEdit* box)
{
    // Room for three digits, the cursor and the box's frame rather than the width of a
    // text box, so that the four parts fit one line of ordinary width.
    box->setMaximumWidth(QWIDGETSIZE_MAX);
    const QFontMetrics metrics = box->fontMetrics();
    // A QLineEdit's size hint allows for 17 letters x, so taking them off leaves the frame and
    // margins. With x 7 pixels wide and a hint of 131, the frame is 131 - 119 = 12; with digits of
    // 8 pixels the box becomes 12 + 32 = 44 wide.
    const int frame = box->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    box->setFixedWidth(frame + metrics.horizontalAdvance(QStringLiteral("0000")));
}

bool T_frmParaSet_Gull::CheckIPNumber(QChar typed)
{
    if (typed != u'.')
        return false;
    focusNextChild();
    return true;
}

bool T_frmParaSet_Gull::eventFilter(QObject* watched, QEvent* event)
{
    // The fixed width was measured with the old font, so it is measured again.
    if (event->type() == QEvent::FontChange && ipBoxes_.contains(watched))
        fitAddressBox(static_cast<QLineEdit*>(watched));
    if (event->type() == QEvent::KeyPress && ipBoxes_.contains(watched)) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // The size test comes first because arrows and similar keys have no text, and front()
        // needs at least one character.
        if (text.size() == 1 && CheckIPNumber(text.front()))
            return true;
    }
    return ParameterForm::eventFilter(watched, event);
}

bool T_frmParaSet_Gull::BeforeReplace()
{
    QStringList octets;
    for (const QLineEdit* box : ipBoxes_)
        octets.append(box->text());
    const int bad = FirstBadOctet(octets);
    if (bad < 0)
        return true;
    ipBoxes_[bad]->setFocus(Qt::OtherFocusReason);
    ipBoxes_[bad]->selectAll();
    ctx_.messages.Error(Global("_MSG_Title_Error"),
                        ctx_.texts.TextOf(QStringLiteral("FormParaSet_Gull_ErrIPOctet"))
                            .arg(QString::number(bad + 1), octets[bad]));
    return false;
}

} // namespace ppu
