/*
 * Reads the demo program's command line into DemoOptions, or decides that the program should end
 * and with which status. A short-lived QCoreApplication and a DemoParser do the parsing.
 * DemoParser knows the program's options and also Qt's own options, which are hidden from the
 * help. AnswerCommandLine handles --help and --version first, refuses positional arguments, then
 * calls ReadSettings, ReadSpeed and ReadShown in that order. The order matters: --unit is checked
 * against the hidden count that ReadSettings has already read, and --stage depends on the --step
 * read just before it. CommandFor and UnitName turn options back into text in the same forms that
 * these readers accept.
 */
#include "command_line.h"

#include <cstdio>

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include "brelvik/number_text.h"
#include "brelvik/version.h"
#include "experiment_ranges.h"

namespace brelvik::app {
namespace {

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

// Prints the message to standard error as "name: message" with a pointer to --help. It returns 2,
// which every reader passes up unchanged as the program's exit status.
int Refuse(const QString& message)
{
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(message), qPrintable(QCoreApplication::applicationName()));
    return 2;
}

// A number of the ranges as the options' texts write it, in its shortest form ("0.001", "10").
QString Written(double value)
{
    // Used for both the range bounds in the help and the refusals, so the two always show the same
    // digits.
    return QString::fromStdString(brelvik::NumberText(value));
}

// The paced speeds as a list in words: "1000, 100, 10 or 1".
QString PacedSpeeds()
{
    // The speeds are collected in kPacedSpeeds order. The last one is then taken off and joined
    // with " or ", so 1000, 100, 10, 1 gives "1000, 100, 10 or 1".
    QStringList speeds;
    for (const int stepsPerSecond : counting::kPacedSpeeds) {
        speeds << QString::number(stepsPerSecond);
    }
    const QString last = speeds.takeLast();
    return speeds.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
}

// The program's options and Qt's own, which a parser of the command line knows.
class DemoParser {
public:
    // Registers every option with the parser, in the order that the help lists them.
    DemoParser();

