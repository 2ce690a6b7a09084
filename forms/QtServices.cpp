#include "QtServices.h"

#include "ByteText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace ppu {

namespace {

// Messages quote names, values and answers that come from files and printers: they are
// shown as they are, never as markup, and a text no message needs is cut, so that
// laying out the box stays quick whatever it quotes.
constexpr int MaxTextCharacters = 2000;
constexpr int MaxDetailCharacters = 20000;

// A message keeps its line breaks (the reason for a failure comes on its second line);
// each line is quoted as Excerpt quotes a text.
constexpr int MaxTextLines = 20;

void prepare(QMessageBox& box, const QString& text)
{
    box.setTextFormat(Qt::PlainText);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > MaxTextLines)
        lines.resize(MaxTextLines);
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = Excerpt(line, MaxTextCharacters);
    }
    box.setText(lines.join(QLatin1Char('\n')));
}

} // namespace

void QtMessageBoxService::Error(const QString& title, const QString& text, const QString& details)
{
    QMessageBox box(QMessageBox::Critical, title, QString(), QMessageBox::Ok, QApplication::activeWindow());
    prepare(box, text);
    if (!details.isEmpty())
        box.setDetailedText(details.left(MaxDetailCharacters));
    box.exec();
}

void QtMessageBoxService::Information(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, QString(), QMessageBox::Ok,
                    QApplication::activeWindow());
    prepare(box, text);
    box.exec();
}

bool QtMessageBoxService::Confirm(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, QString(), QMessageBox::Ok | QMessageBox::Cancel,
                    QApplication::activeWindow());
    prepare(box, text);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Ok;
}

bool QtProcessLauncher::StartDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath());
}

namespace {

// The file dialog's "Date Modified" column written in the program's language: the file
// model writes dates in the system's locale, which is not the language the user chose
// for the program.
class ProgramLocaleDates final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        constexpr int DateColumn = 3;
        if (role == Qt::DisplayRole && index.column() == DateColumn) {
            if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel()))
                return QLocale().toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

QStringList runFileDialog(const QString& title, const QString& filter, QFileDialog::FileMode mode,
                          QFileDialog::AcceptMode accept)
{
    // Qt's own dialog in every case, so that all of it speaks the program's language.
    QFileDialog dialog(QApplication::activeWindow(), title, QString(), filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new ProgramLocaleDates(&dialog));
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString first(const QStringList& files)
{
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

QString QtFileChooser::OpenFile(const QString& title, const QString& filter)
{
    return first(runFileDialog(title, filter, QFileDialog::ExistingFile, QFileDialog::AcceptOpen));
}

QStringList QtFileChooser::OpenFiles(const QString& title, const QString& filter)
{
    return runFileDialog(title, filter, QFileDialog::ExistingFiles, QFileDialog::AcceptOpen);
}

QString QtFileChooser::SaveFile(const QString& title, const QString& filter)
{
    return first(runFileDialog(title, filter, QFileDialog::AnyFile, QFileDialog::AcceptSave));
}

QString QtFileChooser::ChooseFolder(const QString& title)
{
    return first(runFileDialog(title, QString(), QFileDialog::Directory, QFileDialog::AcceptOpen));
}

namespace {

const char* const StopControlProperty = "ppuStopsExchange";

bool IsInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool IsStopKey(const QEvent* event)
{
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->key() == Qt::Key_Escape;
}

// A key that presses the focused button.
bool IsPressKey(const QEvent* event)
{
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Lets through, while a wait runs, only the input that stops the exchange; see
// EventLoopPause. The windows that existed when the outermost wait began are the ones
// that wait; a window opened since then (a message box about the stop) is not held.
class EventLoopPause::Gate final : public QObject {
public:
    explicit Gate(EventLoopPause& pause) : pause_(pause) {}

    void Open()
    {
        if (depth_++ > 0 || QCoreApplication::instance() == nullptr)
            return;
        waiting_.clear();
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            const QWidgetList windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows)
                waiting_.insert(window);
        }
        QCoreApplication::instance()->installEventFilter(this);
    }
    void Close()
    {
        if (--depth_ > 0 || QCoreApplication::instance() == nullptr)
            return;
        QCoreApplication::instance()->removeEventFilter(this);
        waiting_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Close) {
            if (watched->isWidgetType() && waiting_.contains(static_cast<QWidget*>(watched)))
                pause_.Interrupt();
            return false;
        }
        if (!IsInputEvent(type) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!waiting_.contains(widget->window()))
            return false;
        const bool key =
            type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
        if (key && IsStopKey(event)) {
            if (type == QEvent::KeyPress)
                pause_.Interrupt();
            return false;
        }
        if (IsStopControl(widget)) {
            if (type == QEvent::MouseButtonRelease || (type == QEvent::KeyPress && IsPressKey(event)))
                pause_.Interrupt();
            return false;
        }
        return true; // dropped: the window is busy with its printer
    }

private:
    EventLoopPause& pause_;
    int depth_ = 0;
    QSet<QWidget*> waiting_;
};

EventLoopPause::EventLoopPause() : gate_(std::make_unique<Gate>(*this)) {}

EventLoopPause::~EventLoopPause() = default;

bool EventLoopPause::Sleep(int milliseconds)
{
    if (Interrupted())
        return false;
    if (milliseconds <= 0)
        return true;
    // Waits a user would notice say so with the cursor.
    constexpr int NoticeableMs = 200;
    const bool busy =
        milliseconds >= NoticeableMs && qobject_cast<QApplication*>(QCoreApplication::instance());
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    QEventLoop loop;
    loops_.push_back(&loop);
    gate_->Open();
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    gate_->Close();
    loops_.erase(std::find(loops_.begin(), loops_.end(), &loop));
    if (busy)
        QApplication::restoreOverrideCursor();
    return !Interrupted();
}

void EventLoopPause::Wake()
{
    for (QEventLoop* loop : loops_)
        loop->quit();
}

void MarkStopControl(QWidget* control)
{
    control->setProperty(StopControlProperty, true);
}

bool IsStopControl(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (w->property(StopControlProperty).toBool())
            return true;
    }
    return false;
}

void UseProgramStyle()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

} // namespace ppu
