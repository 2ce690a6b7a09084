#pragma once

// What the fuzz targets share: a Qt application for the parts that draw or read
// pictures, and a reader that takes the pieces of one input apart.
#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace ppu::fuzz {

// A GUI application on the offscreen platform, made once per process.
inline void StartApplication()
{
    static int argc = 1;
    static char name[] = "ppu-fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

// Takes an input apart: numbers from its first bytes, then pieces cut at a separator.
class Input {
public:
    Input(const uint8_t* data, size_t size)
        : bytes_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
    {
    }

    // A byte of the input (0 once it is used up).
    int Byte() { return at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0; }
    // The bytes up to the next separator (or the end), the separator dropped.
    QByteArray Piece(char separator = '\0')
    {
        const qsizetype end = bytes_.indexOf(separator, at_);
        const qsizetype stop = end < 0 ? bytes_.size() : end;
        const QByteArray piece = bytes_.mid(at_, stop - at_);
        at_ = end < 0 ? bytes_.size() : end + 1;
        return piece;
    }
    QByteArray Rest()
    {
        const QByteArray rest = bytes_.mid(at_);
        at_ = bytes_.size();
        return rest;
    }
    bool Done() const { return at_ >= bytes_.size(); }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

// Stops the run with a finding the fuzzer records: a property that must hold did not.
#define PPU_FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "property failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__);           \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

} // namespace ppu::fuzz