    // Each option below is a member so that the readers can ask isSet and value of the same object
    // that was registered.
    QCommandLineParser parser;
    // Options of their own rather than Qt's built-in ones, which would add
    // --help-all, an option for Qt's own options that the window's users do not need.
    const QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends.")};
    const QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the program's version and ends.")};
    // The help text's bounds come from the same constants that ReadSettings tests against, so the
    // text and the checks cannot drift apart.
    const QCommandLineOption rate{QStringLiteral("rate"),
                                  QStringLiteral("Learning rate, from %1 to %2 (default 0.2).")
                                      .arg(Written(counting::kLeastLearningRate), Written(counting::kMostLearningRate)),
                                  QStringLiteral("rate")};
    const QCommandLineOption hidden{QStringLiteral("hidden"),
                                    QStringLiteral("Hidden units, from %1 to %2 (default 10).")
                                        .arg(counting::kLeastHidden)
                                        .arg(counting::kMostHidden),
                                    QStringLiteral("n")};
    const QCommandLineOption randomState{
        QStringLiteral("random-state"),
        QStringLiteral("State the random source starts from, 0 to %1 (default 0): it draws the weights "
                       "and the patterns.")
            .arg(counting::kMostRandomState),
        QStringLiteral("state")};
    const QCommandLineOption speed{QStringLiteral("speed"),
                                   QStringLiteral("Speed of training runs: full (default), or %1 steps a second (at "
                                                  "%2 or fewer the inside view shows every step's numbers).")
                                       .arg(PacedSpeeds())
                                       .arg(counting::kEveryStepShownUpTo),
                                   QStringLiteral("speed")};
    const QCommandLineOption doubleVariant{
        QStringLiteral("double"),
        QStringLiteral("Trains TBrelvikDouble (double intermediates, the same bits on every processor, as "
                       "brelvik-trainer --double and the browser page) instead of TBrelvik (long double).")};
    const QCommandLineOption insideView{QStringLiteral("inside-view"),
                                        QStringLiteral("Opens the inside view beside the window.")};
    // The value is a step count checked by ReadShown against kMostStep and kept as a 64-bit
    // number.
    const QCommandLineOption step{QStringLiteral("step"),
                                  QStringLiteral("Opens the experiment at this step of its run, 0 to %1, the last step "
                                                 "taken as a Step (F10) so that the inside view shows its numbers.")
                                      .arg(counting::kMostStep),
                                  QStringLiteral("n")};
    const QCommandLineOption unit{QStringLiteral("unit"),
                                  QStringLiteral("Selects a unit of the inside view's diagram (and opens the view): "
                                                 "input-1 .. input-10, hidden-1 .., output-0 .. output-10."),
                                  QStringLiteral("unit")};
    // Takes 0 to 4. ReadShown refuses it unless a step of 1 or more was given as well.
    const QCommandLineOption stage{QStringLiteral("stage"),
                                   QStringLiteral("Shows this stage of the step (and opens the view), with --step 1 or "
                                                  "more: 1 forward pass, 2 output error terms, 3 hidden error terms, "
                                                  "4 weight and threshold changes, 0 the whole step."),
                                   QStringLiteral("stage")};
};

DemoParser::DemoParser()
{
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
    // Registration order sets the order of the help's option list.
    for (const QCommandLineOption* option :
         {&help, &version, &rate, &hidden, &randomState, &doubleVariant, &speed, &insideView, &step, &unit, &stage}) {
        parser.addOption(*option);
    }
    // Each of Qt's value-taking options is registered with a value, so that "-platform xcb" is
    // read as one option plus its value rather than refused as unknown. It is hidden so that the
    // help shows only the program's own options.
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    // Qt's flag options are registered without a value, so a following word is not swallowed as
    // their argument.
    for (const char* name : kQtOptionsWithoutValue) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
}

// Reads the settings and the speed the parsed command line gives into
// `options`; returns the status to end with for a value out of range.
std::optional<int> ReadSettings(const DemoParser& demo, DemoOptions& options)
{
    const QCommandLineParser& parser = demo.parser;
    if (parser.isSet(demo.rate)) {
        bool read = false;
        const double value = parser.value(demo.rate).toDouble(&read);
        // The range test is written negated so that a NaN, which compares false both ways, is
        // refused along with values outside the bounds, such as "--rate 5".
        if (!read || !(value >= counting::kLeastLearningRate && value <= counting::kMostLearningRate)) {
            return Refuse(QStringLiteral("--rate takes a number from %1 to %2, not '%3'")
                              .arg(Written(counting::kLeastLearningRate), Written(counting::kMostLearningRate),
                                   parser.value(demo.rate)));
        }
        // Only options that were given overwrite a setting; any other keeps the value from the
        // options = {} reset in AnswerCommandLine.
        options.settings.learningRate = value;
    }
    if (parser.isSet(demo.hidden)) {
        bool read = false;
        const int value = parser.value(demo.hidden).toInt(&read);
        if (!read || value < counting::kLeastHidden || value > counting::kMostHidden) {
            return Refuse(QStringLiteral("--hidden takes a whole number from %1 to %2, not '%3'")
                              .arg(counting::kLeastHidden)
                              .arg(counting::kMostHidden)
                              .arg(parser.value(demo.hidden)));
        }
        // The narrowing cast comes only after the range check against kLeastHidden and
        // kMostHidden.
        options.settings.hidden = std::int16_t(value);
    }
    if (parser.isSet(demo.randomState)) {
        // Refused beyond 32 bits, never cut to them.
        bool read = false;
        // The value is read as unsigned 64 bits so that a number above kMostRandomState can still
        // be recognised and refused.
        const qulonglong value = parser.value(demo.randomState).toULongLong(&read);
        if (!read || value > counting::kMostRandomState) {
            return Refuse(QStringLiteral("--random-state takes a whole number from 0 to %1, not '%2'")
                              .arg(counting::kMostRandomState)
                              .arg(parser.value(demo.randomState)));
        }
        options.settings.randomState = std::uint32_t(value);
    }
    return std::nullopt;
}

// Reads the speed of runs into `options`; returns the status to end with for one not offered.
std::optional<int> ReadSpeed(const DemoParser& demo, DemoOptions& options)
{
    if (!demo.parser.isSet(demo.speed)) {
        return std::nullopt;
    }
    const QString value = demo.parser.value(demo.speed);
    // "full" is accepted without setting stepsPerSecond, so the value from the reset stands, which
    // CommandFor writes back as "full".
    bool known = value == QStringLiteral("full");
    for (const int stepsPerSecond : counting::kPacedSpeeds) {
        // The match is on exact text against each paced speed's decimal form, so "10" is accepted
        // but "010" or "10.0" is refused.
        if (value == QString::number(stepsPerSecond)) {
            options.stepsPerSecond = stepsPerSecond;
            known = true;
        }
    }
    if (!known) {
        return Refuse(QStringLiteral("--speed takes full, %1, not '%2'").arg(PacedSpeeds(), value));
    }
    return std::nullopt;
}

// Indexed by UnitChoice::layer: 0 input, 1 hidden, 2 output. Both ReadUnit and UnitName rely on
// this order.
constexpr const char* kLayerNames[] = {"input", "hidden", "output"};

// Reads --unit into `options`, whose hidden units are read already.
std::optional<int> ReadUnit(const QString& value, DemoOptions& options)
{
    // The text is split at its last dash. For "hidden-3", dash is 6, layer is "hidden" and number
    // is 3. Without a dash, or with one only at the start, read stays false and the value is
    // refused.
    const int dash = int(value.lastIndexOf(u'-'));
    const QString layer = value.left(dash);
    bool read = false;
    const int number = dash > 0 ? value.mid(dash + 1).toInt(&read) : 0;
    // Inputs and hidden units from 1, outputs by their count from 0.
    const int counts[] = {counting::kInputs, options.settings.hidden, counting::kOutputs};
    // For each layer, the name must match and the number must lie in that layer's range.
    // "output-0" gives first 0 and count kOutputs, and stores UnitChoice{2, 0}; "input-1" stores
    // UnitChoice{0, 0}; with 10 hidden units, "hidden-11" fails because 11 is not below 1 + 10.
    for (int n = 0; n < 3; ++n) {
        const int first = n == 2 ? 0 : 1;
        if (layer == QLatin1StringView(kLayerNames[n]) && read && number >= first && number < first + counts[n]) {
            options.unit = UnitChoice{n, number - first};
            return std::nullopt;
        }
    }
    // The refusal names the actual hidden count. The output range ends at kOutputs - 1 because
    // outputs are numbered from 0.
    return Refuse(QStringLiteral("--unit takes input-1 .. input-%1, hidden-1 .. hidden-%2 or output-0 .. output-%3, "
                                 "not '%4'")
                      .arg(counting::kInputs)
                      .arg(options.settings.hidden)
                      .arg(counting::kOutputs - 1)
                      .arg(value));
}

// Reads --step, --unit and --stage into `options`, whose settings are read already.
std::optional<int> ReadShown(const DemoParser& demo, DemoOptions& options)
{
    const QCommandLineParser& parser = demo.parser;
    if (parser.isSet(demo.step)) {
        bool read = false;
        // The value is read as 64 bits so that a number past kMostStep is refused rather than
        // wrapped.
        const qlonglong value = parser.value(demo.step).toLongLong(&read);
        if (!read || value < 0 || value > counting::kMostStep) {
            return Refuse(QStringLiteral("--step takes a whole number from 0 to %1, not '%2'")
                              .arg(counting::kMostStep)
                              .arg(parser.value(demo.step)));
        }
        options.step = value;
    }
    if (parser.isSet(demo.unit)) {
        // A refusal from ReadUnit is passed on at once, so --stage is not looked at.
        if (const std::optional<int> refused = ReadUnit(parser.value(demo.unit), options)) {
            return refused;
        }
    }
    if (parser.isSet(demo.stage)) {
        bool read = false;
        const int value = parser.value(demo.stage).toInt(&read);
        if (!read || value < 0 || value > 4) {
            return Refuse(QStringLiteral("--stage takes 0, 1, 2, 3 or 4, not '%1'").arg(parser.value(demo.stage)));
        }
        // This relies on --step having been read above. A --step of 0, or none at all, leaves no
        // step with stages to show.
        if (options.step < 1) {
            return Refuse(QStringLiteral("--stage shows a stage of a step: it needs --step 1 or more"));
        }
        options.stage = value;
    }
    return std::nullopt;
}

}  // namespace

