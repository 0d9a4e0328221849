// A camera's list body as received: whatever arrives gives entries with valid plates and no
// control characters, the same whether taken from the text, from its lines or from its bytes.
#include "FuzzSupport.h"
#include "device/DeviceFormat.h"
#include "lists/EntryRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    // One byte picks both inputs: bits 0-1 give the page, 0 to 3, and bits 2-4 index the eight
    // content types. For example, 0x0D gives page 1 and type index 3, application/xml.
    const uint8_t choice = in.byte();
    const int page = choice & 3;
    // The declarations mix charsets with none, a non-text type, an empty type and a bogus quoted
    // charset, so the same body is decoded under each.
    static const char* const types[]
        = {"text/plain; charset=utf-8", "text/plain", "text/plain; charset=utf-16", "application/xml",
            "text/plain; charset=windows-1252", "", "text/plain; charset=\"bogus\"", "text/plain; charset=iso-8859-1"};
    const QByteArray body = in.rest();
    const QByteArray type = types[(choice >> 2) & 7];
    const QString text = DeviceFormat::DecodeBody(body, type);
    qsizetype cleanedText = 0;
    qsizetype cleanedLines = 0;
    qsizetype cleanedBytes = 0;
    // The body is parsed three ways: from decoded text, from its split lines, and from raw bytes
    // with the type. The counts of cleaned entries and the entries themselves must agree across
    // all three.
    const ListRows fromText = DeviceFormat::ParseDeviceText(page, text, &cleanedText);
    const ListRows fromLines = DeviceFormat::ParseDeviceLines(page, DeviceFormat::SplitLines(text), &cleanedLines);
    const ListRows fromBytes = DeviceFormat::ParseDeviceBody(page, body, type, &cleanedBytes);
    fuzz::require(fromText.size() == fromLines.size() && cleanedText == cleanedLines, "text and lines agree");
    fuzz::require(fromText.size() == fromBytes.size() && cleanedText == cleanedBytes, "text and bytes agree");
    for (size_t i = 0; i < fromText.size(); ++i) {
        const ListEntry& e = fromText[i];
        fuzz::require(e.first == fromLines[i].first && e.second == fromLines[i].second, "same entries");
        fuzz::require(e.first == fromBytes[i].first && e.second == fromBytes[i].second, "same entries from bytes");
        // Rows must be numbered 1, 2, 3 over the kept entries, so index 0 carries row 1.
        fuzz::require(e.rowNumber == static_cast<qint32>(i + 1), "rows numbered in order");
        const QString plate = e.first.toString();
        const QString second = e.second.toString();
        fuzz::require(EntryRules::IsValidPlate(plate), "valid plates", plate);
        // Only page 0 checks its second field as a Wiegand number; other pages require only that
        // it holds no control characters.
        fuzz::require(page != 0 || EntryRules::IsValidWiegandNumber(second), "valid Wiegand numbers", second);
        fuzz::require(!EntryRules::HasControlCharacters(plate) && !EntryRules::HasControlCharacters(second),
            "no control characters");
    }
    // Sent back, the same lines go out (what the camera would store).
    DeviceFormat::DeviceLines(page, fromText);
    return 0;
}
