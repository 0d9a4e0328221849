/*
 * Answers the window's informational options before any QApplication exists, and sets the desktop
 * identity afterwards. AnswerInfoOptions checks the words in order and stops at "--". The first
 * --help/-h or --version prints its text to out, flushes and yields exit status 0. Anything else
 * yields nullopt and the window starts. The argv overload skips the program name and decodes each
 * word with the local 8-bit encoding.
 */
#include "app/WindowCommandLine.h"

#include "about/UVersionInfo.h"

#include <QApplication>
#include <QIcon>

namespace {

const char* const kHelp = "Usage: kova-list [--help] [--version] [Qt options]\n"
                          "\n"
                          "Opens the KOVA List window: the Wiegand match, white, black and ignore lists of KOVA\n"
                          "number-plate cameras and the device list, kept in ~/.config/TAVIR/KOVA_List/\n"
                          "(follows XDG_CONFIG_HOME).\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help        this help\n"
                          "  --version         the program's version\n"
                          "Qt's own options (e.g. -platform offscreen) are accepted as well.\n"
                          "\n"
                          "kova-list-cli does the same work from scripts; see kova-list(1) and kova-list-cli(1).\n";

QString versionText()
{
    const QString program = QStringLiteral("kova-list");
    // A version lookup that throws EVersionInfoError, or returns empty, still prints the bare
    // program name, so --version always answers.
    try {
        TVersionInfo info;
        const QString version = info.ProductVersion();
        if (!version.isEmpty())
            return program + u' ' + version;
    } catch (const EVersionInfoError&) {}
    return program;
}

}  // namespace

std::optional<int> AnswerInfoOptions(const QStringList& args, std::ostream& out)
{
    // The first informational word wins: "--version --help" prints only the version.
    for (const QString& word : args) {
        // Words after "--" are not examined, so "kova-list -- --help" opens the window.
        if (word == QLatin1String("--"))
            break;
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            out << kHelp;
            // Flushed here because the caller gets only an exit status back.
            out.flush();
            return 0;
        }
        if (word == QLatin1String("--version")) {
            out << versionText().toStdString() << '\n';
            out.flush();
            return 0;
        }
    }
    return std::nullopt;
}

std::optional<int> AnswerInfoOptions(int argc, char** argv, std::ostream& out)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return AnswerInfoOptions(args, out);
}

void SetDesktopIdentity()
{
    // Wayland shells match windows to menu entries by this name; the icon comes from the theme
    // the package installs it into (none when run from the build folder, which is harmless).
    QGuiApplication::setDesktopFileName(QStringLiteral(KOVA_APP_ID));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral(KOVA_APP_ID)));
}