QString UnitName(const UnitChoice& unit)
{
    // The inverse of ReadUnit: UnitChoice{2, 0} gives "output-0", and UnitChoice{1, 2} gives
    // "hidden-3", because inputs and hidden units are numbered from 1.
    return QStringLiteral("%1-%2")
        .arg(QLatin1StringView(kLayerNames[unit.layer]))
        .arg(unit.index + (unit.layer == 2 ? 0 : 1));
}

// Returns an exit status when the program should end now: 0 after the help or the version, and 2
// for a refusal. It returns nullopt when the window should start with options.
std::optional<int> AnswerCommandLine(int argc, char** argv, DemoOptions& options)
{
    // Names the program in the help's first line; it needs no display.
    int count = argc;
    // Lives only for this call, long enough for arguments() and applicationName() to be read from
    // argv.
    const QCoreApplication core(count, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(BRELVIK_VERSION));
    DemoParser demo;
    QCommandLineParser& parser = demo.parser;
    // An unknown option or a missing value fails here, and the parser's own error text is printed.
    if (!parser.parse(QCoreApplication::arguments())) {
        return Refuse(parser.errorText());
    }
    // --help wins over --version, and both win over any other option, whose values are then not
    // checked.
    if (parser.isSet(demo.help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        std::fputs("\nExample: brelvik-demo --hidden 20 --random-state 7 --speed 10 --inside-view\n", stdout);
        return 0;
    }
    if (parser.isSet(demo.version)) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), BRELVIK_VERSION);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        return Refuse(QStringLiteral("takes no file or other argument, not '%1'").arg(parser.positionalArguments()[0]));
    }
    // The reset comes only after the early returns, so the help, version and positional-argument
    // paths leave the caller's options untouched. A refusal in a reader can leave them partly
    // filled.
    options = {};
    if (const std::optional<int> refused = ReadSettings(demo, options)) {
        return refused;
    }
    if (const std::optional<int> refused = ReadSpeed(demo, options)) {
        return refused;
    }
    if (const std::optional<int> refused = ReadShown(demo, options)) {
        return refused;
    }
    options.doubleIntermediates = parser.isSet(demo.doubleVariant);
    // --unit or --stage also opens the inside view, since each selects something shown there.
    options.insideView = parser.isSet(demo.insideView) || options.unit.has_value() || options.stage >= 0;
    return std::nullopt;
}

