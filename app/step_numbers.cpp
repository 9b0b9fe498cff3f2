// The lesson's texts converted to QStrings for the inside view (UTF-8 in,
// UTF-16 out), nothing added or changed.

#include "step_numbers.h"

#include "brelvik/lesson/step_text.h"

namespace brelvik::app {
namespace {

QString FromUtf8(const std::string& text)
{
    // The explicit size converts the whole string, including any embedded null bytes, without
    // scanning for a terminator.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

QString Written(double value, Digits digits)
{
    // The view's Digits are mapped to the lesson's before the call, and the lesson's text is
    // converted after it.
    return FromUtf8(lesson::Written(value, ForLesson(digits)));
}

QString WrittenActivation(double value, Digits digits)
{
    return FromUtf8(lesson::WrittenActivation(value, ForLesson(digits)));
}

QStringList Lines(const std::vector<std::string>& lines)
{
    QStringList converted;
    // The lines keep the lesson's order.
    for (const std::string& line : lines) {
        converted << FromUtf8(line);
    }
    return converted;
}

template <typename T>
QString TStepNumbersOf<T>::Unit(lesson::Unit unit, Digits digits) const
{
    // A lesson text object is built from this step's numbers on each call.
    return FromUtf8(lesson::TStepTextOf<T>(*this).UnitDetail(unit, ForLesson(digits)));
}

template <typename T>
QString TStepNumbersOf<T>::InputHidden(int i, int j, Digits digits) const
{
    // The layer passed is the connection's source layer: Input with i and j for input to hidden,
    // and Hidden for hidden to output.
    return FromUtf8(lesson::TStepTextOf<T>(*this).ConnectionDetail(lesson::Layer::Input, i, j, ForLesson(digits)));
}

template <typename T>
QString TStepNumbersOf<T>::HiddenOutput(int j, int k, Digits digits) const
{
    return FromUtf8(lesson::TStepTextOf<T>(*this).ConnectionDetail(lesson::Layer::Hidden, j, k, ForLesson(digits)));
}

template <typename T>
QStringList TStepNumbersOf<T>::HiddenConnections(int j, Digits digits) const
{
    return Lines(lesson::TStepTextOf<T>(*this).Connections({lesson::Layer::Hidden, j}, ForLesson(digits)));
}

template <typename T>
QStringList TStepNumbersOf<T>::OutputConnections(int k, Digits digits) const
{
    return Lines(lesson::TStepTextOf<T>(*this).Connections({lesson::Layer::Output, k}, ForLesson(digits)));
}

template <typename T>
QStringList TStepNumbersOf<T>::Panel(lesson::Stage stage, std::optional<lesson::Unit> unit, Digits digits) const
{
    // The panel comes from the lesson's stage text rather than its step text.
    return Lines(lesson::TStageTextOf<T>(*this).Panel(stage, unit, ForLesson(digits)));
}

// These two instantiations match the header's extern declarations, so the members defined here
// exist for exactly these two types.
template class TStepNumbersOf<long double>;
template class TStepNumbersOf<double>;

}  // namespace brelvik::app
