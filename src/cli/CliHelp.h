#pragma once
// The texts made from the commands' declarations: the main help, each command's help, and the
// tables of the bash completion.

#include "cli/CliCommand.h"

#include <QString>

namespace KovaCli {

QString MainHelp();
QString CommandHelp(const Command& command);

// The bash completion: the template (packaging/completion/kova-list-cli.bash.in) with its
// @KOVA_CLI_...@ places filled from the declarations.
QString BashCompletion(const QString& templateText);

}  // namespace KovaCli
