/*
 * Moves settings between a 256-byte parameter block and a form's controls, guided by a table of
 * rows. SplitSetting shows the block in read order and sets the enabled state of gated controls;
 * ReplacePrintSetting later relies on that state while storing in write order, so a block should
 * be shown before its controls are stored back. ShowField and StoreField do the coding of single
 * fields. LayoutProblems checks the rules the other functions take for granted, and RemoveField
 * keeps the orders free of gaps when a setting is dropped.
 */
#include "ParameterLayout.h"

#include "ParameterExchange.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>

namespace ppu {
namespace {

// Takes the order to sort by as a pointer to member, so that reading and writing share one
// routine; rows marked NotWritten in that order are left out. The result points into the layout,
// which must outlive it and stay unchanged meanwhile.
std::vector<const FieldRow*> rowsInOrder(const ParameterLayout& layout, int FieldRow::*order)
{
    std::vector<const FieldRow*> rows;
    for (const FieldRow& row : layout) {
        if (row.*order != NotWritten)
            rows.push_back(&row);
    }
    // Rows with equal order numbers keep their table order, so the result is the same on each run.
    std::stable_sort(rows.begin(), rows.end(),
                     [order](const FieldRow* a, const FieldRow* b) { return a->*order < b->*order; });
    return rows;
}

void requireWholeBlock(const QByteArray& block)
{
    if (block.size() != ParameterBlockSize)
        throw std::logic_error("a parameter block holds 256 bytes");
}

QString describe(const FieldRow& row)
{
    return QStringLiteral("%1 at %2").arg(row.controls.join(u'/')).arg(row.offset);
}

// The widths a coding allows: {smallest, largest}.
std::pair<int, int> widthsOf(CodingKind kind)
{
    // Number fields take one or two bytes, an address exactly twelve, and a kind not named here,
    // such as a flag, a single byte.
    switch (kind) {
    case CodingKind::Number:
        return {1, 2};
    case CodingKind::Text:
        return {1, 253};
    case CodingKind::IpAddress:
        return {12, 12};
    default:
        return {1, 1};
    }
}

void checkOrders(const ParameterLayout& layout, int FieldRow::*order, const QString& what,
                 QStringList& problems)
{
    std::vector<int> orders;
    for (const FieldRow& row : layout) {
        if (row.*order != NotWritten)
            orders.push_back(row.*order);
    }
    std::sort(orders.begin(), orders.end());
    // Sorted orders must equal their position plus one: 1, 2, 4 fails at the third entry, where 3
    // is expected. A duplicate such as 1, 2, 2 fails there too. One message covers the whole
    // layout, so the search ends at the first mismatch.
    for (std::size_t i = 0; i < orders.size(); ++i) {
        if (orders[i] != static_cast<int>(i) + 1) {
            problems.append(
                QStringLiteral("%1 order is not 1..%2 without gaps").arg(what).arg(orders.size()));
            return;
        }
    }
}

} // namespace

void SplitSetting(const ParameterLayout& layout, const QByteArray& block, FieldControls& controls)
{
    requireWholeBlock(block);
    for (const FieldRow* row : rowsInOrder(layout, &FieldRow::readOrder)) {
        // The gate is read from the controls, not from the block, so the row of the check box must
        // have been shown before this one. On the Plover form chkAutoConnect has read order 4 and
        // txtDeviceName 5.
        if (!row->shownWhenTicked.isEmpty()) {
            const bool shown = controls.Checked(row->shownWhenTicked);
            for (const QString& control : row->controls)
                controls.SetEnabled(control, shown);
            if (!shown)
                continue;
        }
        ShowField(*row, block, controls);
    }
}

void ReplacePrintSetting(const ParameterLayout& layout, const FieldControls& controls, QByteArray& block)
{
    // Checked before the first row is stored, so a block of the wrong size is left untouched.
    requireWholeBlock(block);
    for (const FieldRow* row : rowsInOrder(layout, &FieldRow::writeOrder)) {
        // A field the block never showed keeps what the printer holds rather than the
        // blank its disabled box carries.
        if (!row->shownWhenTicked.isEmpty() && !controls.Enabled(row->controls.front()))
            continue;
        StoreField(*row, controls, block);
    }
}

void RemoveField(ParameterLayout& layout, const QString& control)
{
    const auto row = std::find_if(layout.begin(), layout.end(),
                                  [&](const FieldRow& r) { return r.controls.contains(control); });
    if (row == layout.end())
        return;
    // A copy, because erase invalidates the iterator and moves the later rows, while the loop
    // below still needs the removed order numbers.
    const FieldRow removed = *row;
    layout.erase(row);
    for (FieldRow& r : layout) {
        // The two orders are closed up separately. Removing a row with read order 14 and write
        // order 15 turns a row at 15 and 14 into 14 and 14: its read place moves up, its write
        // place stays.
        if (removed.readOrder != NotWritten && r.readOrder > removed.readOrder)
            --r.readOrder;
        if (removed.writeOrder != NotWritten && r.writeOrder > removed.writeOrder)
            --r.writeOrder;
    }
}

QStringList LayoutProblems(const ParameterLayout& layout)
{
    QStringList problems;
    QSet<QString> bound;
    // Remembers which row claimed each byte, so that an overlap can name both fields.
    std::vector<const FieldRow*> byteOwner(ParameterBlockSize, nullptr);
    for (const FieldRow& row : layout) {
        if (row.controls.isEmpty()) {
            problems.append(QStringLiteral("field at %1 has no control").arg(row.offset));
            // The remaining checks and messages assume at least one control, so such a row is
            // skipped; its order numbers are still counted further down.
            continue;
        }
        const auto [least, most] = widthsOf(row.coding.kind);
        if (row.width < least || row.width > most)
            problems.append(
                QStringLiteral("%1: width %2 does not suit its coding").arg(describe(row)).arg(row.width));
        // An address is spread over four boxes; other codings use one control.
        const qsizetype wantedControls = row.coding.kind == CodingKind::IpAddress ? 4 : 1;
        if (row.controls.size() != wantedControls)
            problems.append(QStringLiteral("%1: needs %2 control(s)").arg(describe(row)).arg(wantedControls));
        if (row.coding.kind == CodingKind::Text &&
            (row.coding.readWidth < 1 || row.coding.readWidth > row.width))
            problems.append(QStringLiteral("%1: read width outside 1..%2").arg(describe(row)).arg(row.width));
        if (row.coding.kind == CodingKind::Number && row.coding.scale < 1)
            problems.append(QStringLiteral("%1: scale below 1").arg(describe(row)));
        if (row.readOrder == NotWritten)
            problems.append(QStringLiteral("%1: never shown").arg(describe(row)));
        for (const QString& control : row.controls) {
            if (bound.contains(control))
                problems.append(QStringLiteral("%1 is bound more than once").arg(control));
            bound.insert(control);
        }
        for (int i = row.offset; i < row.offset + row.width; ++i) {
            // Leaving the loop here also keeps the index inside byteOwner, and gives one message
            // for each row that runs out of range.
            if (i < 1 || i > 253) {
                problems.append(QStringLiteral("%1: byte %2 is outside 1-253").arg(describe(row)).arg(i));
                break;
            }
            // Reported for each shared byte: a field of width 18 at 10 covers 10 to 27, so another
            // one starting at 27 gives one message, for byte 27.
            if (byteOwner[i] != nullptr)
                problems.append(QStringLiteral("%1 overlaps %2 at byte %3")
                                    .arg(describe(row), describe(*byteOwner[i]))
                                    .arg(i));
            byteOwner[i] = &row;
        }
    }
    checkOrders(layout, &FieldRow::readOrder, QStringLiteral("read"), problems);
    checkOrders(layout, &FieldRow::writeOrder, QStringLiteral("write"), problems);

    for (const FieldRow& row : layout) {
        if (row.shownWhenTicked.isEmpty())
            continue;
        // A second pass over the rows, since a gate may stand after its dependent row in the
        // table; what counts is the read order, not the table position.
        const auto gate = std::find_if(layout.begin(), layout.end(), [&](const FieldRow& other) {
            return other.controls.contains(row.shownWhenTicked);
        });
        if (gate == layout.end() || gate->coding.kind != CodingKind::Flag)
            problems.append(QStringLiteral("%1: gate %2 is no check box of the layout")
                                .arg(describe(row), row.shownWhenTicked));
        else if (gate->readOrder >= row.readOrder)
            problems.append(
                QStringLiteral("%1: gate %2 is shown after it").arg(describe(row), row.shownWhenTicked));
    }
    return problems;
}

std::vector<int> OwnedOffsets(const ParameterLayout& layout)
{
    std::vector<int> offsets;
    for (const FieldRow& row : layout) {
        // A row that is shown but not written does not own its bytes.
        if (row.writeOrder == NotWritten)
            continue;
        for (int i = row.offset; i < row.offset + row.width; ++i)
            offsets.push_back(i);
    }
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

} // namespace ppu
