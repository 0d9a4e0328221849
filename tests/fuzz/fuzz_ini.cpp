// The INI text of the settings file: any text loads, reads and writes; what is written loads
// back to the same store.
#include "FuzzSupport.h"
#include "storage/IniStore.h"
#include "storage/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const QStringList lines = DecodeTextLines(in.rest());
    IniStore store(lines);
    for (const QString& section : store.sectionNames()) {
        store.readString(section, QStringLiteral("Count"));
        store.readInteger(section, QStringLiteral("Delimiter"), 59);
        store.readBool(section, QStringLiteral("Uppercase"), true);
    }
    for (const QString& line : lines.mid(0, 4))
        IniStore::parseInteger(line);
    const QStringList written = store.toLines();
    const IniStore back(written);
    fuzz::require(back.toLines() == written, "what is written loads back to the same store",
        written.join(u'\n') + QStringLiteral("\n---\n") + back.toLines().join(u'\n'));
    return 0;
}
