#include "PrintJob.h"

#include <QJsonArray>

namespace vprinter {

QString PrintJob::KindName(Kind kind)
{
    switch (kind) {
    case Kind::Receipt:
        return QStringLiteral("receipt");
    case Kind::Label:
        return QStringLiteral("label");
    case Kind::ConfigPage:
        return QStringLiteral("config-page");
    }
    return {};
}

QStringList PrintJob::Lines() const
{
    QStringList lines;
    for (const JobText& text : texts)
        lines << text.text;
    return lines;
}

QJsonObject PrintJob::ToJson() const
{
    QJsonArray textArray;
    for (const JobText& text : texts) {
        textArray.append(QJsonObject{{"x", text.x},
                                     {"y", text.y},
                                     {"charWidth", text.charWidth},
                                     {"charHeight", text.charHeight},
                                     {"rotation", text.rotation},
                                     {"text", text.text}});
    }
    QJsonArray imageArray;
    for (const JobImage& image : images) {
        imageArray.append(QJsonObject{{"number", image.number},
                                      {"x", image.x},
                                      {"y", image.y},
                                      {"widthDots", image.Width()},
                                      {"heightDots", image.Height()}});
    }
    QJsonArray boxArray;
    for (const JobBox& box : boxes) {
        boxArray.append(QJsonObject{{"x", box.rect.x()},
                                    {"y", box.rect.y()},
                                    {"width", box.rect.width()},
                                    {"height", box.rect.height()},
                                    {"thickness", box.thickness}});
    }
    return QJsonObject{{"index", index},
                       {"kind", KindName(kind)},
                       {"language", LanguageName(language)},
                       {"widthDots", widthDots},
                       {"heightDots", heightDots},
                       {"copies", copies},
                       {"open", open},
                       {"texts", textArray},
                       {"images", imageArray},
                       {"boxes", boxArray},
                       {"png", png}};
}

} // namespace vprinter
