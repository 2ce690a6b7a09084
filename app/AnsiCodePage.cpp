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

// Calls fn with each character of the text: one UTF-16 unit, or a surrogate pair.
template <typename Fn> void forEachCharacter(const QString& text, Fn fn)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        fn(QStringView(text).mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
}

// The bytes of one character; false when the code page cannot carry it (the
// converter then answers with an error or its substitution control character).
bool encodeOne(QStringEncoder& encoder, const QByteArray& codePage, QStringView character, QByteArray& bytes)
{
    bytes = encoder.encode(character);
    if (encoder.hasError() || bytes.isEmpty() ||
        (bytes.size() == 1 && bytes[0] == '\x1a' && character != u"\x1a")) {
        encoder = QStringEncoder(codePage.constData());
        return false;
    }
    return true;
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
    forEachCharacter(text, [&](QStringView character) {
        QByteArray bytes;
        out.append(encodeOne(encoder, codePage, character, bytes) ? bytes : QByteArray("?"));
    });
    return out;
}

QString Unencodable(const QString& text, const QByteArray& codePage)
{
    QStringEncoder encoder(codePage.constData());
    QString missing;
    forEachCharacter(text, [&](QStringView character) {
        QByteArray bytes;
        const bool carried = encoder.isValid() ? encodeOne(encoder, codePage, character, bytes) &&
                                                     Decode(bytes, codePage) == character
                                               : character.size() == 1 && character[0].unicode() <= 0xFF;
        if (!carried && !missing.contains(character))
            missing += character;
    });
    return missing;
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
