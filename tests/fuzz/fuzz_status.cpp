// The status answer and the version rule: any body gives a version or none; comparing versions is
// antisymmetric and transitive, and on dotted numbers agrees with a plain comparison of the numbers.
#include "FuzzSupport.h"
#include "device/DeviceFormat.h"

#include <algorithm>
#include <vector>

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

// A dotted version made from the input: one to four parts of up to 9 decimal digits, some with
// leading zeros, each with its value kept for the reference.
struct Dotted {
    QString text;
    std::vector<quint64> parts;
};

Dotted dotted(fuzz::Input& in)
{
    Dotted d;
    const int count = 1 + in.byte() % 4;
    for (int i = 0; i < count; ++i) {
        const uint8_t shape = in.byte();
        quint64 value = in.byte();
        if (shape & 1)
            value = value * 256 + in.byte();
        if (shape & 2)
            value = value * 65536 + in.byte() * 256u + in.byte();
        value %= 1000000000;
        if (i > 0)
            d.text += u'.';
        d.text += QString(shape >> 6, u'0') + QString::number(value);
        d.parts.push_back(value);
    }
    return d;
}

// Part by part as numbers; a missing part is 0.
int referenceCompare(const std::vector<quint64>& a, const std::vector<quint64>& b)
{
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const quint64 x = i < a.size() ? a[i] : 0;
        const quint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString version = DeviceFormat::StatusVersion(body);
    const bool accepted = DeviceFormat::IsVersionAccepted(version);
    fuzz::require(!accepted || !version.trimmed().isEmpty(), "an empty version is never accepted", version);

    // Three texts from the input: comparing them is antisymmetric and transitive.
    const QString text = QString::fromUtf8(body);
    const QList<QStringView> pieces = QStringView(text).split(u'\n');
    const QString a = pieces.value(0).toString();
    const QString b = pieces.value(1).toString();
    const QString c = pieces.value(2).toString();
    const auto cmp = [](const QString& x, const QString& y) { return sign(DeviceFormat::CompareVersions(x, y)); };
    fuzz::require(cmp(a, b) == -cmp(b, a), "comparison is antisymmetric", a + QStringLiteral(" / ") + b);
    fuzz::require(cmp(a, a) == 0, "a version equals itself", a);
    const QString abc = a + QStringLiteral(" / ") + b + QStringLiteral(" / ") + c;
    if (cmp(a, b) <= 0 && cmp(b, c) <= 0)
        fuzz::require(cmp(a, c) <= 0, "comparison is transitive", abc);
    if (cmp(a, b) == 0 && cmp(b, c) == 0)
        fuzz::require(cmp(a, c) == 0, "equality is transitive", abc);

    // Dotted numbers made from the same bytes: the comparison is that of the numbers, and the
    // acceptance that of the number against the minimum.
    fuzz::Input in(data, size);
    const Dotted x = dotted(in);
    const Dotted y = dotted(in);
    fuzz::require(cmp(x.text, y.text) == referenceCompare(x.parts, y.parts), "dotted numbers compare as numbers",
        x.text + QStringLiteral(" / ") + y.text);
    std::vector<quint64> minimum;
    for (const QString& part : QString::fromLatin1(kMinimumDeviceVersion).split(u'.'))
        minimum.push_back(part.toULongLong());
    fuzz::require(DeviceFormat::IsVersionAccepted(x.text) == (referenceCompare(x.parts, minimum) >= 0),
        "a dotted number is accepted from the minimum on", x.text);
    return 0;
}
