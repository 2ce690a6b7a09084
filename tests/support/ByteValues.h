#pragma once

#include <QByteArray>

#include <initializer_list>

namespace ppu::test {

// Bytes written as their values: Bytes({0x1B, 0x74, 2}).
inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(static_cast<char>(v));
    return bytes;
}

} // namespace ppu::test
