#pragma once

#include <QList>
#include <QString>

class QGridLayout;
class QGroupBox;
class QLabel;
class QWidget;

namespace ppu {

// Lays out one group box of a parameter form line by line: a label, its control(s) and,
// where given, a hint beside them; or a check box across the whole line.
class GroupBuilder {
public:
    GroupBuilder(QWidget* form, const char* name);

    QGroupBox* group() const { return group_; }

    QLabel* label(const char* name);
    void line(QLabel* label, const QList<QWidget*>& controls, QLabel* hint);
    void wholeLine(QWidget* control);

private:
    QGroupBox* group_;
    QGridLayout* grid_;
};

} // namespace ppu
