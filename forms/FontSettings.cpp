#include "FontSettings.h"

#include "ConversionError.h"
#include "TextStore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace ppu {
namespace {

// Controls that take the language font: labels, buttons (push, radio, check), list
// views, group boxes and radio groups, single-line edits, page controls, combo
// boxes, rich edits and panels.
bool takesLanguageFont(const QWidget* w)
{
    if (qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
        qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QGroupBox*>(w) ||
        qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabWidget*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QTextEdit*>(w))
        return true;
    // Panels are plain frames named with the panel prefix.
    return w->metaObject() == &QFrame::staticMetaObject && w->objectName().startsWith(QLatin1String("pnl"));
}

} // namespace

void ApplyFontSettings(QWidget* window, const TextStore& store)
{
    // Pin the fonts of the controls that keep theirs before the window's font
    // changes, so they do not inherit the new one.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (!takesLanguageFont(w) && !w->objectName().isEmpty())
            w->setFont(w->font());
    }

    // Face and size go to the window in one step: each change of a window's font is
    // passed on to every control, and the face alone would load a font no control keeps.
    QFont font = window->font();
    font.setFamily(store.FontName);
    int size = 0, charset = 0;
    try {
        size = DecimalOrThrow(store.FontSize);
        charset = DecimalOrThrow(store.FontCharset);
    } catch (const ConversionError&) {
        window->setFont(font); // the face is set when the size or character set fails
        throw;
    }
    if (size > 0)
        font.setPointSize(size);
    window->setFont(font);
    window->setProperty("fontCharset", charset);

    for (QWidget* w : controls) {
        if (!takesLanguageFont(w))
            continue;
        QFont f = w->font();
        f.setFamily(store.FontName);
        if (size > 0)
            f.setPointSize(size);
        w->setFont(f);
        w->setProperty("fontCharset", charset);
    }
}

} // namespace ppu
