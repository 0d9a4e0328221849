#pragma once
// The five files of a state folder, by name, and what is known of each since it was read: whether
// it may be written back, and in which separator and quote the list files are. Workspace builds
// the lists and settings on it.

#include <QChar>
#include <QString>

#include <array>

// Index of the settings file among the five: 0..3 are the list pages.
constexpr int kSettingsFile = 4;

class StateFiles
{
public:
    // stateFolder holds the five files; a missing trailing separator is added.
    explicit StateFiles(const QString& stateFolder);

    static QString ProductName();

    QString stateFolder() const { return m_folder; }
    QString iniFileName() const { return m_iniFileName; }
    QString lstFileNameWieg() const { return m_lstFileNames[0]; }
    QString lstFileNameWhite() const { return m_lstFileNames[1]; }
    QString lstFileNameBlack() const { return m_lstFileNames[2]; }
    QString lstFileNameIgnore() const { return m_lstFileNames[3]; }
    // The list file of a page (0..3), empty otherwise.
    QString lstFileNameByPage(int page) const;

    // After this, load and save leave every file alone (the folder was refused).
    void refuse() { m_refused = true; }
    bool refused() const { return m_refused; }
    // The list of page now holds what is to be saved (it was received, imported or loaded).
    void markListReplaced(int page) { m_listLoaded[static_cast<size_t>(page)] = true; }
    bool isListLoaded(int page) const { return m_listLoaded[static_cast<size_t>(page)]; }
    // Files that must not be written (could not be read nor kept aside).
    bool mayWrite(int file) const;
    // Lists whose file was found in another separator or quote than the settings name and read
    // in that form: they are to be written again in the settings' form.
    bool listNeedsRewrite(int page) const { return page >= 0 && page < 4 && m_rewrite[size_t(page)]; }
    // A save has put the list files on disk in this separator and quote.
    void listsWrittenIn(QChar delimiter, QChar quote);

protected:
    QString m_folder;
    QString m_iniFileName;
    std::array<QString, 4> m_lstFileNames;

    bool m_refused = false;
    bool m_iniUnreadable = false;
    std::array<bool, 4> m_lstUnreadable{};
    // Whether each list holds its file's entries (or ones that replace them).
    std::array<bool, 4> m_listLoaded{true, true, true, true};
    // The separator and quote the list files are written in, as the settings gave them.
    QChar m_readDelimiter;
    QChar m_readQuote;
    std::array<bool, 5> m_leftAlone{};
    std::array<bool, 4> m_rewrite{};
};
