#pragma once

// The lesson of a step (lesson/, toolkit-free, UTF-8 std::strings) as the
// inside view reads it, in QStrings: the numbers are the lesson's own
// (brelvik::lesson::TStepNumbersOf), and every text is the lesson's,
// converted. The view's diagram, hover texts and panel take their words from
// here and so from the one lesson that a page built with Emscripten shows too.

#include <optional>
#include <variant>

#include <QtCore/QString>
#include <QtCore/QStringList>

#include "brelvik/brelvik.h"
#include "brelvik/lesson/stage_text.h"
#include "brelvik/lesson/lesson_numbers.h"
#include "brelvik/lesson/written.h"

namespace brelvik::app {

// Rounded or exact, as the lesson writes numbers (lesson/written.h): an
// enumeration of the view's own, so that the view's QString functions and the
// lesson's std::string ones of the same names never compete for a call.
enum class Digits { Rounded, Exact };
constexpr lesson::Digits ForLesson(Digits digits)
{
    return digits == Digits::Exact ? lesson::Digits::Exact : lesson::Digits::Rounded;
}
QString Written(double value, Digits digits);
QString WrittenActivation(double value, Digits digits);
QStringList Lines(const std::vector<std::string>& lines);

// One training step's numbers (the lesson's), and what the step did at a
// unit or connection in the lesson's words. Units are counted from 0.
template <typename Intermediate>
class TStepNumbersOf : public lesson::TStepNumbersOf<Intermediate> {
public:
    using Net = TBrelvikOf<Intermediate>;

    TStepNumbersOf(const Net& before, const Net& after) : lesson::TStepNumbersOf<Intermediate>(before, after) {}

    // What the step did at a unit, in sentences.
    QString Input(int i, Digits digits) const { return Unit({lesson::Layer::Input, i}, digits); }
    QString Hidden(int j, Digits digits) const { return Unit({lesson::Layer::Hidden, j}, digits); }
    QString Output(int k, Digits digits) const { return Unit({lesson::Layer::Output, k}, digits); }
    // How the step changed a connection's weight.
    QString InputHidden(int i, int j, Digits digits) const;
    QString HiddenOutput(int j, int k, Digits digits) const;
    // The connections of a unit, one line each: "Input 3 → Hidden 2: before →
    // after (change …)". A unit is named as the diagram names it.
    QStringList HiddenConnections(int j, Digits digits) const;
    QStringList OutputConnections(int k, Digits digits) const;
    // The guided step's panel for `stage` with `unit` selected (or none):
    // the stage's formula first, then the unit's numbers of the stage.
    QStringList Panel(lesson::Stage stage, std::optional<lesson::Unit> unit, Digits digits) const;

private:
    QString Unit(lesson::Unit unit, Digits digits) const;
};

extern template class TStepNumbersOf<long double>;
extern template class TStepNumbersOf<double>;
using TStepNumbers = TStepNumbersOf<long double>;
// A step of either variant, as the window's network is (any_network.h).
using TAnyStepNumbers = std::variant<TStepNumbersOf<long double>, TStepNumbersOf<double>>;

}  // namespace brelvik::app
