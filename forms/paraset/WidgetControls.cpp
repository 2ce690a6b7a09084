/*
 * Reaches a form's widgets by control name, through one hash of pointers. Every call looks the
 * name up afresh and casts the widget to the kind it needs, so a control has to be added before it
 * is used. The values themselves live in the widgets.
 */
#include "WidgetControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

#include <stdexcept>

namespace ppu {

template <typename T> T* WidgetControls::find(const QString& control) const
{
    // An absent name gives a null pointer, and casting null gives null, so a missing control and
    // one of the wrong kind end in the same throw.
    T* widget = qobject_cast<T*>(widgets_.value(control));
    if (widget == nullptr)
        throw std::logic_error("the form has no control " + control.toStdString() +
                               " of the kind its layout names");
    return widget;
}

QString WidgetControls::Text(const QString& control) const
{
    // The combo box is tried without find, because a failed cast here must lead on to the line
    // edit instead of throwing.
    if (auto* combo = qobject_cast<QComboBox*>(widgets_.value(control)))
        return combo->currentText();
    return find<QLineEdit>(control)->text();
}

void WidgetControls::SetText(const QString& control, const QString& text)
{
    find<QLineEdit>(control)->setText(text);
}

QStringList WidgetControls::Items(const QString& control) const
{
    const QComboBox* combo = find<QComboBox>(control);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

int WidgetControls::Index(const QString& control) const
{
    return find<QComboBox>(control)->currentIndex();
}

void WidgetControls::SetIndex(const QString& control, int index)
{
    QComboBox* combo = find<QComboBox>(control);
    // An index outside the list clears the selection: with 3 items, 3 and -5 both become -1.
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

bool WidgetControls::Checked(const QString& control) const
{
    return find<QCheckBox>(control)->isChecked();
}

void WidgetControls::SetChecked(const QString& control, bool checked)
{
    find<QCheckBox>(control)->setChecked(checked);
}

bool WidgetControls::Enabled(const QString& control) const
{
    return find<QWidget>(control)->isEnabled();
}

void WidgetControls::SetEnabled(const QString& control, bool enabled)
{
    find<QWidget>(control)->setEnabled(enabled);
}

} // namespace ppu
