#pragma once

#include "FieldCoding.h"

class QWidget;

namespace ppu {

// The layout engine's view of a form: the controls found by object name below the
// form, as combo boxes, line edits or check boxes. A name with no such control is a
// fault of the form's table and throws std::logic_error.
class WidgetControls final : public FieldControls {
public:
    explicit WidgetControls(QWidget* form) : form_(form) {}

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
    QWidget* form_;
};

} // namespace ppu
