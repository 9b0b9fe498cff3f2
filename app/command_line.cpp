#include "command_line.h"

#include <cstdio>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include "brelvik/version.h"

namespace brelvik::app {

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    // Names the program in the help's first line; it needs no display.
    int count = argc;
    const QCoreApplication core(count, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(BRELVIK_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demonstration of the TBrelvik back-propagation network: a window whose network learns "
                       "to count the ticked boxes among ten. \"Start training\" runs the training, a tick on an "
                       "input box asks the network; Ctrl+I or a right click on the window opens \"Inside "
                       "TBrelvik\", which shows how it learns."));
    // Options of their own rather than Qt's built-in ones, which would add
    // --help-all, an option for Qt's own options that the window's users do not need.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's own options are unknown here; they reach QApplication unchanged.
    static_cast<void>(parser.parse(QCoreApplication::arguments()));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), BRELVIK_VERSION);
        return 0;
    }
    return std::nullopt;
}

}  // namespace brelvik::app
