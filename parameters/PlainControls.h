#pragma once

#include "FieldCoding.h"
#include "FormSchema.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace ppu {

// Controls as plain values, for driving the layout engine without widgets (the
// command-line tool, tests). Lists hold their items and a position (-1 none), boxes
// their text, check boxes their state.
class PlainControls final : public FieldControls {
public:
    PlainControls() = default;
    // The controls of a form as offered for a printer, lists holding their items.
    explicit PlainControls(const std::vector<ControlSchema>& schemas)
    {
        for (const ControlSchema& schema : schemas)
            controls[schema.name].items = schema.items;
    }

    struct Control {
        QStringList items;
        int index = -1;
        QString text;
        bool checked = false;
        bool enabled = true;
    };

    Control& operator[](const QString& name) { return controls[name]; }

    QString Text(const QString& c) const override
    {
        const Control& x = controls[c];
        if (!x.items.isEmpty())
            return x.index >= 0 && x.index < x.items.size() ? x.items[x.index] : QString();
        return x.text;
    }
    void SetText(const QString& c, const QString& text) override { controls[c].text = text; }
    QStringList Items(const QString& c) const override { return controls[c].items; }
    int Index(const QString& c) const override { return controls[c].index; }
    void SetIndex(const QString& c, int index) override
    {
        Control& x = controls[c];
        x.index = index >= 0 && index < x.items.size() ? index : -1;
    }
    bool Checked(const QString& c) const override { return controls[c].checked; }
    void SetChecked(const QString& c, bool checked) override { controls[c].checked = checked; }
    bool Enabled(const QString& c) const override { return controls[c].enabled; }
    void SetEnabled(const QString& c, bool enabled) override { controls[c].enabled = enabled; }

    mutable QHash<QString, Control> controls;
};

} // namespace ppu
