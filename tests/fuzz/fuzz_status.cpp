// The status answer and the version rule: any body gives a version or none; comparing versions
// is antisymmetric and agrees with the acceptance rule.
#include "FuzzSupport.h"
#include "device/DeviceFormat.h"

namespace {
int sign(int v)
{
    return (v > 0) - (v < 0);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString version = DeviceFormat::StatusVersion(body);
    const bool accepted = DeviceFormat::IsVersionAccepted(version);
    const QString minimum = QString::fromLatin1(kMinimumDeviceVersion);
    // The rule compares the version without surrounding blanks.
    const QString trimmed = version.trimmed();
    fuzz::require(trimmed.isEmpty() ? !accepted : accepted == (DeviceFormat::CompareVersions(trimmed, minimum) >= 0),
        "acceptance is the comparison with the minimum", version);

    const QString text = QString::fromUtf8(body);
    const qsizetype cut = text.size() / 2;
    const QString a = text.left(cut);
    const QString b = text.mid(cut);
    fuzz::require(sign(DeviceFormat::CompareVersions(a, b)) == -sign(DeviceFormat::CompareVersions(b, a)),
        "comparison is antisymmetric", a + QStringLiteral(" / ") + b);
    fuzz::require(DeviceFormat::CompareVersions(a, a) == 0, "a version equals itself", a);
    return 0;
}
