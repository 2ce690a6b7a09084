#include "GroupBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace ppu {

GroupBuilder::GroupBuilder(QWidget* form, const char* name, const QString& caption)
    : form_(form), group_(new QGroupBox(caption, form)), grid_(new QGridLayout(group_))
{
    group_->setObjectName(QString::fromLatin1(name));
    grid_->setColumnStretch(1, 1);
}

QLabel* GroupBuilder::label(const char* name, const QString& text)
{
    auto* l = new QLabel(text, group_);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void GroupBuilder::row(const char* labelName, const QString& labelText, QWidget* control,
                       const char* hintName, const QString& hintText)
{
    const int r = grid_->rowCount();
    grid_->addWidget(label(labelName, labelText), r, 0);
    control->setParent(group_);
    grid_->addWidget(control, r, 1);
    if (hintName != nullptr)
        grid_->addWidget(label(hintName, hintText), r, 2);
}

QCheckBox* GroupBuilder::check(const char* name, const QString& text)
{
    auto* box = new QCheckBox(text, group_);
    box->setObjectName(QString::fromLatin1(name));
    grid_->addWidget(box, grid_->rowCount(), 0, 1, 3);
    return box;
}

QLineEdit* GroupBuilder::textBox(const char* name)
{
    auto* box = new QLineEdit(form_);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QComboBox* GroupBuilder::list(const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(form_);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

} // namespace ppu