QString CommandFor(const DemoOptions& options)
{
    // Rate, hidden count, random state and speed are always written, so the command fixes them
    // even where they equal the defaults. The rest appear only when set. For example, rate 0.2,
    // hidden 20, state 7, speed 10 and the inside view give "brelvik-demo --rate 0.2 --hidden 20
    // --random-state 7 --speed 10 --inside-view".
    QString command = QStringLiteral("brelvik-demo --rate %1 --hidden %2 --random-state %3")
                          .arg(QString::fromStdString(brelvik::NumberText(options.settings.learningRate)))
                          .arg(options.settings.hidden)
                          .arg(options.settings.randomState);
    if (options.doubleIntermediates) {
        command += QStringLiteral(" --double");
    }
    // A stepsPerSecond of 0 is written as "full", the one speed word ReadSpeed accepts that is not
    // a number.
    command += QStringLiteral(" --speed ") +
               (options.stepsPerSecond == 0 ? QStringLiteral("full") : QString::number(options.stepsPerSecond));
    if (options.step >= 0) {
        command += QStringLiteral(" --step %1").arg(options.step);
    }
    if (options.unit) {
        command += QStringLiteral(" --unit ") + UnitName(*options.unit);
    }
    if (options.stage >= 0) {
        command += QStringLiteral(" --stage %1").arg(options.stage);
    }
    // Written even when --unit or --stage already imply it; reading the command back gives the
    // same insideView value.
    if (options.insideView) {
        command += QStringLiteral(" --inside-view");
    }
    return command;
}

}  // namespace brelvik::app
