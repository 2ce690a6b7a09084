/*
 * Prints a typed text on a label whose width and height the user enters in two number fields. The
 * first showing attaches a NumericBox to each field, with limits taken from PaperWidth, so the
 * owner has to set PaperWidth before then. Each showing also loads the captions and lays the size
 * rows out again, since caption widths depend on the language. Printing checks both fields first,
 * then sends the text and sizes to PrintLabelTestText and reports the result through
 * ReportTestText.
 */
#include "FormPrintText_Label.h"

#include "DialogSupport.h"
#include "FormPrintText.h"
#include "NumericBox.h"
#include "QtServices.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

#include <algorithm>

namespace ppu {
namespace {

constexpr int Margin = 12;
constexpr int Gap = 6;
constexpr int FieldWidth = 56;
constexpr int RowHeight = 24;

// Places a caption at x, centred on its field's height.
void besideField(QLabel* label, const QWidget* field, int x)
{
    // Only x is set here; the vertical place comes from CentreOnField, so the field must already
    // stand in its row.
    label->move(x, label->y());
    CentreOnField(label, field);
}

} // namespace

T_frmPrintTextLabel::T_frmPrintTextLabel(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmPrintTextLabel"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setWindowTitle(QStringLiteral("打印测试文本"));

    lblContent = Named(new QLabel(QStringLiteral("请输入您要打印的文字：(长度<5000)"), this), "lblContent");
    lblContent->setGeometry(Margin, 10, ClientWidth - 2 * Margin, 20);
    txtPrintText = Named(new QPlainTextEdit(this), "txtPrintText");
    txtPrintText->setGeometry(Margin, 34, ClientWidth - 2 * Margin, 100);
    txtPrintText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TabMovesFocus(txtPrintText);

    lblPrintableWidth = Named(new QLabel(QStringLiteral("可打印宽度："), this), "lblPrintableWidth");
    txtPrintableWidth =
        Named(new QLineEdit(QString::number(TestTexts::DefaultLabelSize), this), "txtPrintableWidth");
    // The x of 0 is provisional for both size fields; arrangeSizeFields moves them once the
    // captions can be measured.
    txtPrintableWidth->setGeometry(0, 142, FieldWidth, RowHeight);
    lblMultiple1 = Named(new QLabel(QString(), this), "lblMultiple1");
    lblPrintableHeight = Named(new QLabel(QStringLiteral("可打印高度："), this), "lblPrintableHeight");
    txtPrintableHeigh =
        Named(new QLineEdit(QString::number(TestTexts::DefaultLabelSize), this), "txtPrintableHeigh");
    txtPrintableHeigh->setGeometry(0, 170, FieldWidth, RowHeight);
    Label2 = Named(new QLabel(QString(), this), "Label2");
    // The captions name their fields, in refusals too.
    lblPrintableWidth->setBuddy(txtPrintableWidth);
    lblPrintableHeight->setBuddy(txtPrintableHeigh);

    btnPrint = Named(new QPushButton(QStringLiteral("打印"), this), "btnPrint");
    // Counted from the lower right corner: x is 442 - 12 - 200 - 8 = 222 and y is 238 - 12 - 32 =
    // 194.
    btnPrint->setGeometry(ClientWidth - Margin - 2 * 100 - 8, ClientHeight - Margin - 32, 100, 32);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(ClientWidth - Margin - 100, ClientHeight - Margin - 32, 100, 32);

    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    setFixedSize(ClientWidth, ClientHeight);
    // Lays out the rows for the built-in captions; FormShow repeats it for the translated ones.
    arrangeSizeFields();
}

void T_frmPrintTextLabel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void T_frmPrintTextLabel::FormShow()
{
    // The size fields take digits only and keep to the label sizes the printer takes.
    if (widthBox_ == nullptr) {
        // Done on the first showing only, so a field never gets a second box, and a later change
        // of PaperWidth does not reach the rules. A PaperWidth that is not a number counts as 0
        // here.
        const LabelSizeRules rules = LabelSizeRulesFor(PaperWidth.toInt());
        widthBox_ = NumericBox::Attach(txtPrintableWidth, rules.width, ctx_.messages, ctx_.texts);
        heightBox_ = NumericBox::Attach(txtPrintableHeigh, rules.height, ctx_.messages, ctx_.texts);
        // The ranges beside the fields are those the boxes keep to.
        const auto range = [](const NumericRule& rule) {
            // A rule from 10 to 48 reads "(10-48)mm".
            return QStringLiteral("(%1-%2)mm").arg(rule.lower).arg(rule.upper);
        };
        lblMultiple1->setText(range(rules.width));
        Label2->setText(range(rules.height));
    }
    ShowDialog(this, ctx_, [this] { InitLanguage(); });
    // Has to follow the change of language, because the field positions are computed from the
    // widths of the caption texts.
    arrangeSizeFields();
    txtPrintText->setFocus();
}

void T_frmPrintTextLabel::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormPrintTextLabel_Caption")));
    lblContent->setText(t.TextOf(QStringLiteral("FormPrintTextLabel_lblContent")));
    lblPrintableWidth->setText(t.TextOf(QStringLiteral("FormPrintTextLabel_lblPrintableWidth")));
    lblPrintableHeight->setText(t.TextOf(QStringLiteral("FormPrintTextLabel_lblPrintableHeight")));
    btnPrint->setText(t.Global(QStringLiteral("_Print")));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
}

void T_frmPrintTextLabel::arrangeSizeFields()
{
    // Both fields start where the longer of the two captions ends.
    lblPrintableWidth->adjustSize();
    lblPrintableHeight->adjustSize();
    // With captions 80 and 95 wide the fields start at 12 + 95 + 6 = 113.
    const int fieldX = Margin + std::max(lblPrintableWidth->width(), lblPrintableHeight->width()) + Gap;
    for (QLineEdit* field : {txtPrintableWidth, txtPrintableHeigh})
        field->move(fieldX, field->y());
    besideField(lblPrintableWidth, txtPrintableWidth, Margin);
    besideField(lblPrintableHeight, txtPrintableHeigh, Margin);
    // The range texts follow the fields: for a field at 113 they start at 113 + 56 + 6 = 175.
    besideField(lblMultiple1, txtPrintableWidth, fieldX + FieldWidth + Gap);
    besideField(Label2, txtPrintableHeigh, fieldX + FieldWidth + Gap);
}

void T_frmPrintTextLabel::CheckValue(QLineEdit* field)
{
    // Before the first showing there are no boxes, and the call then does nothing, as it does for
    // a field that is neither of the two.
    if (field == txtPrintableWidth && widthBox_)
        widthBox_->CheckValue();
    else if (field == txtPrintableHeigh && heightBox_)
        heightBox_->CheckValue();
}

void T_frmPrintTextLabel::btnPrintClick()
{
    // The sizes meet their rules however the print was asked for (Enter in a field, the
    // button, its shortcut), not only when a field was left.
    for (NumericBox* box : {widthBox_, heightBox_}) {
        // Width is checked before height, and the first failure ends the click: the other field is
        // not checked and nothing is printed.
        if (box != nullptr && !box->CheckValue(true))
            return;
    }
    // The sizes are read after both checks, so the job gets the values as the boxes left them.
    const TestTextResult result = PrintLabelTestText(ctx_.printer, CrLfText(txtPrintText),
                                                     txtPrintableWidth->text(), txtPrintableHeigh->text());
    // Unlike the plain text dialog, this one has the code named when the port could not be opened.
    ReportTestText(ctx_, result, CodeInMessage::Shown);
}

void T_frmPrintTextLabel::btnCloseClick()
{
    reject();
}

} // namespace ppu
