// kova-device-emulator: one or more emulated KOVA cameras on consecutive ports.

#include "DeviceEmulator.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Written only by the signal handler and polled by the main loop; a volatile sig_atomic_t is the
// kind of object a handler may write.
volatile std::sig_atomic_t g_stop = 0;

// Only sets the flag; the cameras are stopped later on the main thread.
void onSignal(int)
{
    g_stop = 1;
}

void usage(std::ostream& out)
{
    out << "Usage: kova-device-emulator [options]\n"
           "  --listen ADDRESS        address to listen on (default 127.0.0.1)\n"
           "  --port N                first port; 0 picks free ports (default 8080)\n"
           "  --count N               emulate N cameras on consecutive ports, each with its own lists\n"
           "  --username NAME         login user name (default admin)\n"
           "  --password TEXT         login password (or the environment variable KOVA_EMULATOR_PASSWORD)\n"
           "  --device-version V      software version answered by /live/status (default 4.3.2)\n"
           "  --fail-login            refuse every login\n"
           "  --fail-upload FILE      answer 500 to the upload of FILE (e.g. white.txt)\n"
           "  --fail-download FILE    answer 500 to the download of FILE\n"
           "  --ignore-upload FILE    accept the upload of FILE (200) but keep the old list (* for every file)\n"
           "  --stall FILE            stall on FILE: its download stops half-way, its upload gets no answer\n"
           "  --answer-204            answer list downloads and uploads with 204 No Content\n"
           "  --redirect N            answer each request with N redirects first\n"
           "  --redirect-status CODE  the status of those redirects: 301, 302, 303, 307 or 308\n"
           "  --tls-cert FILE         serve https with this PEM certificate (chain); needs --tls-key\n"
           "  --tls-key FILE          the PEM key of that certificate\n"
           "  --delay MS              wait MS milliseconds before each answer\n"
           "  --status-bytes N        pad the status answer with blanks to N bytes\n"
           "  --endless-status        send a status answer that never ends\n"
           "  --endless-list          send list downloads that never end\n"
           "  --trickle N             send status and list answers at N bytes a second\n"
           "  --login-redirect URL    answer the login with a redirect (302) to URL\n"
           "  --content-encoding NAME send list downloads with this Content-Encoding (gzip compresses them)\n"
           "  --excess-body           send list downloads whole after announcing half their length\n"
           "  --status-code CODE      answer the status query with this HTTP status (e.g. 404)\n"
           "  --help                  this text\n";
}

}  // namespace

