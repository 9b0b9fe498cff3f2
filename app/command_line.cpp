#include "command_line.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include "Unit1.h"
#include "brelvik/number_text.h"
#include "brelvik/version.h"

namespace brelvik::app {
namespace {

// The ranges the inside view's controls offer.
constexpr double kLeastRate = 0.001;
constexpr double kMostRate = 10.0;
constexpr int kMostHidden = 64;
constexpr int kSpeeds[] = {1000, 100, 10, 1};

// Qt's own options, which QApplication reads and takes away (with a value,
// then without one); known here so that they are not refused.
constexpr const char* kQtOptionsWithValue[] = {"platform",
                                               "platformpluginpath",
                                               "platformtheme",
                                               "plugin",
                                               "qwindowgeometry",
                                               "geometry",
                                               "qwindowtitle",
                                               "title",
                                               "qwindowicon",
                                               "icon",
                                               "display",
                                               "name",
                                               "style",
                                               "stylesheet",
                                               "session",
                                               "qmljsdebugger",
                                               "visual",
                                               "ncols",
                                               "cmap"};
constexpr const char* kQtOptionsWithoutValue[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

int Refuse(const QString& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message), qPrintable(QCoreApplication::applicationName()));
    return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, char** argv, DemoOptions& options)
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
                       "TBrelvik\", which shows how it learns; F10 (or Step there) takes one training step and "
                       "shows its numbers. The options set up the network as the inside view's Start over "
                       "does, so that a class can start the same experiment; the view's \"Copy command\" gives "
                       "the command for its settings.\n\nExample: brelvik-demo --hidden 20 --random-state 7 "
                       "--speed 10 --inside-view"));
    // Qt's own options (-platform and the like) are read as words, as Qt reads them.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options of their own rather than Qt's built-in ones, which would add
    // --help-all, an option for Qt's own options that the window's users do not need.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends."));
    const QCommandLineOption rate(QStringLiteral("rate"),
                                  QStringLiteral("Learning rate, from 0.001 to 10 (default 0.2)."),
                                  QStringLiteral("rate"));
    const QCommandLineOption hidden(QStringLiteral("hidden"),
                                    QStringLiteral("Hidden units, from 1 to 64 (default 10)."), QStringLiteral("n"));
    const QCommandLineOption randomState(
        QStringLiteral("random-state"),
        QStringLiteral("State the random source starts from, 0 to 4294967295 (default 0): it draws the weights "
                       "and the patterns."),
        QStringLiteral("state"));
    const QCommandLineOption speed(QStringLiteral("speed"),
                                   QStringLiteral("Speed of training runs: full (default), or 1000, 100, 10 or 1 "
                                                  "steps a second (at 10 or fewer the inside view shows every "
                                                  "step's numbers)."),
                                   QStringLiteral("speed"));
    const QCommandLineOption insideView(QStringLiteral("inside-view"),
                                        QStringLiteral("Opens the inside view beside the window."));
    for (const QCommandLineOption* option : {&help, &version, &rate, &hidden, &randomState, &speed, &insideView}) {
        parser.addOption(*option);
    }
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : kQtOptionsWithoutValue) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    if (!parser.parse(QCoreApplication::arguments())) {
        return Refuse(parser.errorText());
    }
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fputs("\nExample: brelvik-demo --hidden 20 --random-state 7 --speed 10 --inside-view\n", stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), BRELVIK_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refuse(QStringLiteral("takes no file or other argument, not '%1'").arg(parser.positionalArguments()[0]));
    }
    options = {};
    if (parser.isSet(rate)) {
        bool read = false;
        const double value = parser.value(rate).toDouble(&read);
        if (!read || !(value >= kLeastRate && value <= kMostRate)) {
            return Refuse(QStringLiteral("--rate takes a number from 0.001 to 10, not '%1'").arg(parser.value(rate)));
        }
        options.settings.learningRate = value;
    }
    if (parser.isSet(hidden)) {
        bool read = false;
        const int value = parser.value(hidden).toInt(&read);
        if (!read || value < 1 || value > kMostHidden) {
            return Refuse(
                QStringLiteral("--hidden takes a whole number from 1 to 64, not '%1'").arg(parser.value(hidden)));
        }
        options.settings.hidden = std::int16_t(value);
    }
    if (parser.isSet(randomState)) {
        // Refused beyond 32 bits, never cut to them.
        bool read = false;
        const qulonglong value = parser.value(randomState).toULongLong(&read);
        if (!read || value > std::numeric_limits<std::uint32_t>::max()) {
            return Refuse(QStringLiteral("--random-state takes a whole number from 0 to 4294967295, not '%1'")
                              .arg(parser.value(randomState)));
        }
        options.settings.randomState = std::uint32_t(value);
    }
    if (parser.isSet(speed)) {
        const QString value = parser.value(speed);
        bool known = value == QStringLiteral("full");
        for (const int stepsPerSecond : kSpeeds) {
            if (value == QString::number(stepsPerSecond)) {
                options.stepsPerSecond = stepsPerSecond;
                known = true;
            }
        }
        if (!known) {
            return Refuse(QStringLiteral("--speed takes full, 1000, 100, 10 or 1, not '%1'").arg(value));
        }
    }
    options.insideView = parser.isSet(insideView);
    return std::nullopt;
}

void ApplyOptions(TForm1& form, const DemoOptions& options)
{
    const counting::RunSettings start = TForm1::StartSettings();
    const counting::RunSettings& wanted = options.settings;
    if (wanted.learningRate != start.learningRate || wanted.hidden != start.hidden ||
        wanted.randomState != start.randomState) {
        form.StartOver(wanted);
    }
    form.SetStepsPerSecond(options.stepsPerSecond);
    if (options.insideView) {
        form.ShowInsideView();
    }
}

QString CommandFor(const DemoOptions& options)
{
    QString command = QStringLiteral("brelvik-demo --rate %1 --hidden %2 --random-state %3")
                          .arg(QString::fromStdString(brelvik::NumberText(options.settings.learningRate)))
                          .arg(options.settings.hidden)
                          .arg(options.settings.randomState);
    command += QStringLiteral(" --speed ") +
               (options.stepsPerSecond == 0 ? QStringLiteral("full") : QString::number(options.stepsPerSecond));
    if (options.insideView) {
        command += QStringLiteral(" --inside-view");
    }
    return command;
}

}  // namespace brelvik::app
