/*
 * Lets the user type a text and print it as a test, then tells why it failed if it did. A click on
 * the print button hands the typed text to PrintPlainTestText, and ReportTestText turns the
 * returned result into a message or into silence. ReportTestText is a free function because the
 * label dialog reports through it too. The dialog is built with fixed captions, which InitLanguage
 * replaces from the text store when it is shown.
 */
#include "FormPrintText.h"

#include "DialogSupport.h"
#include "QtServices.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>

namespace ppu {

void ReportTestText(const FormContext& ctx, const TestTextResult& result, CodeInMessage openCode)
{
    using Refusal = TestTextResult::Refusal;
    // A refusal is reported before the outcome is looked at, so a refused text gives one message
    // and its outcome is not read.
    switch (result.refusal) {
    case Refusal::Blank:
        ctx.ShowError(ctx.Global("_Err_ImportNull"));
        return;
    case Refusal::Unencodable:
        ctx.ShowError(CharacterRefusedText(ctx.texts, result.character));
        return;
    case Refusal::None:
        break;
    }
    if (result.outcome.Ok())
        return;
    // The label dialog names the code of a port it could not open; a job the printer did
    // not take is told by the library's words alone.
    const bool opening = result.outcome.step == ExchangeStep::OpenPort;
    ctx.ShowOutcome(result.outcome, opening ? openCode : CodeInMessage::Left);
}

T_frmPrintText::T_frmPrintText(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmPrintText"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setWindowTitle(QStringLiteral("打印测试文本"));

    lblContent = Named(new QLabel(QStringLiteral("请输入您要打印的文字：(长度<5000)"), this), "lblContent");
    lblContent->setGeometry(12, 10, ClientWidth - 24, 20);
    txtPrintText = Named(new QPlainTextEdit(this), "txtPrintText");
    txtPrintText->setGeometry(12, 34, ClientWidth - 24, 140);
    txtPrintText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    TabMovesFocus(txtPrintText);
    btnPrint = Named(new QPushButton(QStringLiteral("打印"), this), "btnPrint");
    // The buttons are placed from the right edge: 442 - 12 - 200 - 8 puts this one at 222, and
    // btnClose at 330 ends 12 short of the edge.
    btnPrint->setGeometry(ClientWidth - 12 - 2 * 100 - 8, 186, 100, 32);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(ClientWidth - 12 - 100, 186, 100, 32);

    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    setFixedSize(ClientWidth, ClientHeight);
}

void T_frmPrintText::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window; they must not set up the dialog again.
    if (!event->spontaneous())
        FormShow();
}

void T_frmPrintText::FormShow()
{
    ShowDialog(this, ctx_, [this] { InitLanguage(); });
    txtPrintText->setFocus();
}

void T_frmPrintText::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormPrintText_Caption")));
    lblContent->setText(t.TextOf(QStringLiteral("FormPrintText_lblContent")));
    btnPrint->setText(t.Global(QStringLiteral("_Print")));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
}

void T_frmPrintText::btnPrintClick()
{
    const TestTextResult result = PrintPlainTestText(ctx_.printer, CrLfText(txtPrintText));
    // With Left passed here, the code stays out of the message whichever step failed.
    ReportTestText(ctx_, result, CodeInMessage::Left);
}

void T_frmPrintText::btnCloseClick()
{
    reject();
}

} // namespace ppu
