// The code page conversions on Windows: the system's own (WideCharToMultiByte and
// MultiByteToWideChar), in the ANSI code page the system gives programs that are
// not Unicode (GetACP), as such a program converts its texts. Qt's converters are
// of no use here: without ICU they know only the Unicode forms and Latin-1.
#include "AnsiCodePage.h"
#include "AnsiCodePageConverter.h"
#include "WindowsCodePage.h"

#include <QHash>
#include <QLocale>

#include <string>
#include <string_view>

namespace ppu::AnsiCodePage {
namespace {

unsigned numberOf(const QByteArray& name)
{
    return WindowsCodePage::NumberOf(std::string_view(name.constData(), static_cast<size_t>(name.size())));
}

std::u16string_view utf16Of(QStringView text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

QByteArray bytesOf(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

bool Converter::Known(const QByteArray& name)
{
    return !name.isEmpty() && numberOf(name) != 0;
}

void SelectForSystem()
{
    // The ANSI code page, unless PPU_CODEPAGE names another for the session; the
    // locale shown is the system locale the code page belongs to.
    const QLocale systemLocale(QString::fromStdU16String(WindowsCodePage::SystemLocaleName()));
    QHash<QString, QString> environment;
    environment.insert(QLatin1String(OverrideVariable), qEnvironmentVariable(OverrideVariable));
    Choice choice = Choose(environment, systemLocale);
    if (!choice.overridden)
        choice.name =
            QByteArray::fromStdString(WindowsCodePage::NameOf(WindowsCodePage::SystemAnsiCodePage()));
    Select(choice);
}

Encoded EncodeChecked(const QString& text, const QByteArray& codePage)
{
    Encoded result;
    const unsigned number = numberOf(codePage);
    if (number == 0) {
        result.bytes = text.toLatin1();
        return result;
    }
    const WindowsCodePage::Converted whole = WindowsCodePage::Encode(utf16Of(text), number, false);
    if (whole.exact) {
        result.bytes = bytesOf(whole.bytes);
        return result;
    }
    // Something did not fit: find the first character that does not (a surrogate
    // pair is one character).
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView piece = QStringView(text).mid(i, length);
        if (!WindowsCodePage::Encode(utf16Of(piece), number, false).exact) {
            result.failedAt = i;
            result.failed = piece.toString();
            return result;
        }
        i += length - 1;
    }
    result.bytes = bytesOf(whole.bytes);
    return result;
}

Encoded EncodeChecked(const QString& text)
{
    return EncodeChecked(text, Current());
}

QByteArray Encode(const QString& text, const QByteArray& codePage)
{
    const unsigned number = numberOf(codePage);
    if (number == 0)
        return text.toLatin1();
    // With the system's best fit, as every program that is not Unicode sends its
    // texts; what has no fit becomes '?'.
    return bytesOf(WindowsCodePage::Encode(utf16Of(text), number, true).bytes);
}

QString Decode(const QByteArray& bytes, const QByteArray& codePage)
{
    const unsigned number = numberOf(codePage);
    if (number == 0)
        return QString::fromLatin1(bytes);
    return QString::fromStdU16String(WindowsCodePage::Decode(
        std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), number));
}

QByteArray Encode(const QString& text)
{
    return Encode(text, Current());
}

QString Decode(const QByteArray& bytes)
{
    return Decode(bytes, Current());
}

} // namespace ppu::AnsiCodePage
