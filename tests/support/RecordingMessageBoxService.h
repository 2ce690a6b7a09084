/*
 * Keeps a test running where the program would open a message box: the three overrides append to
 * one list in call order, which Count and Last then read. Confirm returns at once, with yes unless
 * the test set another answer beforehand.
 */
#pragma once

#include "Services.h"

#include <QList>
#include <QString>

namespace ppu::test {

// Records every message box instead of showing it; confirmations answer with
// ConfirmAnswer.
class RecordingMessageBoxService final : public MessageBoxService {
public:
    enum class Kind { Error, Information, Confirm };
    struct Box {
        Kind kind;
        QString title;
        QString text;
        QString details;
    };

    void Error(const QString& title, const QString& text, const QString& details = {}) override
    {
        boxes.append({Kind::Error, title, text, details});
    }
    void Information(const QString& title, const QString& text) override
    {
        boxes.append({Kind::Information, title, text, {}});
    }
    bool Confirm(const QString& title, const QString& text) override
    {
        boxes.append({Kind::Confirm, title, text, {}});
        return ConfirmAnswer;
    }

    int Count(Kind kind) const
    {
        int n = 0;
        for (const Box& b : boxes)
            n += b.kind == kind ? 1 : 0;
        return n;
    }
    // Needs at least one recorded box, as QList::last() requires a non-empty list; do not hold the
    // reference across a further box or Clear.
    const Box& Last() const { return boxes.last(); }
    void Clear() { boxes.clear(); }

    QList<Box> boxes;
    bool ConfirmAnswer = true;
};

} // namespace ppu::test
