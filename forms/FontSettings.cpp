#include "FontSettings.h"

#include "ConversionError.h"
#include "TextStore.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>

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

// The writing system whose characters the language's captions need beyond Latin.
QFontDatabase::WritingSystem writingSystemOf(const QString& languageId)
{
    if (languageId == u"2052")
        return QFontDatabase::SimplifiedChinese;
    if (languageId == u"1028")
        return QFontDatabase::TraditionalChinese;
    if (languageId == u"1041")
        return QFontDatabase::Japanese;
    return QFontDatabase::Any;
}

} // namespace

QString CaptionFace(const QString& wanted, const QString& languageId, QString* missing)
{
    const QFontDatabase::WritingSystem system = writingSystemOf(languageId);
    if (system == QFontDatabase::Any || QFontDatabase::families().contains(wanted))
        return wanted;
    QStringList offered = QFontDatabase::families(system);
    // A proportional face reads best in captions; a fixed-pitch one only when nothing else.
    offered.sort();
    std::stable_partition(offered.begin(), offered.end(),
                          [](const QString& family) { return !QFontDatabase::isFixedPitch(family); });
    if (!offered.isEmpty())
        return offered.front();
    if (missing != nullptr)
        *missing = wanted;
    return wanted;
}

void ApplyFontSettings(QWidget* window, const TextStore& store)
{
    const QString face = CaptionFace(store.FontName, store.LanguageId);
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
    font.setFamily(face);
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
        f.setFamily(face);
        if (size > 0)
            f.setPointSize(size);
        w->setFont(f);
        w->setProperty("fontCharset", charset);
    }
}

} // namespace ppu
