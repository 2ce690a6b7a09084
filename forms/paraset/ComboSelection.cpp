/*
 * Fills and selects combo box entries; the item texts are copied in order, so an index found in
 * the copy is valid in the box.
 */
#include "ComboSelection.h"

#include "CodePageTables.h"
#include "FieldCoding.h"

#include <QComboBox>

namespace ppu {

void SelectComboItemIgnoreCase(QComboBox* combo, const QString& text)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    combo->setCurrentIndex(ItemIndexIgnoreCase(items, text));
}

void FillCodePageList(QComboBox* combo, const QStringList& names)
{
    combo->clear();
    combo->addItems(names);
    // With no names, -1 leaves nothing selected.
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

} // namespace ppu
