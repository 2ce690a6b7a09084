#pragma once

#include "FormContext.h"
#include "FormDeclaration.h"
#include "FormSchema.h"
#include "WidgetControls.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>

#include <optional>
#include <stdexcept>
#include <vector>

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
    // Settings files, in the pair printer-cli backs up and restores.
    void btnSaveFileClick();
    void btnLoadFileClick();
    void btnCompareFileClick();

    // The controls a loaded file set to values the printer does not hold, marked in the
    // form until it closes.
    QStringList MarkedControls() const;
    // A control's caption in the current language; side-by-side controls of one line get
    // their position after it.
    QString CaptionOf(const QString& control) const;
    static constexpr const char* DiffersProperty = "ppuDiffersFromPrinter";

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
    QPushButton* btnSaveFile;
    QPushButton* btnLoadFile;
    QPushButton* btnCompareFile;

private:
    void build(const FormDeclaration& declaration);
    QWidget* newControl(const ControlSchema& schema);
    void bind(QWidget* widget, const char* key);
    void fillLists();
    void centreOnScreen();
    // BeforeReplace and the value checks of Set, then the controls stored into `block`;
    // false when a value was refused (the user was told why).
    bool storeControls(QByteArray& block);
    // The settings file the user picks, checked against this form; empty when none was
    // picked or it was refused (the user was told why).
    QByteArray chooseSettingsFile(const char* titleKey);
    bool requireBlockRead();
    void markDifferences(const QByteArray& shownBlock);
    QString shownValue(const ControlSchema* control, const QString& value) const;

    const FormSchema& schema_;
    WidgetControls controls_;
    std::vector<ControlSchema> offered_; // the controls as offered for this printer
    struct ControlCaption {
        const char* key;
        int position; // 0 alone on its line, else 1, 2, ...
    };
    QHash<QString, ControlCaption> controlCaptions_;
    QList<Caption> captions_;
    QByteArray block_;
    bool blockRead_ = false;
    QString readFailure_;
    bool shown_ = false;
};

} // namespace ppu
