#include "cli/CliArgs.h"

CliArgs ParseCliArgs(const QStringList& words, const QSet<QString>& valueOptions, const QSet<QString>& flagOptions)
{
    CliArgs args;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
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
        if (!word.startsWith(QLatin1String("--"))) {
            args.error = QStringLiteral("Unknown option %1").arg(word);
            return args;
        }
        QString name = word.mid(2);
        QString value;
        bool inlineValue = false;
        const qsizetype eq = name.indexOf(u'=');
        if (eq >= 0) {
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }
        if (valueOptions.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= words.size()) {
                    args.error = QStringLiteral("Option --%1 needs a value").arg(name);
                    return args;
                }
                value = words[++i];
            }
            args.values.insert(name, value);
        } else if (flagOptions.contains(name)) {
            if (inlineValue) {
                args.error = QStringLiteral("Option --%1 takes no value").arg(name);
                return args;
            }
            args.flags.insert(name);
        } else {
            args.error = QStringLiteral("Unknown option --%1").arg(name);
            return args;
        }
        args.given.append(name);
    }
    return args;
}
