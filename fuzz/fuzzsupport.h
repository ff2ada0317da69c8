#pragma once

// What the fuzz targets share: the input as Qt bytes or text, and the check
// that ends the run when a promise does not hold.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Ends the run (the fuzzer's finding) when a promise does not hold.
inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The input's bytes without a copy.
inline QByteArrayView inputView(const std::uint8_t *data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input's bytes as a copy.
inline QByteArray inputBytes(const std::uint8_t *data, std::size_t size)
{
    return inputView(data, size).toByteArray();
}

// The input as Latin-1 text: one character a byte, as a serial line gives it.
inline QString inputLatin1(const std::uint8_t *data, std::size_t size)
{
    return QString::fromLatin1(inputView(data, size));
}

// The input split at NUL bytes, each piece read as UTF-8 (an empty input is
// one empty word).
inline QStringList inputWords(const std::uint8_t *data, std::size_t size)
{
    QStringList words;
    for (const QByteArray &w : inputBytes(data, size).split('\0'))
        words << QString::fromUtf8(w);
    return words;
}
