#pragma once
// The command line of kova-list-cli taken apart against the declared options: positional words,
// options with a value and flags, in any order; "--" ends the options.

#include "cli/CliCommand.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

struct CliArgs {
    QStringList positional;
    QHash<QString, QString> values;  // option name without dashes -> its value (the last one given)
    QSet<QString> flags;             // flag names without dashes
    QStringList given;               // every option name in the order given, for the per-command check
    bool help = false;
    QString error;  // set when the line cannot be taken apart

    bool has(const QString& name) const { return values.contains(name) || flags.contains(name); }
    QString value(const QString& name) const { return values.value(name); }
};

// An option declared with a value takes the next word (or "=value"); a flag takes none. "-h" and
// "--help" set help. An option not declared, a value missing or given to a flag is an error.
CliArgs ParseCliArgs(const QStringList& words, const std::vector<KovaCli::OptionSpec>& options);
