/*
 * Steps the download windows share: icon and font when shown, the error messages about files and
 * cut-off transfers, and heights that count the window frame.
 */
#include "DownloadCommon.h"

#include "FontSettings.h"

#include <QDialog>
#include <QIcon>

namespace ppu {

bool PrepareDownloadWindow(QDialog* dialog, FormContext& ctx, bool applyFont)
{
    dialog->setWindowIcon(QIcon(ctx.env.IconPath()));
    if (!applyFont)
        return true;
    try {
        ApplyFontSettings(dialog, ctx.texts);
    } catch (const ConversionError& e) {
        ctx.ShowError(e.Describe(ctx.texts));
        return false;
    }
    return true;
}

void ShowFileMissing(const FormContext& ctx, const QString& path)
{
    ctx.ShowError(path + ctx.Global("_Err_FileNotExist"));
}

void ShowFileEmpty(const FormContext& ctx, const QString& path)
{
    ctx.ShowError(ctx.texts.TextOf(QStringLiteral("_Err_FileEmpty")).arg(path));
}

void ShowFileUnreadable(const FormContext& ctx, const QString& path, const QString& reason)
{
    ctx.ShowError(ctx.texts.TextOf(QStringLiteral("_Err_ReadFile")).arg(path, reason));
}

void ShowTransferCutShort(const FormContext& ctx)
{
    ctx.ShowError(ctx.texts.TextOf(QStringLiteral("_DownloadCutShort")));
}

int OuterHeight(const QWidget* window)
{
    return window->frameGeometry().height();
}

void SetOuterHeight(QWidget* window, int outerHeight)
{
    // The frame is what frameGeometry adds to the client height: with 30 pixels of frame, an outer
    // height of 400 fixes the client area at 370. Without a frame the two are equal.
    const int frame = window->frameGeometry().height() - window->height();
    window->setFixedHeight(outerHeight - frame);
}

} // namespace ppu
