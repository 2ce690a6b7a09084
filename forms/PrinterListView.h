#pragma once

#include <QTreeWidget>

namespace ppu {

// The printer list of the main window: a report view without headers whose rows
// are drawn by the window's rule (white on navy when selected, black on white
// otherwise, each cell's colour reaching the right edge of the list). A click
// anywhere in the list, on a row or on empty space, is reported by listClicked(); a
// click on empty space leaves no row selected. Other mouse buttons change nothing.
class PrinterListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit PrinterListView(QWidget* parent = nullptr);

    static QColor RowBackground(bool selected);
    static QColor RowText(bool selected);

    // Index of the selected row, or -1.
    int SelectedRow() const;
    // Selects a row without reporting a click; -1 or an index outside the list
    // clears the selection.
    void SelectRow(int row);

signals:
    void listClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override;
};

} // namespace ppu
