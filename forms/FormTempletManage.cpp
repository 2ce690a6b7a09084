#include "FormTempletManage.h"

#include "DownloadCommon.h"
#include "FormDownloadFile_TSPL.h"
#include "QtServices.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace ppu {

T_frmTempletManage::T_frmTempletManage(FormContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("frmTempletManage"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    buildControls();
    setFixedSize(ClientWidth, ClientHeight);
}

T_frmTempletManage::~T_frmTempletManage() = default;

void T_frmTempletManage::buildControls()
{
    setWindowTitle(QStringLiteral("模板管理"));
    lblTempletList = Named(new QLabel(QStringLiteral("模板列表："), this), "lblTempletList");
    lblTempletList->setGeometry(12, 8, 264, 20);
    lstImagesList = Named(new QListWidget(this), "lstImagesList");
    lstImagesList->setGeometry(12, 30, 264, 226);

    btnDownload = Named(new QPushButton(QStringLiteral("下载"), this), "btnDownload");
    btnPrint = Named(new QPushButton(QStringLiteral("打印"), this), "btnPrint");
    btnDelCurrent = Named(new QPushButton(QStringLiteral("删除选中"), this), "btnDelCurrent");
    btnDelPosiAll = Named(new QPushButton(QStringLiteral("清空当前位置"), this), "btnDelPosiAll");
    btnDelAll = Named(new QPushButton(QStringLiteral("全部删除"), this), "btnDelAll");
    btnRefresh = Named(new QPushButton(QStringLiteral("刷新"), this), "btnRefresh");
    int top = 30;
    for (QPushButton* b : {btnDownload, btnPrint, btnDelCurrent, btnDelPosiAll, btnDelAll, btnRefresh}) {
        b->setGeometry(288, top, 124, 30);
        top += 38;
    }
    for (QPushButton* b : {btnDownload, btnPrint, btnDelCurrent, btnDelPosiAll, btnDelAll})
        connect(b, &QPushButton::clicked, this, [this, b] { MouseClick(b); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshTemplet(); });

    lblTempletSavePosition = Named(new QLabel(QStringLiteral("存储位置："), this), "lblTempletSavePosition");
    lblTempletSavePosition->setGeometry(12, 268, 100, 20);
    cmbTempletSavePosition = Named(new QComboBox(this), "cmbTempletSavePosition");
    cmbTempletSavePosition->setGeometry(116, 265, 160, 26);
    // Only the user's choice reads the list again, not the filling of the list.
    connect(cmbTempletSavePosition, &QComboBox::activated, this, [this] { cmbTempletSavePositionChange(); });

    lblSpaceInfo = Named(new QLabel(this), "lblSpaceInfo");
    lblSpaceInfo->setGeometry(12, 302, 264, 24);
    btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
    MarkStopControl(btnClose); // takes clicks while the window waits for the printer
    btnClose->setGeometry(288, 298, 124, 30);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void T_frmTempletManage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void T_frmTempletManage::FormShow()
{
    InitLanguage();
    if (PrepareDownloadWindow(this, ctx_, true))
        RefreshTemplet();
}

void T_frmTempletManage::InitLanguage()
{
    const TextStore& t = ctx_.texts;
    setWindowTitle(t.TextOf(QStringLiteral("FormTempletManage_Caption")));
    lblTempletList->setText(t.TextOf(QStringLiteral("FormTempletManage_lblTempletList")));
    lblTempletSavePosition->setText(t.TextOf(QStringLiteral("FormTempletManage_lblTempletSavePosition")));
    cmbTempletSavePosition->clear();
    cmbTempletSavePosition->addItem(
        t.TextOf(QStringLiteral("FormTempletManage_cmbTempletSavePosition_Item2")));
    cmbTempletSavePosition->addItem(
        t.TextOf(QStringLiteral("FormTempletManage_cmbTempletSavePosition_Item1")));
    cmbTempletSavePosition->setCurrentIndex(0);
    btnDownload->setText(t.TextOf(QStringLiteral("FormTempletManage_btnDownload")));
    btnPrint->setText(t.TextOf(QStringLiteral("FormTempletManage_btnPrint")));
    btnDelCurrent->setText(t.TextOf(QStringLiteral("FormTempletManage_btnDelCurrent")));
    btnDelPosiAll->setText(t.TextOf(QStringLiteral("FormTempletManage_btnDelPosiAll")));
    btnDelAll->setText(t.TextOf(QStringLiteral("FormTempletManage_btnDelAll")));
    btnRefresh->setText(t.TextOf(QStringLiteral("FormTempletManage_btnRefresh")));
    btnClose->setText(ctx_.Global("_Close"));
    SpaceInfoTemplate = t.TextOf(QStringLiteral("FormTempletManage_lblSpaceInfo"));
    DelCurrentTip = t.TextOf(QStringLiteral("FormTempletManage_DelCurrentTip"));
    DelAllTip = t.TextOf(QStringLiteral("FormTempletManage_DelAllTip"));
    lblSpaceInfo->setText(SpaceInfoTemplate);
}

TsplMemory T_frmTempletManage::Memory() const
{
    return cmbTempletSavePosition->currentIndex() == 1 ? TsplMemory::Dram : TsplMemory::Flash;
}

void T_frmTempletManage::RefreshTemplet()
{
    const TemplateListing listing = ReadTemplates(ctx_.printer, Memory());
    if (!listing.opened.Ok())
        ctx_.ShowOutcome(listing.opened);
    lstImagesList->clear();
    lstImagesList->addItems(listing.names);
    btnDelPosiAll->setEnabled(!listing.names.isEmpty());
    btnDelAll->setEnabled(!listing.names.isEmpty());
    if (listing.space)
        lblSpaceInfo->setText(SpaceText(SpaceInfoTemplate, *listing.space));
    else if (!ctx_.pause.Interrupted()) // closed while it asked: no failure to report
        ctx_.ShowError(ctx_.Global("_Err_ReadData"));
}

QString T_frmTempletManage::selectedName() const
{
    const QList<QListWidgetItem*> selected = lstImagesList->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool T_frmTempletManage::confirm(const QString& question)
{
    return ctx_.messages.Confirm(ctx_.Global("_MSG_Title_Warn"), question);
}

void T_frmTempletManage::MouseClick(QPushButton* sender)
{
    const bool hasSelection = !lstImagesList->selectedItems().isEmpty();
    // Printing or deleting "the selected file" with none selected asks nothing and sends
    // nothing, and says why.
    if ((sender == btnDelCurrent || sender == btnPrint) && !hasSelection) {
        ctx_.ShowError(ctx_.texts.TextOf(QStringLiteral("FormTempletManage_ErrNoSelection")));
        return;
    }
    if (!IsTsplPortOpen(OpenTsplPort(ctx_.printer)))
        ctx_.ShowOutcome(ctx_.printer.LastOutcome());

    QByteArray command;
    if (sender == btnDownload) {
        T_frmDownloadFile_TSPL download(ctx_, this);
        download.DownloadToDram = Memory() == TsplMemory::Dram;
        download.exec();
    } else if (sender == btnPrint) {
        command = TsplFileCommands::RunFile(selectedName());
    } else if (sender == btnDelCurrent) {
        if (confirm(DelCurrentTip))
            command = TsplFileCommands::DeleteFile(Memory(), selectedName());
    } else if (sender == btnDelPosiAll) {
        if (confirm(DelAllTip))
            command = TsplFileCommands::DeleteMemory(Memory());
    } else if (sender == btnDelAll) {
        if (confirm(DelAllTip))
            command = TsplFileCommands::DeleteEverything();
    }
    if (!command.isEmpty())
        SendTsplCommand(ctx_.printer, command);
    // Printing changes nothing stored; everything else may have.
    if (sender != btnPrint)
        RefreshTemplet();
}

void T_frmTempletManage::cmbTempletSavePositionChange()
{
    RefreshTemplet();
}

void T_frmTempletManage::btnCloseClick()
{
    reject();
}

void T_frmTempletManage::done(int result)
{
    ctx_.printer.ClosePort(LibraryKind::Tspl);
    QDialog::done(result);
}

} // namespace ppu