// All options fill one EmulatorConfig that every camera receives as its own copy, so the cameras
// share behaviour but keep separate lists. Exit codes: 2 for bad arguments, 1 when a camera cannot
// load its TLS files or listen, and 0 after a signal or --help.
int main(int argc, char** argv)
{
    EmulatorConfig config;
    std::string address = "127.0.0.1";
    int port = 8080;
    int count = 1;
    // Lets an explicit --password take precedence over the environment variable, even when it is
    // given as an empty string. In that case the empty-password check below rejects it.
    bool passwordGiven = false;
    std::string tlsCert;
    std::string tlsKey;

    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Consumes the following argument by advancing the loop index. When the option is the last
        // argument, the program exits with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) {
                std::cerr << "kova-device-emulator: " << a << " needs a value\n";
                std::exit(2);
            }
            return args[++i];
        };
        // The whole text must parse as a decimal number between 0 and 1000000, so "", "12x" and
        // "-1" exit with status 2. The upper bound keeps the cast to int in range.
        auto number = [&]() -> int {
            const std::string v = value();
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < 0 || n > 1000000) {
                std::cerr << "kova-device-emulator: " << a << " needs a number\n";
                std::exit(2);
            }
            return static_cast<int>(n);
        };
        if (a == "--listen")
            address = value();
        else if (a == "--port")
            port = number();
        else if (a == "--count")
            count = number();
        else if (a == "--username")
            config.username = value();
        else if (a == "--password") {
            config.password = value();
            passwordGiven = true;
        } else if (a == "--device-version")
            config.version = value();
        else if (a == "--fail-login")
            config.failLogin = true;
        else if (a == "--fail-upload")
            config.failUpload = value();
        else if (a == "--fail-download")
            config.failDownload = value();
        else if (a == "--ignore-upload")
            config.ignoreUpload = value();
        else if (a == "--stall")
            config.stallFile = value();
        else if (a == "--answer-204")
            config.answer204 = true;
        else if (a == "--redirect")
            config.redirects = number();
        else if (a == "--redirect-status") {
            // The range test leaves exactly 301, 302, 303, 307 and 308.
            config.redirectStatus = number();
            if (config.redirectStatus < 301 || config.redirectStatus > 308 || config.redirectStatus == 304
                || config.redirectStatus == 305 || config.redirectStatus == 306) {
                std::cerr << "kova-device-emulator: --redirect-status needs 301, 302, 303, 307 or 308\n";
                return 2;
            }
        } else if (a == "--tls-cert")
            tlsCert = value();
        else if (a == "--tls-key")
            tlsKey = value();
        else if (a == "--delay")
            config.delayMs = number();
        else if (a == "--status-bytes")
            config.statusBytes = static_cast<std::size_t>(std::strtoull(value().c_str(), nullptr, 10));
        else if (a == "--endless-status")
            config.endlessStatus = true;
        else if (a == "--endless-list")
            config.endlessList = true;
        else if (a == "--trickle")
            config.trickleBytesPerSecond = number();
        else if (a == "--login-redirect")
            config.loginRedirect = value();
        else if (a == "--content-encoding")
            config.contentEncoding = value();
        else if (a == "--excess-body")
            config.excessBody = true;
        else if (a == "--status-code") {
            // Rejects values outside 100 to 599. The default 0 in EmulatorConfig is only reachable
            // by leaving the option out.
            config.statusCode = number();
            if (config.statusCode < 100 || config.statusCode > 599) {
                std::cerr << "kova-device-emulator: --status-code needs an HTTP status (100 to 599)\n";
                return 2;
            }
        } else if (a == "--help" || a == "-h") {
            usage(std::cout);
            return 0;
        } else {
            std::cerr << "kova-device-emulator: unknown option " << a << "\n";
            usage(std::cerr);
            return 2;
        }
    }
    // The environment variable is read only when --password was absent.
    if (!passwordGiven) {
        if (const char* env = std::getenv("KOVA_EMULATOR_PASSWORD"))
            config.password = env;
    }
    if (config.password.empty()) {
        std::cerr << "kova-device-emulator: no password given (--password or KOVA_EMULATOR_PASSWORD)\n";
        return 2;
    }
    // With port 0, each camera takes its own free port, so only count is checked. Otherwise the
    // last port must fit: --port 65530 --count 7 needs 65536 and is refused.
    if (count < 1 || (port != 0 && port + count - 1 > 65535)) {
        std::cerr << "kova-device-emulator: bad --count or --port\n";
        return 2;
    }
    // Both files are needed or neither.
    if (tlsCert.empty() != tlsKey.empty()) {
        std::cerr << "kova-device-emulator: --tls-cert and --tls-key go together\n";
        return 2;
    }
    // Large uploads would pile up in memory; the program only logs request lines.
    config.recordBodies = false;

    // The loggers run on each camera's server thread; this lock keeps their lines and the startup
    // lines from interleaving. cameras is declared after outMutex, so on every return the cameras
    // are destroyed before the mutex their loggers reference.
    std::mutex outMutex;
    std::vector<std::unique_ptr<DeviceEmulator>> cameras;
    for (int i = 0; i < count; ++i) {
        auto camera = std::make_unique<DeviceEmulator>(config);
        // Consecutive ports unless port is 0, in which case each camera takes a free port.
        const int p = port == 0 ? 0 : port + i;
        // useTls has to precede start on each camera. An early return here or below destroys the
        // cameras already started through their unique_ptr.
        if (!tlsCert.empty() && !camera->useTls(tlsCert, tlsKey)) {
            std::cerr << "kova-device-emulator: cannot load " << tlsCert << " and " << tlsKey << "\n";
            return 1;
        }
        if (!camera->start(address, p)) {
            std::cerr << "kova-device-emulator: cannot listen on " << address << ":" << p << "\n";
            return 1;
        }
        // hostText reports the real bound port, so cameras started on port 0 still print and log a
        // usable address.
        const std::string name = camera->hostText();
        camera->setLogger([&outMutex, name](const std::string& line) {
            std::lock_guard lock(outMutex);
            std::cout << name << " " << line << std::endl;
        });
        {
            std::lock_guard lock(outMutex);
            std::cout << "camera " << (i + 1) << " listening on " << name << std::endl;
        }
        cameras.push_back(std::move(camera));
    }

    // The handlers are installed only once every camera listens; a signal before that gets the
    // default action.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // Polls the flag every 100 ms, because the handler itself does nothing but set it.
    while (!g_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Stops each camera explicitly before main returns.
    for (auto& c : cameras)
        c->stop();
    return 0;
}
