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

// size bytes of a fixed pattern in which neighbouring bytes differ (a font, a file).
inline QByteArray Pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    return bytes;
}

} // namespace ppu::test
