#pragma once

// What the fuzz targets share: the input as Qt bytes or text, read whole or
// a piece at a time, the check that ends the run when a promise does not
// hold, and the application object some Qt classes need.

#include <QByteArray>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <algorithm>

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

// The input read a piece at a time: once it runs out, bytes are 0 and
// pieces empty.
class InputReader
{
public:
    InputReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_at >= m_size; }
    std::uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
    // Two bytes, low first.
    std::uint16_t word()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | byte() << 8);
    }
    std::int32_t int32()
    {
        const std::uint32_t low = word();
        return static_cast<std::int32_t>(low | static_cast<std::uint32_t>(word()) << 16);
    }
    // Up to n bytes.
    QByteArray bytes(std::size_t n)
    {
        n = std::min(n, m_size - std::min(m_at, m_size));
        const QByteArray out(reinterpret_cast<const char *>(m_data + m_at),
                             static_cast<qsizetype>(n));
        m_at += n;
        return out;
    }
    // A piece: one byte tells its length (up to limit), the bytes follow.
    QByteArray piece(int limit = 255) { return bytes(byte() % (limit + 1)); }
    QByteArray rest() { return bytes(m_size); }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The one application object, for the targets whose classes need one (Qt
// SQL, the event-driven serial lines).
inline QCoreApplication &fuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}
