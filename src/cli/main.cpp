// kova-list-cli: the command-line companion of KOVA List.
#include "cli/CliCommands.h"
#include "cli/CliPassword.h"

#include <QCoreApplication>

#include <iostream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    KovaCli::CliIo io{std::cout, std::cerr, &ReadPasswordFromStdin};
    return KovaCli::RunCli(args, io);
}
