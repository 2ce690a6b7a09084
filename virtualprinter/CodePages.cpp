#include "CodePages.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace vprinter::CodePages {
namespace {

struct Table {
    int number;
    const char* name;
    const char* decoder;
};

// The printers' character tables, their names as the utility lists them, and the
// host decoder that shows the same characters.
constexpr Table tables[] = {
    {0, "PC437(USA:Standard Europe)", "IBM437"},
    {1, "Katakana", "IBM437"}, // the half-width katakana are decoded on their own (katakana())
    {2, "PC850(Multilingual)", "IBM850"},
    {3, "PC860(Portuguese)", "IBM860"},
    {4, "PC863(Canadian-French)", "IBM863"},
    {5, "PC865(Nordic)", "IBM865"},
    {13, "PC857(Turkish)", "IBM857"},
    {14, "PC737(Greek)", "IBM737"},
    {15, "ISO8859-7(Greek)", "ISO-8859-7"},
    {16, "WPC1252", "windows-1252"},
    {17, "PC866(Cyrillic #2)", "IBM866"},
    {18, "PC852(Latin 2)", "IBM852"},
    {19, "PC858(Euro)", "IBM00858"},
    {20, "KU42", "TIS-620"},
    {21, "TIS11(Thai)", "TIS-620"},
    {26, "TIS18(Thai)", "TIS-620"},
    {32, "PC720", "IBM720"},
    {33, "WPC775", "IBM775"},
    {34, "PC855(Cyrillic)", "IBM855"},
    {36, "PC862(Hebrew)", "IBM862"},
    {37, "PC864(Arabic)", "IBM864"},
    {39, "ISO8859-2(Latin2)", "ISO-8859-2"},
    {40, "ISO8859-15(Latin9)", "ISO-8859-15"},
    {45, "WPC1250", "windows-1250"},
    {46, "WPC1251(Cyrillic)", "windows-1251"},
    {47, "WPC1253", "windows-1253"},
    {48, "WPC1254", "windows-1254"},
    {49, "WPC1255", "windows-1255"},
    {50, "WPC1256", "windows-1256"},
    {51, "WPC1257", "windows-1257"},
    {52, "WPC1258", "windows-1258"},
    {54, "MIK(Cyrillic/Bulgarian)", "IBM866"},
    {55, "CP755(East Europe,Latvian 2)", "windows-1257"},
    {56, "Iran", "windows-1256"},
    {57, "Iran II", "windows-1256"},
    {58, "Latvian", "windows-1257"},
    {59, "ISO-8859-1(West Europe)", "ISO-8859-1"},
    {60, "ISO-8859-3(Latin 3)", "ISO-8859-3"},
    {61, "ISO-8859-4(Baltic)", "ISO-8859-4"},
    {62, "ISO-8859-5(Cyrillic)", "ISO-8859-5"},
    {63, "ISO-8859-6(Arabic)", "ISO-8859-6"},
    {64, "ISO-8859-8(Hebrew)", "ISO-8859-8"},
    {65, "ISO-8859-9(Turkish)", "ISO-8859-9"},
    {66, "PC856", "IBM856"},
    {67, "ABICOMP", "ISO-8859-1"},
};

struct CountryName {
    const char* name;
    int number;
};

// CPCL names the same tables differently.
constexpr CountryName countryNames[] = {
    {"CP437", 0},      {"CP720", 32},     {"CP737", 14},     {"CP755", 55},     {"CP775", 33},
    {"CP850", 2},      {"CP852", 18},     {"CP855", 34},     {"CP856", 66},     {"CP857", 13},
    {"CP858", 19},     {"CP860", 3},      {"CP862", 36},     {"CP863", 4},      {"CP864", 37},
    {"CP865", 5},      {"CP866", 17},     {"WPC1250", 45},   {"WPC1251", 46},   {"WPC1252", 16},
    {"WPC1253", 47},   {"WPC1254", 48},   {"WPC1255", 49},   {"WPC1256", 50},   {"WPC1257", 51},
    {"WPC1258", 52},   {"ISO8859-1", 59}, {"ISO8859-2", 39}, {"ISO8859-3", 60}, {"ISO8859-4", 61},
    {"ISO8859-5", 62}, {"ISO8859-6", 63}, {"ISO8859-8", 64}, {"ISO8859-9", 65}, {"ISO8859-15", 40},
};

constexpr int KatakanaTable = 1;

// The half-width katakana of JIS X 0201 at 0xA1-0xDF (U+FF61-U+FF9F): the upper half of
// the Katakana table, and single bytes in a Shift_JIS text. 0 for other bytes.
char16_t katakana(unsigned char byte)
{
    return byte >= 0xA1 && byte <= 0xDF ? static_cast<char16_t>(0xFF61 + (byte - 0xA1)) : 0;
}

bool isShiftJis(const QByteArray& set)
{
    return set.compare("Shift_JIS", Qt::CaseInsensitive) == 0 ||
           set.compare("SJIS", Qt::CaseInsensitive) == 0;
}

// GB18030's four-byte form: 81-FE, 30-39, 81-FE, 30-39. A printer with a Chinese font
// takes it besides the GBK pairs (GB18030 is their superset).
bool isChineseSet(const QByteArray& set)
{
    return set.compare("GBK", Qt::CaseInsensitive) == 0 || set.compare("GB18030", Qt::CaseInsensitive) == 0;
}

bool isFourByteGb18030(QByteArrayView bytes, qsizetype i)
{
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(bytes[i + k]); };
    return i + 3 < bytes.size() && b(0) >= 0x81 && b(0) <= 0xFE && b(1) >= 0x30 && b(1) <= 0x39 &&
           b(2) >= 0x81 && b(2) <= 0xFE && b(3) >= 0x30 && b(3) <= 0x39;
}

