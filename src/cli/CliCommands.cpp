#include "cli/CliCommands.h"

#include "about/UVersionInfo.h"
#include "cli/CliArgs.h"
#include "cli/CliCommand.h"
#include "cli/CliContext.h"
#include "cli/CliHelp.h"

#include <algorithm>

namespace KovaCli {
namespace {

QString versionText()
{
    try {
        TVersionInfo info;
        const QString version = info.ProductVersion();
        if (!version.isEmpty())
            return QStringLiteral("%1 %2").arg(kProgram, version);
    } catch (const EVersionInfoError&) {}
    return kProgram;
}

// The command the first positional words name ("send", "devices add"); takes them off `words`.
const Command* takeCommand(QStringList& words, QString& name)
{
    name = words.takeFirst();
    if (!words.isEmpty()) {
        if (FindCommand(name + u' ' + words.first()))
            name += u' ' + words.takeFirst();
        else if (name == QLatin1String("devices") && words.first() == QLatin1String("list"))
            words.removeFirst();  // "devices list" says "devices" at length
    }
    return FindCommand(name);
}

}  // namespace

int RunCli(const QStringList& args, CliIo& io)
{
    // Command lines end up in shell histories and process lists.
    for (const QString& word : args) {
        if (word == QLatin1String("--"))
            break;
        if (word == QLatin1String("--password") || word.startsWith(QLatin1String("--password="))) {
            Output out(io, false);
            out.message(
                QStringLiteral("A password is never taken from the command line: '%1 devices add' reads it from "
                               "standard input.")
                    .arg(kProgram));
            return ExitUsage;
        }
    }

    CliArgs parsed = ParseCliArgs(args, Options());
    Output out(io, parsed.flags.contains(QStringLiteral("json")));
    Context ctx{std::move(parsed), {}, out, io};

    if (!ctx.args.error.isEmpty())
        return usageError(out, ctx.args.error);
    if (ctx.args.flags.contains(QStringLiteral("version"))) {
        out.result(versionText());
        return ExitOk;
    }
    if (ctx.args.positional.isEmpty()) {
        if (ctx.args.help) {
            out.result(MainHelp());
            return ExitOk;
        }
        out.message(MainHelp());
        return ExitUsage;
    }

    QStringList words = ctx.args.positional;
    QString name;
    const Command* command = takeCommand(words, name);
    if (!command)
        return usageError(out, QStringLiteral("Unknown command %1").arg(name));
    if (ctx.args.help) {
        out.result(CommandHelp(*command));
        return ExitOk;
    }
    for (const QString& option : ctx.args.given) {
        const bool applies = CommonOptions().contains(option)
            || std::any_of(command->options.begin(), command->options.end(),
                [&option](const OptionUse& use) { return use.name == option; });
        if (!applies)
            return usageError(
                out, QStringLiteral("Option --%1 does not apply to %2").arg(option, command->name), command->name);
    }
    if (const QString problem = WordCountProblem(*command, words.size()); !problem.isEmpty())
        return usageError(out, problem, command->name);
    ctx.words = words;
    return command->run(ctx);
}

}  // namespace KovaCli
