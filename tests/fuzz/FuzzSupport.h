#pragma once
// What the fuzz targets share: a reader over the input bytes and a checked property.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Takes leading bytes as choices; the rest is the input proper.
class Input
{
public:
    Input(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {}
    uint8_t byte()
    {
        if (m_pos >= m_size)
            return 0;
        return m_data[m_pos++];
    }
    QByteArray rest() const
    {
        return QByteArray(reinterpret_cast<const char*>(m_data) + m_pos, static_cast<qsizetype>(m_size - m_pos));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A broken property is a finding: print what differs and stop, so libFuzzer keeps the input.
inline void require(bool ok, const char* what, const QString& detail = {})
{
    if (ok)
        return;
    std::fprintf(stderr, "property broken: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

}  // namespace fuzz
