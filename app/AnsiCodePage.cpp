#include "AnsiCodePage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace ppu::AnsiCodePage {
namespace {

QByteArray& current()
{
    static QByteArray name = "windows-1252";
    return name;
}

} // namespace

QByteArray NameForLanguage(const QString& languageId)
{
    if (languageId == u"2052")
        return "GBK";
    if (languageId == u"1028")
        return "Big5";
    if (languageId == u"1041")
        return "Shift_JIS";
    return "windows-1252";
}

void SelectForLanguage(const QString& languageId)
{
    current() = NameForLanguage(languageId);
}

QByteArray Current()
{
    return current();
}

QByteArray Encode(const QString& text, const QByteArray& codePage)
{
    QStringEncoder encoder(codePage.constData());
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    // Encode character by character so that a character the code page cannot
    // carry becomes one '?', as the Windows conversion does, instead of the
    // converter's substitution control character.
    const auto encodeOne = [&](QStringView piece) {
        QByteArray bytes = encoder.encode(piece);
        if (encoder.hasError() || bytes.isEmpty() ||
            (bytes.size() == 1 && bytes[0] == '\x1a' && piece != u"\x1a")) {
            out.append('?');
            encoder = QStringEncoder(codePage.constData());
        } else {
            out.append(bytes);
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            encodeOne(QStringView(text).mid(i, 2));
            ++i;
        } else {
            encodeOne(QStringView(text).mid(i, 1));
        }
    }
    return out;
}

QString Decode(const QByteArray& bytes, const QByteArray& codePage)
{
    QStringDecoder decoder(codePage.constData());
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QByteArray Encode(const QString& text)
{
    return Encode(text, current());
}

QString Decode(const QByteArray& bytes)
{
    return Decode(bytes, current());
}

} // namespace ppu::AnsiCodePage
