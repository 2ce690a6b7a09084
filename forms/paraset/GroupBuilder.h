#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace ppu {

// Builds one group box of a parameter form row by row: a label, its control and,
// where given, a hint beside it. Controls carry their object names, which bind them
// to the form's layout table.
class GroupBuilder {
public:
    GroupBuilder(QWidget* form, const char* name, const QString& caption);

    QGroupBox* group() const { return group_; }

    QLabel* label(const char* name, const QString& text);
    void row(const char* labelName, const QString& labelText, QWidget* control,
             const char* hintName = nullptr, const QString& hintText = {});
    QCheckBox* check(const char* name, const QString& text);
    QLineEdit* textBox(const char* name);
    // A fixed list, wide enough for its longest item and as wide as its column.
    QComboBox* list(const char* name, const QStringList& items);

private:
    QWidget* form_;
    QGroupBox* group_;
    QGridLayout* grid_;
};

} // namespace ppu
