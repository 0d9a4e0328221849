// One record line: split, joined and split again. With a separator that is no blank, two fields
// written read back as the same two fields (control characters aside, which never reach a file).
#include "FuzzSupport.h"
#include "lists/EntryRules.h"
#include "storage/RecordFormat.h"
#include "storage/TextFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input in(data, size);
    const uint8_t choice = in.byte();
    static const char16_t delimiters[] = {u';', u',', u'\t', u' '};
    static const char16_t quotes[] = {u'"', u'\''};
    const QChar delimiter(delimiters[choice & 3]);
    const QChar quote(quotes[(choice >> 2) & 1]);
    const QString line = (choice & 8) ? QString::fromUtf8(in.rest()) : DecodeText(in.rest());

    const QStringList fields = ReadRecord(line, delimiter, quote);
    QString views[2];
    const int n = ReadRecordFields(line, delimiter, quote, views, 2);
    fuzz::require(n == qMin<qsizetype>(fields.size(), 2), "the short reader counts as the full one");
    for (int i = 0; i < n; ++i)
        fuzz::require(views[i] == fields[i], "the short reader reads the same fields");

    if (fields.size() < 2 || delimiter == u'\t' || delimiter == u' ')
        return 0;
    QStringList two{EntryRules::RemoveControlCharacters(fields[0]), EntryRules::RemoveControlCharacters(fields[1])};
    const QString written = WriteRecord(two, delimiter, quote);
    QString appended;
    AppendRecord2(appended, two[0], two[1], delimiter, quote);
    fuzz::require(appended == written, "both writers write the same line");
    const QStringList back = ReadRecord(written, delimiter, quote);
    fuzz::require(back == two, "two fields written read back the same",
        two.join(u'|') + QStringLiteral("\n") + written + QStringLiteral("\n") + back.join(u'|'));
    return 0;
}
