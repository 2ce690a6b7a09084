#pragma once

#include "FormContext.h"
#include "FormDeclaration.h"
#include "FormSchema.h"
#include "WidgetControls.h"

#include <QByteArray>
#include <QDialog>
#include <QList>

#include <optional>
#include <stdexcept>

class QPushButton;

namespace ppu {

// What every parameter form shares: it builds its widgets from its schema and its
// declaration, reads the printer's parameter block when it is shown, shows it in its
// controls by the schema's layout, and writes the edited block back on Set. A form is its
// declaration, its schema and the few rules no coding covers.
class ParameterForm : public QDialog {
    Q_OBJECT
public:
    ~ParameterForm() override = default;

    const ParameterLayout& Layout() const { return schema_.layout; }
    // The block as the form holds it: empty before the show, 256 bytes after it.
    const QByteArray& Block() const { return block_; }
    // True once the printer's block was read and checked.
    bool BlockRead() const { return blockRead_; }

    // The widget of a control by its name; throws std::logic_error for a name the form
    // does not have or a widget of another kind.
    template <typename T> T* Control(const QString& name) const
    {
        T* widget = qobject_cast<T*>(controls_.Widget(name));
        if (widget == nullptr)
            throw std::logic_error("the form has no control " + name.toStdString() + " of that kind");
        return widget;
    }

    // Every caption binding as (object name, language key), for checks of the language file.
    struct Caption {
        QWidget* widget;
        const char* key;
    };
    const QList<Caption>& Captions() const { return captions_; }

    // The shared handlers.
    void FormShow();
    void SplitSetting();
    void ReplacePrintSetting();
    void btnSetClick();
    void btnCloseClick();

protected:
    ParameterForm(FormContext& ctx, const FormSchema& schema, const FormDeclaration& declaration);

    void showEvent(QShowEvent* event) override;

    // Sets every bound caption from the language file. A form with captions no
    // declaration covers overrides it and calls this first.
    virtual void InitLanguage();
    // Rules a form applies after the block was shown (beyond its layout).
    virtual void AfterSplit() {}
    // Checks a form makes before its controls are stored; returning false keeps the form
    // open and writes nothing (the form has said why).
    virtual bool BeforeReplace() { return true; }

    QString Global(const char* key) const;

    FormContext& ctx_;
    QPushButton* btnSet;
    QPushButton* btnClose;

private:
    void build(const FormDeclaration& declaration);
    QWidget* newControl(const ControlSchema& schema);
    void bind(QWidget* widget, const char* key);
    void fillLists();
    void centreOnScreen();

    const FormSchema& schema_;
    WidgetControls controls_;
    QList<Caption> captions_;
    QByteArray block_;
    bool blockRead_ = false;
    QString readFailure_;
    bool shown_ = false;
};

} // namespace ppu
