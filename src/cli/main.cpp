// kova-list-cli: the command-line companion of KOVA List.
#include "cli/CliCommands.h"
#include "cli/CliPassword.h"
#include "process/HeapSetup.h"
#include "storage/UTools.h"

#include <QCoreApplication>

#include <csignal>
#include <iostream>
#ifdef _WIN32
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

int main(int argc, char** argv)
{
    KeepSecretsOutOfCoreDumps();
    PrepareHeapForLargeLists();
#ifdef _WIN32
    // Lists, exports and messages go out byte for byte as on Linux (no LF to CR LF turning), and
    // the console shows the UTF-8 the program writes.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
#else
    // A reader that goes away (| head) must not end a command before it has saved the state.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    KovaCli::CliIo io{std::cout, std::cerr, &ReadPasswordFromStdin};
    return KovaCli::RunCli(args, io);
}