const Table* find(int number)
{
    for (const Table& table : tables) {
        if (table.number == number)
            return &table;
    }
    return nullptr;
}

} // namespace

QString NameOf(int number)
{
    const Table* table = find(number);
    return table ? QString::fromLatin1(table->name) : QStringLiteral("#%1").arg(number);
}

int NumberOfCountryName(const QString& name)
{
    for (const CountryName& country : countryNames) {
        if (name.compare(QLatin1String(country.name), Qt::CaseInsensitive) == 0)
            return country.number;
    }
    return -1;
}

QByteArray DecoderFor(int number)
{
    const Table* table = find(number);
    return table ? QByteArray(table->decoder) : QByteArray("windows-1252");
}

QString Decode(QByteArrayView bytes, int number, const QByteArray& doubleByte)
{
    // Below 0x80 every table is ASCII: most printed text needs no table at all.
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<signed char>(c) >= 0; }))
        return QString::fromLatin1(bytes);
    // Making a decoder costs more than decoding a line, so each thread keeps one per table.
    thread_local QHash<int, std::shared_ptr<QStringDecoder>> decoders;
    std::shared_ptr<QStringDecoder>& decoder = decoders[number];
    if (!decoder)
        decoder = std::make_shared<QStringDecoder>(DecoderFor(number).constData());
    if (!decoder->isValid())
        return QString::fromLatin1(bytes);
    decoder->resetState();
    // The Katakana table holds the half-width katakana in its upper half; its other
    // upper bytes are the graphics of the first table.
    const bool katakanaTable = number == KatakanaTable;
    if (doubleByte.isEmpty() && !katakanaTable)
        return decoder->decode(bytes);

    // A lead byte and the byte after it that form a character of the double-byte set
    // print that character (four bytes of GB18030 on a Chinese font; a single
    // half-width katakana byte on a Japanese one); every other byte goes by the table.
    thread_local QHash<QByteArray, std::shared_ptr<QStringDecoder>> sets;
    const auto fresh = [&](const QByteArray& name) -> std::shared_ptr<QStringDecoder>& {
        std::shared_ptr<QStringDecoder>& set = sets[name];
        if (!set)
            set = std::make_shared<QStringDecoder>(name.constData(), QStringDecoder::Flag::Stateless);
        set->resetState();
        return set;
    };
    const auto decodeWith = [&](const QByteArray& name, QByteArrayView piece) {
        std::shared_ptr<QStringDecoder>& set = fresh(name);
        const QString character = set->decode(piece);
        if (set->hasError()) {
            // A converter keeps counting its errors: the next piece gets a fresh one.
            set.reset();
            return QString();
        }
        return character.size() >= 1 && character.size() <= 2 &&
                       !character.contains(QChar::ReplacementCharacter)
                   ? character
                   : QString();
    };
    const bool shiftJis = isShiftJis(doubleByte);
    const bool chinese = isChineseSet(doubleByte);
    QString text;
    qsizetype single = 0; // start of the bytes that go by the table
    const auto take = [&](qsizetype at, qsizetype length, const QString& character) {
        text += decoder->decode(bytes.sliced(single, at - single));
        text += character;
        single = at + length;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x81)
            continue;
        if ((katakanaTable || shiftJis) && katakana(byte) != 0) {
            take(i, 1, QString(QChar(katakana(byte))));
            continue;
        }
        if (doubleByte.isEmpty())
            continue;
        if (chinese && isFourByteGb18030(bytes, i)) {
            const QString character = decodeWith(QByteArrayLiteral("GB18030"), bytes.sliced(i, 4));
            if (!character.isEmpty()) {
                take(i, 4, character);
                i += 3;
                continue;
            }
        }
        if (i + 1 >= bytes.size())
            break;
        const QString character = decodeWith(doubleByte, bytes.sliced(i, 2));
        if (character.size() != 1)
            continue;
        take(i, 2, character);
        ++i;
    }
    text += decoder->decode(bytes.sliced(single));
    return text;
}

bool IsDoubleByteSet(const QByteArray& name)
{
    return !name.isEmpty() && QStringDecoder(name.constData()).isValid();
}

} // namespace vprinter::CodePages
