#pragma once

#include "FormContext.h"
#include "TsplFiles.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ppu {

// Mirrors what a TSPL printer holds in one of its memories (flash or DRAM) with the
// memory's space, runs a stored file, deletes files and opens the file download. The
// list is read again after every action but printing.
class T_frmTempletManage : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 424;
    static constexpr int ClientHeight = 340;

    explicit T_frmTempletManage(FormContext& ctx, QWidget* parent = nullptr);
    ~T_frmTempletManage() override;

    void FormShow();
    void InitLanguage();
    void RefreshTemplet();
    // The five action buttons: download, print, delete the selected file, delete the
    // memory's files, delete everything.
    void MouseClick(QPushButton* sender);
    void cmbTempletSavePositionChange();
    void btnCloseClick();

    TsplMemory Memory() const;

    QString SpaceInfoTemplate;
    QString DelCurrentTip;
    QString DelAllTip;

    // Every way of closing ends here: the TSPL port is closed.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    QString selectedName() const;
    bool confirm(const QString& question);

    FormContext& ctx_;

    QLabel* lblTempletList = nullptr;
    QListWidget* lstImagesList = nullptr;
    QLabel* lblTempletSavePosition = nullptr;
    QComboBox* cmbTempletSavePosition = nullptr;
    QPushButton* btnDownload = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnDelCurrent = nullptr;
    QPushButton* btnDelPosiAll = nullptr;
    QPushButton* btnDelAll = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblSpaceInfo = nullptr;
};

} // namespace ppu
