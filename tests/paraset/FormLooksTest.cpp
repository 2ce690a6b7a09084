// Every parameter form in each delivered language: captions from the language file,
// every caption readable in full, no control over another. With PPU_SCREENSHOT_DIR set, a
// picture of each form is left there for people to look at.
#include "ParameterFamilies.h"
#include "ParasetFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMap>
#include <QScreen>
#include <QTest>

namespace ppu::test {
namespace {

using LooksCase = std::tuple<const FormSchema*, const char*>;

class FormLooks : public ParasetFixture, public ::testing::WithParamInterface<LooksCase> {
protected:
    FormLooks()
    {
        texts.SetFilesDir(BinDir() + QStringLiteral("/files/"));
        texts.LanguageId = QString::fromLatin1(std::get<1>(GetParam()));
        texts.LoadGlobalTexts();
        texts.LoadFontSettings();
    }
};

// The place of the form and of every control in it.
QList<QRect> Geometries(const QWidget* form)
{
    QList<QRect> places{form->geometry()};
    for (const QWidget* w : form->findChildren<QWidget*>())
        places.append(w->geometry());
    return places;
}

// Waits until the form's layouts have settled. A list that fits its contents resizes
// itself to its own width on a short timer after its items change, and its group's
// layout stretches it back one event round later; a fixed number of rounds can end
// between the two on a slow machine. Settled means nothing moved over three rounds
// in a row.
bool Settles(const QWidget* form)
{
    QList<QRect> last;
    int calm = 0;
    return QTest::qWaitFor(
        [&] {
            QList<QRect> now = Geometries(form);
            calm = now == last ? calm + 1 : 0;
            last = std::move(now);
            return calm >= 3;
        },
        5000);
}

// Where the controls of a group lie, for a failure message.
std::string Places(const QWidget* group)
{
    QString places = QStringLiteral(" in ") + group->objectName() + u':';
    for (const QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect r = w->geometry();
        places += QStringLiteral(" %1 %2,%3 %4x%5%6")
                      .arg(w->objectName())
                      .arg(r.x())
                      .arg(r.y())
                      .arg(r.width())
                      .arg(r.height())
                      .arg(w->isVisible() ? QString() : QStringLiteral(" hidden"));
    }
    return places.toStdString();
}

QString CaptionOf(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(w))
        return group->title();
    return {};
}

TEST_P(FormLooks, EveryCaptionIsSetAndFitsItsControl)
{
    const FormSchema& schema = *std::get<0>(GetParam());
    Open(schema, SealedBlock(QByteArray(1, '\x78')));
    ASSERT_TRUE(Settles(form.get()));
    EXPECT_FALSE(form->windowTitle().isEmpty());

    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(u"qt_"))
            continue;
        const std::string name = w->objectName().toStdString();
        const bool captioned = qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w);
        if (captioned || qobject_cast<QGroupBox*>(w)) {
            EXPECT_FALSE(CaptionOf(w).isEmpty()) << name;
        }
        if (captioned) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << name << " cuts its caption";
        }
        if (auto* group = qobject_cast<QGroupBox*>(w)) {
            EXPECT_GE(group->width(), group->fontMetrics().horizontalAdvance(group->title())) << name;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            EXPECT_GE(combo->width(), combo->sizeHint().width()) << name;
        }
    }

    // Controls of one group never lie over each other.
    for (QGroupBox* group : form->findChildren<QGroupBox*>()) {
        const QList<QWidget*> controls = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j)
                EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                    << controls[i]->objectName().toStdString() << " / "
                    << controls[j]->objectName().toStdString();
    }

    // The lists and boxes of a group fill their column, so their right edges align. Boxes
    // side by side on one line (an address) keep their own widths within the column.
    for (QGroupBox* group : form->findChildren<QGroupBox*>()) {
        QMap<int, QList<QWidget*>> lines; // by the line's vertical centre
        for (QWidget* w : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w))
                lines[w->geometry().center().y()].append(w);
        }
        int right = -1;
        for (const QList<QWidget*>& line : std::as_const(lines)) {
            if (line.size() == 1 && right < 0)
                right = line.front()->geometry().right();
        }
        for (const QList<QWidget*>& line : std::as_const(lines)) {
            for (const QWidget* w : line) {
                if (line.size() == 1) {
                    EXPECT_EQ(w->geometry().right(), right) << w->objectName().toStdString() << Places(group);
                } else {
                    EXPECT_LE(w->geometry().right(), right) << w->objectName().toStdString();
                }
            }
        }
    }

    // The whole form fits a small screen and cannot be resized.
    EXPECT_LE(form->frameGeometry().width(), 1024);
    EXPECT_LE(form->frameGeometry().height(), 740);
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    const QString shots = qEnvironmentVariable("PPU_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/%1-%2.png")
                                      .arg(schema.family.toLower(), QLatin1String(std::get<1>(GetParam()))));
}

INSTANTIATE_TEST_SUITE_P(FormsAndLanguages, FormLooks,
                         ::testing::Combine(::testing::ValuesIn(AllFormSchemas()),
                                            ::testing::Values("2052", "1033", "1028", "1041")),
                         [](const ::testing::TestParamInfo<LooksCase>& info) {
                             return std::get<0>(info.param)->family.toStdString() + "_" +
                                    std::get<1>(info.param);
                         });

} // namespace
} // namespace ppu::test
