// Base64: any text decodes without harm; any bytes encoded decode back to themselves.
#include "FuzzSupport.h"
#include "storage/UBase64.h"

#include <QBuffer>

// Each raw input is treated both as Base64 text to decode and as bytes to encode.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // Arbitrary bytes are decoded as Base64 and the result is dropped, so this only has to finish
    // without harm.
    DecodeBase64(bytes);
    const QByteArray text = EncodeBase64(bytes);
    fuzz::require(DecodeBase64(text) == bytes, "encoded bytes decode back");

    QBuffer source;
    source.setData(bytes);
    source.open(QIODevice::ReadOnly);
    QBuffer dest;
    dest.open(QIODevice::WriteOnly);
    // Streaming through QBuffer devices must give exactly the string encoder's output.
    EncodeBase64Stream(source, dest);
    fuzz::require(dest.data() == text, "the stream encoder writes what the string one does");
    return 0;
}
