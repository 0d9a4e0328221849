/*
 * Shows a file's decoded text as a list model, one row per line, and marks the lines the import
 * would skip. setText keeps the text and only the offsets of its lines, and data cuts each shown
 * line out on demand. setImportSettings builds the judge. skipNote judges a line the first time
 * the view asks for it and caches the note, so clearing the cache on every text or settings change
 * keeps the notes in step with them.
 */
#include "import/ImportLineModel.h"

#include "storage/TextFile.h"

#include <QBrush>
#include <QColor>

namespace {

// As the preview grid marks a skipped line's cells.
const QColor kSkippedLineText(170, 0, 0);
const QColor kSkippedLineBack(255, 225, 225);
const QColor kBeforeFirstText(128, 128, 128);

}  // namespace

ImportLineModel::ImportLineModel(QObject* parent)
    : QAbstractListModel(parent)
{}

void ImportLineModel::setText(QString text)
{
    beginResetModel();
    m_text = std::move(text);
    m_lines.clear();
    // Offsets are taken against the stored text after the move, so a span stays valid until the
    // next setText.
    const QChar* base = m_text.constData();
    ForEachTextLine(QStringView(m_text), [&](QStringView line, qsizetype) {
        m_lines.push_back({line.data() - base, line.size()});
    });
    m_lines.shrink_to_fit();
    // Cached notes belong to the old lines' indices.
    m_notes.clear();
    endResetModel();
}

void ImportLineModel::setImportSettings(const std::optional<ImportSettings>& settings)
{
    m_settings = settings;
    m_judge = settings ? std::make_unique<ImportLineJudge>(*settings) : nullptr;
    m_notes.clear();
    // Only the marking roles change, so the view keeps the line texts it already has.
    if (rowCount() > 0)
        emit dataChanged(index(0), index(rowCount() - 1), {Qt::ForegroundRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

QString ImportLineModel::skipNote(qsizetype i) const
{
    if (!m_judge || i < 0 || i >= lineCount() || i + 1 < m_settings->firstLine)
        return {};
    // A taken line caches an empty note, so it is not judged again either.
    if (const auto it = m_notes.constFind(i); it != m_notes.constEnd())
        return *it;
    SkippedLine skipped;
    QString note;
    // When takes rejects a line it fills in the reason and, if it has one, the offending field.
    if (!m_judge->takes(line(i), &skipped.reason, &skipped.field)) {
        note = QStringLiteral("skipped: ") + SkipReasonText(skipped.reason);
        if (!skipped.field.isEmpty())
            note += QStringLiteral(": \"%1\"").arg(skipped.field);
    }
    m_notes.insert(i, note);
    return note;
}

QStringView ImportLineModel::line(qsizetype i) const
{
    if (i < 0 || i >= lineCount())
        return {};
    const Span& s = m_lines[static_cast<size_t>(i)];
    return QStringView(m_text).sliced(s.start, s.length);
}

int ImportLineModel::rowCount(const QModelIndex& parent) const
{
    // The spin box stops at 999999 anyway; the view cannot count beyond int.
    return parent.isValid() ? 0 : static_cast<int>(qMin<qsizetype>(lineCount(), INT_MAX));
}

QVariant ImportLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= lineCount())
        return QVariant();
    const qsizetype i = index.row();
    // A line before the first gets grey text but no background, since skipNote is empty for it.
    const bool beforeFirst = m_settings && i + 1 < m_settings->firstLine;
    switch (role) {
    case Qt::DisplayRole: return line(i).toString();
    case Qt::ForegroundRole:
        if (beforeFirst)
            return QBrush(kBeforeFirstText);
        return skipNote(i).isEmpty() ? QVariant() : QVariant(QBrush(kSkippedLineText));
    case Qt::BackgroundRole: return skipNote(i).isEmpty() ? QVariant() : QVariant(QBrush(kSkippedLineBack));
    case Qt::ToolTipRole:
        if (beforeFirst)
            return QStringLiteral("not imported: the import starts at line %1").arg(m_settings->firstLine);
        // The second skipNote call reads the cache filled by the first.
        return skipNote(i).isEmpty() ? QVariant() : QVariant(skipNote(i));
    default: return QVariant();
    }
}

Qt::ItemFlags ImportLineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
