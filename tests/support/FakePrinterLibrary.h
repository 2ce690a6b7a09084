#pragma once

#include "PrinterLibrary.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace ppu::test {

// A printer library that records every call and answers from a script, for tests of
// everything above the libraries. Results are scripted per function name
// ("PrtPortOpenW"...) as a queue; an empty queue answers defaultResult. Reads hand
// out the scripted answers one per call, never more than asked (the rest of an
// answer stays for the next read).
class FakePrinterLibrary : public PrinterLibrary {
public:
    struct Call {
        QString function;
        PrinterHandle handle = nullptr;
        QString text;      // model, port string or printed text
        QByteArray bytes;  // written bytes
        int number = 0;    // wanted count, alignment or image number
        int mode = 0;      // image mode, or the terminator of PrtReadDataEOF
        QStringList paths; // picture paths
    };

    std::vector<Call> calls;
    QHash<QString, QList<int>> results;
    QList<QByteArray> answers;
    int defaultResult = 0;
    // Called as each function is entered, before it answers: what the caller looks like
    // while the printer works.
    std::function<void(const QString& function)> OnCall;
    QString lastError = QStringLiteral("fake library failure");

    // Queues results for a function, used one per call in order.
    void Script(const QString& function, const QList<int>& codes) { results[function] += codes; }
    void Answer(const QByteArray& bytes) { answers.append(bytes); }

    QStringList Functions() const
    {
        QStringList names;
        for (const Call& c : calls)
            names << c.function;
        return names;
    }
    QList<QByteArray> Writes() const
    {
        QList<QByteArray> writes;
        for (const Call& c : calls)
            if (c.function == QLatin1String("PrtWriteData"))
                writes << c.bytes;
        return writes;
    }
    int Count(const QString& function) const { return static_cast<int>(Functions().count(function)); }
    void Clear() { calls.clear(); }

    int PrtPrinterCreatorW(PrinterHandle* handle, const QString& model) override
    {
        Call call = On("PrtPrinterCreatorW", nullptr);
        call.text = model;
        const int r = Record(std::move(call));
        if (r == 0)
            *handle = reinterpret_cast<PrinterHandle>(static_cast<std::uintptr_t>(++made_) * 16);
        return r;
    }
    int PrtPortOpenW(PrinterHandle handle, const QString& port) override
    {
        Call call = On("PrtPortOpenW", handle);
        call.text = port;
        return Record(std::move(call));
    }
    int PrtPortClose(PrinterHandle handle) override { return Record(On("PrtPortClose", handle)); }
    int PrtWriteData(PrinterHandle handle, const QByteArray& data) override
    {
        Call call = On("PrtWriteData", handle);
        call.bytes = data;
        return Record(std::move(call));
    }
    int PrtReadData(PrinterHandle handle, QByteArray& buffer, int wanted) override
    {
        buffer = NextAnswer(wanted);
        Call call = On("PrtReadData", handle);
        call.number = wanted;
        return Record(std::move(call));
    }
    int PrtReadDataEOF(PrinterHandle handle, QByteArray& buffer, int maxBytes, char terminator) override
    {
        buffer = NextAnswer(maxBytes);
        Call call = On("PrtReadDataEOF", handle);
        call.number = maxBytes;
        call.mode = terminator;
        return Record(std::move(call));
    }
    int PrtPrintTextSA(PrinterHandle handle, const QString& text) override
    {
        Call call = On("PrtPrintTextSA", handle);
        call.text = text;
        return Record(std::move(call));
    }
    int PrtSetAlign(PrinterHandle handle, int alignment) override
    {
        Call call = On("PrtSetAlign", handle);
        call.number = alignment;
        return Record(std::move(call));
    }
    int PrtDefineNVImageCompatibleW(PrinterHandle handle, const QStringList& imagePaths, int mode) override
    {
        Call call = On("PrtDefineNVImageCompatibleW", handle);
        call.paths = imagePaths;
        call.mode = mode;
        return Record(std::move(call));
    }
    int PrtPrintNVImageCompatible(PrinterHandle handle, int imageNumber, int mode) override
    {
        Call call = On("PrtPrintNVImageCompatible", handle);
        call.number = imageNumber;
        call.mode = mode;
        return Record(std::move(call));
    }
    QString LastErrorDescription(PrinterHandle) const override { return lastError; }

private:
    static Call On(const char* function, PrinterHandle handle)
    {
        Call call;
        call.function = QString::fromLatin1(function);
        call.handle = handle;
        return call;
    }
    int Record(Call call)
    {
        if (OnCall)
            OnCall(call.function);
        QList<int>& queue = results[call.function];
        calls.push_back(std::move(call));
        return queue.isEmpty() ? defaultResult : queue.takeFirst();
    }
    QByteArray NextAnswer(int wanted)
    {
        if (answers.isEmpty() || wanted <= 0)
            return {};
        QByteArray answer = answers.takeFirst();
        if (answer.size() > wanted) {
            answers.prepend(answer.mid(wanted));
            answer.truncate(wanted);
        }
        return answer;
    }

    int made_ = 0;
};

} // namespace ppu::test
