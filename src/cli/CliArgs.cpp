/*
 * Walks the words once, left to right, sorting each into positional words, option values, flags or
 * the help request. Options are looked up by name in the given declarations with a linear search.
 * The first unknown option, missing value or value given to a flag stops the walk: error is set
 * and the result holds only what was parsed before it.
 */
#include "cli/CliArgs.h"

CliArgs ParseCliArgs(const QStringList& words, const std::vector<KovaCli::OptionSpec>& options)
{
    const auto declared = [&options](const QString& name) -> const KovaCli::OptionSpec* {
        for (const KovaCli::OptionSpec& option : options)
            if (option.name == name)
                return &option;
        return nullptr;
    };
    CliArgs args;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        // A lone "-" stays positional (the help names it as standard input for SOURCE), and after
        // "--" every word does, even "-x".
        if (optionsEnded || word == u'-' || !word.startsWith(u'-')) {
            args.positional.append(word);
            continue;
        }
        if (word == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            args.help = true;
            continue;
        }
        // Single-dash words other than "-h" are refused: "-x" is an error, not a bundle of short
        // flags.
        if (!word.startsWith(QLatin1String("--"))) {
            args.error = QStringLiteral("Unknown option %1").arg(word);
            return args;
        }
        QString name = word.mid(2);
        QString value;
        bool inlineValue = false;
        // Only the first '=' splits: "--from=a=b" gives name "from" and value "a=b".
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        const KovaCli::OptionSpec* option = declared(name);
        if (!option) {
            args.error = QStringLiteral("Unknown option --%1").arg(name);
            return args;
        }
        if (option->kind != KovaCli::ValueKind::Flag) {
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    args.error = QStringLiteral("Option --%1 needs a value").arg(name);
                    return args;
                }
                // The next word is taken as the value even when it starts with a dash, so "--user
                // --json" sets user to "--json".
                value = words[++i];
            }
            // insert replaces an earlier value, so a repeated option keeps the last one given.
            args.values.insert(name, value);
        } else {
            if (inlineValue) {
                args.error = QStringLiteral("Option --%1 takes no value").arg(name);
                return args;
            }
            if (name == QLatin1String("help")) {
                args.help = true;
                continue;
            }
            args.flags.insert(name);
        }
        // Only declared options reach given, in the order typed and with repeats kept; the help
        // request never does.
        args.given.append(name);
    }
    return args;
}
