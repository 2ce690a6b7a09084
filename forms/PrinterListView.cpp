#include "PrinterListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringDecoder>
#include <QStyledItemDelegate>

#include <algorithm>

namespace ppu {
namespace {

// Cell i is filled in the row colour from its left edge to the right end of the
// row and its text is clipped to that area, so a later cell covers whatever an
// earlier text ran into it.
class PrinterRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        int right = option.rect.right();
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
            right = std::max(right, view->viewport()->width() - 1);
        const QRect area(QPoint(option.rect.left(), option.rect.top()), QPoint(right, option.rect.bottom()));

        painter->save();
        painter->setClipRect(area);
        painter->fillRect(area, PrinterListView::RowBackground(selected));
        painter->setPen(PrinterListView::RowText(selected));
        painter->setFont(option.font);
        painter->drawText(area.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

int PrinterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int PrinterListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PrinterListModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.size() || index.column() > 2)
        return {};
    QString text = field(rows_.at(index.row()), index.column());
    if (text.size() > ShownCharacters) {
        text.truncate(text[ShownCharacters - 1].isHighSurrogate() ? ShownCharacters - 1 : ShownCharacters);
        text += QChar(0x2026);
    }
    return text;
}

PrinterListModel::Row PrinterListModel::RowOf(QString line)
{
    const EntryFields fields = EntryFields::Of(line);
    Row row;
    row.nameEnd = static_cast<qint32>(fields.nameEnd);
    row.typeEnd = static_cast<qint32>(fields.typeEnd);
    row.portEnd = static_cast<qint32>(fields.portEnd);
    row.line = std::move(line);
    return row;
}

QString PrinterListModel::field(const Row& row, int field) const
{
    const qint32 from = field == 0 ? 0 : field == 1 ? row.nameEnd + 1 : row.typeEnd + 1;
    const qint32 to = field == 0 ? row.nameEnd : field == 1 ? row.typeEnd : row.portEnd;
    if (!row.line.isNull())
        return row.line.sliced(from, to - from);
    // As the line's text would read: a byte-order mark is dropped where the line
    // begins and kept inside it.
    const QByteArrayView bytes = QByteArrayView(utf8_).sliced(row.start + from, to - from);
    if (field == 0)
        return QString::fromUtf8(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

void PrinterListModel::SetLines(ListLines lines)
{
    QList<Row> rows;
    rows.reserve(lines.size());
    beginResetModel();
    try {
        if (lines.IsUtf8()) {
            // The separators are found in the bytes, so a line costs no text until shown.
            const QByteArray& bytes = lines.Bytes();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const auto [start, length] = lines.Span(i);
                const std::optional<EntryFields> fields =
                    EntryFields::Find(QByteArrayView(bytes).sliced(start, length));
                if (!fields)
                    rows.append(RowOf(lines.Text(i))); // throws as a line of its own does
                Row row;
                row.start = start;
                row.nameEnd = static_cast<qint32>(fields->nameEnd);
                row.typeEnd = static_cast<qint32>(fields->typeEnd);
                row.portEnd = static_cast<qint32>(fields->portEnd);
                rows.append(row);
            }
            utf8_ = lines.Bytes();
        } else {
            for (const QString& line : lines.Decoded())
                rows.append(RowOf(line));
            utf8_.clear();
        }
    } catch (const PrinterListError&) {
        if (lines.IsUtf8())
            utf8_ = lines.Bytes();
        rows_ = std::move(rows);
        endResetModel();
        throw;
    }
    rows_ = std::move(rows);
    endResetModel();
}

PrinterEntry PrinterListModel::Entry(int row) const
{
    const Row& r = rows_.at(row);
    return {field(r, 0), field(r, 1), field(r, 2)};
}

PrinterEntry PrinterListModel::TakeEntry(int row)
{
    const PrinterEntry entry = Entry(row);
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
    return entry;
}

void PrinterListModel::InsertEntry(int row, const PrinterEntry& entry)
{
    beginInsertRows({}, row, row);
    rows_.insert(row, RowOf(entry.Line()));
    endInsertRows();
}

PrinterListView::PrinterListView(QWidget* parent) : QTreeView(parent), rows_(new PrinterListModel(this))
{
    // The columns have fixed widths. Without a minimum of its own the hidden header
    // would measure one from the default font, loading that font at start-up only to
    // draw every row in the language's font; set before the header has sections, so
    // that no section is resized (and measured) to meet it.
    header()->setMinimumSectionSize(1);
    setModel(rows_);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    setColumnWidth(0, 100);
    setColumnWidth(1, 80);
    setColumnWidth(2, 161);
    setItemDelegate(new PrinterRowDelegate(this));

    QPalette pal = palette();
    pal.setColor(QPalette::Base, RowBackground(false));
    pal.setColor(QPalette::Text, RowText(false));
    pal.setColor(QPalette::Highlight, RowBackground(true));
    pal.setColor(QPalette::HighlightedText, RowText(true));
    setPalette(pal);
}

QColor PrinterListView::RowBackground(bool selected)
{
    return selected ? QColor(0, 0, 128) : QColor(Qt::white);
}

QColor PrinterListView::RowText(bool selected)
{
    return selected ? QColor(Qt::white) : QColor(Qt::black);
}

int PrinterListView::SelectedRow() const
{
    // With several rows selected the active printer is the one clicked last.
    const QModelIndex current = selectionModel()->currentIndex();
    if (current.isValid() && selectionModel()->isRowSelected(current.row(), current.parent()))
        return current.row();
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QList<int> PrinterListView::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PrinterListView::SelectRow(int row)
{
    const QModelIndex index = row >= 0 ? rows_->index(row, 0) : QModelIndex();
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void PrinterListView::mousePressEvent(QMouseEvent* event)
{
    // Only a left click selects a printer; any other button would highlight a row
    // without making it the active printer.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    if (!indexAt(event->position().toPoint()).isValid()) {
        clearSelection();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void PrinterListView::mouseReleaseEvent(QMouseEvent* event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listClicked();
}

void PrinterListView::keyPressEvent(QKeyEvent* event)
{
    // Moving through the list by keyboard selects the printer as a click does, so
    // the highlighted row and the active printer always agree.
    const int before = SelectedRow();
    QTreeView::keyPressEvent(event);
    if (SelectedRow() != before && SelectedRow() >= 0)
        emit listClicked();
}

void PrinterListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const bool selected = selectionModel() && selectionModel()->isRowSelected(index.row(), index.parent());
    painter->fillRect(QRect(0, option.rect.top(), viewport()->width(), option.rect.height()),
                      RowBackground(selected));
    QTreeView::drawRow(painter, option, index);
}

} // namespace ppu
