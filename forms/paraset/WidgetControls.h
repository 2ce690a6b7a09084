#pragma once

#include "FieldCoding.h"

#include <QHash>
#include <QString>

class QWidget;

namespace ppu {

// The layout engine's view of a form: the controls the form built, by name, as combo
// boxes, line edits or check boxes. A name with no control of that kind is a fault of the
// form's schema and throws std::logic_error.
class WidgetControls final : public FieldControls {
public:
    void Add(const QString& name, QWidget* widget) { widgets_.insert(name, widget); }
    QWidget* Widget(const QString& name) const { return widgets_.value(name); }

    QString Text(const QString& control) const override;
    void SetText(const QString& control, const QString& text) override;
    QStringList Items(const QString& control) const override;
    int Index(const QString& control) const override;
    void SetIndex(const QString& control, int index) override;
    bool Checked(const QString& control) const override;
    void SetChecked(const QString& control, bool checked) override;
    bool Enabled(const QString& control) const override;
    void SetEnabled(const QString& control, bool enabled) override;

private:
    template <typename T> T* find(const QString& control) const;
    QHash<QString, QWidget*> widgets_;
};

} // namespace ppu
