// kova-list-cli: the command-line companion of KOVA List.
#include "cli/CliCommands.h"
#include "cli/CliPassword.h"
#include "process/HeapSetup.h"
#include "storage/UTools.h"

#include <QCoreApplication>

#include <csignal>
#include <iostream>

int main(int argc, char** argv)
{
    KeepSecretsOutOfCoreDumps();
    PrepareHeapForLargeLists();
    // A reader that goes away (| head) must not end a command before it has saved the state.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    KovaCli::CliIo io{std::cout, std::cerr, &ReadPasswordFromStdin};
    return KovaCli::RunCli(args, io);
}
