#pragma once

#include "PrinterListStore.h"

#include <QAbstractTableModel>
#include <QList>
#include <QTreeView>

namespace ppu {

// The printers of the list as the view shows them: one row per entry, the columns
// name, port type and port. Each entry is held once, as its line of the list; the view
// asks for the texts of the rows it draws, so a list of many thousand printers costs
// little more than its lines.
class PrinterListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The text of a cell, cut after ShownCharacters: more never fits in the list, and
    // laying out a damaged name of megabytes would hold the window up for seconds.
    // Entry() keeps the whole line.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    static constexpr int ShownCharacters = 512;

    // Replaces the rows by the entries of the lines. A line with fewer than three fields
    // throws PrinterListError; the lines before it are shown.
    void SetLines(ListLines lines);
    PrinterEntry Entry(int row) const;
    PrinterEntry TakeEntry(int row);
    void InsertEntry(int row, const PrinterEntry& entry);

private:
    // A row is a line of its own, or a line still in the list's UTF-8 bytes (line is
    // null): then the positions count bytes from start. A list is far smaller than 2 GB
    // (a larger file is refused unread), so a position fits 32 bits.
    struct Row {
        QString line;
        qsizetype start = 0;
        qint32 nameEnd = 0, typeEnd = 0, portEnd = 0;
    };
    static Row RowOf(QString line);
    QString field(const Row& row, int field) const;

    QByteArray utf8_; // the bytes of the list the rows were loaded from
    QList<Row> rows_;
};

// The printer list of the main window: a report view without headers whose rows
// are drawn by the window's rule (white on navy when selected, black on white
// otherwise, each cell's colour reaching the right edge of the list). A click
// anywhere in the list, on a row or on empty space, is reported by listClicked(); a
// click on empty space leaves no row selected. Other mouse buttons change nothing.
class PrinterListView : public QTreeView {
    Q_OBJECT
public:
    explicit PrinterListView(QWidget* parent = nullptr);

    static QColor RowBackground(bool selected);
    static QColor RowText(bool selected);

    int RowCount() const { return rows_->rowCount(); }
    // The entry of a row; row must be in the list.
    PrinterEntry Entry(int row) const { return rows_->Entry(row); }
    // Replaces the rows by the entries of the printer list's lines; none is selected
    // afterwards. Throws PrinterListError at a broken line.
    void SetLines(ListLines lines) { rows_->SetLines(std::move(lines)); }
    PrinterEntry TakeEntry(int row) { return rows_->TakeEntry(row); }
    void InsertEntry(int row, const PrinterEntry& entry) { rows_->InsertEntry(row, entry); }

    // Index of the selected row (the one clicked last when several are), or -1.
    int SelectedRow() const;
    // Every selected row, in list order.
    QList<int> SelectedRows() const;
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

private:
    PrinterListModel* rows_;
};

} // namespace ppu
