#pragma once

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QTreeView>
#include <QWidget>
#include <QtTest/QTest>

namespace ppu::test {

// A button of a window, by its object name (null when it has none of that name).
inline QAbstractButton* Button(const QWidget* window, const char* name)
{
    return window->findChild<QAbstractButton*>(QLatin1String(name));
}

// Clicks a row of the main window's printer list as the user does, in its first column.
inline void ClickRow(const QWidget* window, int row)
{
    auto* list = window->findChild<QTreeView*>(QStringLiteral("lvPrinterList"));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(list->model()->index(row, 0)).center());
}

} // namespace ppu::test
