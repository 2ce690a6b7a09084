#include "DeviceId.h"

#include "ByteText.h"
#include "ModelCatalogue.h"

namespace ppu {
namespace {

// The case-blind form with runs of blanks made one.
QString simplified(const QString& text)
{
    return FoldCase(text.simplified());
}

// True when `name` stands in `text` with no letter or digit right before or after it.
bool holdsWord(const QString& text, const QString& name)
{
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        const bool before = at == 0 || !text[at - 1].isLetterOrNumber();
        const bool after = end == text.size() || !text[end].isLetterOrNumber();
        if (before && after)
            return true;
    }
    return false;
}

} // namespace

DeviceId DeviceId::Parse(const QByteArray& text)
{
    DeviceId id;
    // A device ID is ASCII; a stray byte above 127 is kept as Latin-1 rather than lost.
    const QString whole = QString::fromLatin1(text);
    for (const QString& field : whole.split(u';')) {
        const qsizetype colon = field.indexOf(u':');
        if (colon < 0)
            continue;
        const QString key = simplified(field.left(colon));
        const QString value = field.mid(colon + 1).trimmed();
        if (key == u"mfg" || key == u"manufacturer")
            id.Manufacturer = value;
        else if (key == u"mdl" || key == u"model")
            id.Model = value;
        else if (key == u"cmd" || key == u"command set" || key == u"commandset") {
            for (const QString& language : value.split(u',', Qt::SkipEmptyParts)) {
                if (!language.trimmed().isEmpty())
                    id.CommandSet << language.trimmed();
            }
        } else if (key == u"des" || key == u"description")
            id.Description = value;
    }
    return id;
}

DeviceId DeviceId::ParseWithLength(const QByteArray& answer)
{
    if (answer.size() < 2)
        return {};
    const int length = (static_cast<unsigned char>(answer[0]) << 8) | static_cast<unsigned char>(answer[1]);
    // Some printers count the length bytes, some do not, some send a wrong length: the
    // ID ends at the length or at the end of what came, whichever is first.
    qsizetype take = answer.size() - 2;
    if (length > 2 && length - 2 < take)
        take = length - 2;
    return Parse(answer.mid(2, take));
}

QString DeviceId::Language() const
{
    // ZPL first: ZPL printers often list EPL or ESC beside it for emulations.
    static const std::pair<const char*, const char*> languages[] = {
        {"zpl", "ZPL"}, {"tspl", "TSPL"}, {"cpcl", "CPCL"}, {"esc", "ESC"}, {"pos", "ESC"}};
    for (const auto& [word, language] : languages) {
        for (const QString& command : CommandSet) {
            if (FoldCase(command).contains(QLatin1String(word)))
                return QLatin1String(language);
        }
    }
    return {};
}

CatalogueMatch::CatalogueMatch(const ModelCatalogue& catalogue)
{
    const std::pair<const QString*, const char*> lists[] = {{&catalogue.ProtocolTSPL, "TSPL"},
                                                            {&catalogue.ProtocolESC, "ESC"},
                                                            {&catalogue.ProtocolCPCL, "CPCL"},
                                                            {&catalogue.ProtocolZPL, "ZPL"}};
    for (const auto& [list, language] : lists) {
        for (const QString& name : list->split(u',', Qt::SkipEmptyParts)) {
            if (!name.trimmed().isEmpty())
                models_.append({name.trimmed(), QLatin1String(language)});
        }
    }
}

CatalogueMatch::Match CatalogueMatch::Find(const QString& reported, const QString& manufacturer) const
{
    const QString plain = simplified(reported);
    if (plain.isEmpty())
        return {};
    const QString withMaker = simplified(manufacturer + u' ' + reported);
    Match best;
    qsizetype bestLength = 0;
    for (const auto& [name, language] : models_) {
        const QString model = simplified(name);
        if (model == plain || model == withMaker)
            return {name, language};
        if (model.size() > bestLength && (holdsWord(plain, model) || holdsWord(withMaker, model))) {
            best = {name, language};
            bestLength = model.size();
        }
    }
    return best;
}

} // namespace ppu
