#include "GroupBuilder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace ppu {

GroupBuilder::GroupBuilder(QWidget* form, const char* name)
    : group_(new QGroupBox(form)), grid_(new QGridLayout(group_))
{
    group_->setObjectName(QString::fromLatin1(name));
    grid_->setColumnStretch(1, 1);
}

QLabel* GroupBuilder::label(const char* name)
{
    auto* l = new QLabel(group_);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void GroupBuilder::line(QLabel* label, const QList<QWidget*>& controls, QLabel* hint)
{
    const int r = grid_->rowCount();
    grid_->addWidget(label, r, 0);
    // The caption names its control: a refused value is reported under it.
    if (!controls.isEmpty())
        label->setBuddy(controls.front());
    if (controls.size() == 1) {
        controls.front()->setParent(group_);
        grid_->addWidget(controls.front(), r, 1);
    } else {
        auto* row = new QHBoxLayout;
        for (QWidget* control : controls) {
            control->setParent(group_);
            row->addWidget(control);
        }
        // Controls side by side keep their widths; the rest of the line stays empty.
        row->addStretch(1);
        grid_->addLayout(row, r, 1);
    }
    if (hint != nullptr)
        grid_->addWidget(hint, r, 2);
}

void GroupBuilder::wholeLine(QWidget* control)
{
    control->setParent(group_);
    grid_->addWidget(control, grid_->rowCount(), 0, 1, 3);
}

} // namespace ppu
