#include "FormSetCodepage.h"

#include "CodePageCommands.h"
#include "CodePageTables.h"
#include "ComboSelection.h"
#include "DialogSupport.h"
#include "QtServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace ppu {
namespace {

constexpr int Margin = 12;
constexpr int Gap = 6;
constexpr int ButtonWidth = 100;

} // namespace

T_frmSetCodepage::T_frmSetCodepage(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmSetCodepage"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setWindowTitle(QStringLiteral("设置代码页"));

    lblCodepage = Named(new QLabel(QStringLiteral("Codepage:"), this), "lblCodepage");
    cmbCodepage = Named(new QComboBox(this), "cmbCodepage");
    cmbCodepage->setGeometry(0, 14, 0, 26);
    lblTextEncoding = Named(new QLabel(this), "lblTextEncoding");
    lblTextEncoding->setWordWrap(true);
    lblTextEncoding->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTextEncoding->setGeometry(Margin, 48, ClientWidth - 2 * Margin, 36);
    btnSet = Named(new QPushButton(QStringLiteral("设置"), this), "btnSet");
    btnSet->setGeometry(ClientWidth - Margin - 2 * ButtonWidth - 8, 90, ButtonWidth, 32);
    btnSet->setDefault(true);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(ClientWidth - Margin - ButtonWidth, 90, ButtonWidth, 32);

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    setFixedSize(ClientWidth, ClientHeight);
    arrangeCaptions();
}

void T_frmSetCodepage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void T_frmSetCodepage::FormShow()
{
    closed_ = false;
    ShowDialog(this, ctx_, [this] { InitLanguage(); });
    arrangeCaptions();

    const QString& name = ctx_.printer.ActivePrinter.PrinterName;
    FillCodePageList(cmbCodepage, CodePageNamesOffered(ctx_.catalogue, name));

    // The port stays open for every setting made while the dialog is up.
    if (ctx_.printer.OpenPort(ctx_.printer.ActivePrinter.PortString) != 0)
        ctx_.ShowOutcome(ctx_.printer.LastOutcome());
}

void T_frmSetCodepage::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormSetCodepage_Caption")));
    lblCodepage->setText(t.TextOf(QStringLiteral("FormSetCodepage_lblCodepage")));
    lblTextEncoding->setText(TextEncodingText(t));
    btnSet->setText(t.Global(QStringLiteral("_Set")));
    btnClose->setText(t.Global(QStringLiteral("_Close")));
}

void T_frmSetCodepage::arrangeCaptions()
{
    lblCodepage->adjustSize();
    lblCodepage->move(Margin, cmbCodepage->y() + (cmbCodepage->height() - lblCodepage->height()) / 2);
    const int left = Margin + lblCodepage->width() + Gap;
    cmbCodepage->setGeometry(left, cmbCodepage->y(), ClientWidth - Margin - left, cmbCodepage->height());
}

void T_frmSetCodepage::btnSetClick()
{
    const QString selected = cmbCodepage->currentText();
    const int number = CodePageLookup(selected, QString()).toInt();
    const AnsiCodePage::Encoded command =
        CodePageCommands::Command(ctx_.catalogue, ctx_.printer.ActivePrinter.PrinterName, selected, number);
    if (!command.Ok()) {
        ctx_.ShowError(CharacterRefusedText(ctx_.texts, command.failed));
        return;
    }
    if (ctx_.printer.WriteData(command.bytes) == 0)
        ctx_.ShowInformation(ctx_.Global("_ParaSet_OK"));
    else
        ctx_.ShowOutcome(ctx_.printer.LastOutcome(), CodeInMessage::Left);
}

void T_frmSetCodepage::btnCloseClick()
{
    reject();
}

void T_frmSetCodepage::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void T_frmSetCodepage::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    ctx_.printer.ClosePort();
}

} // namespace ppu
