#pragma once

// The guided step: its four stages in the order the network takes them (and
// the whole step before them), each with its formula, and the panel a
// student reads beside the diagram: the stage's formula first, then the
// selected unit's numbers of that stage (the textbook's quantity first, the
// class's beside it), the one line that names how the textbook and the class
// differ, and after those the unit's detail of the whole step. UTF-8 text,
// one line a string.

#include <optional>
#include <string>
#include <vector>

#include "brelvik/lesson/lesson_numbers.h"
#include "brelvik/lesson/step_text.h"
#include "brelvik/lesson/written.h"

namespace brelvik::lesson {

enum class Stage { Whole, Forward, OutputErrors, HiddenErrors, Changes };
inline constexpr int kStages = 5;

// "The whole step", "Stage 1 of 4: forward pass", ….
std::string StageTitle(Stage stage);
// What a stage computes, as the textbook writes it, with the class's way beside.
std::string StageFormula(Stage stage);

template <typename Intermediate>
class TStageTextOf {
public:
    // Over the step's numbers, which must outlive it.
    explicit TStageTextOf(const TStepNumbersOf<Intermediate>& numbers) : text_(numbers) {}

    // The panel for `stage` with `unit` selected (or none), one line a string:
    // the stage's formula first.
    std::vector<std::string> Panel(Stage stage, std::optional<Unit> unit, Digits digits) const;
    // The stage's own numbers at `unit`.
    std::vector<std::string> StageLines(Stage stage, Unit unit, Digits digits) const;
    // The one line naming both differences of the class from the textbook
    // (the sign, the order of the updates) with the size of the second:
    // at `unit` where it is a hidden unit, else the largest of the step's.
    std::string Differences(std::optional<Unit> unit, Digits digits) const;
    // Where after − before of a weight or threshold of `unit` differs from
    // the change shown by rounding, one line that says so; else empty.
    std::string RoundingNote(Unit unit) const;
    // How much larger in size the class's hidden error term is than the
    // textbook's, as a share of the textbook's (0.0748 for 7.48 %).
    double HiddenShare(int j) const;

    const TStepTextOf<Intermediate>& text() const { return text_; }

private:
    const TStepNumbersOf<Intermediate>& numbers() const { return text_.numbers(); }
    std::vector<std::string> ForwardLines(Unit unit, Digits digits) const;
    std::vector<std::string> OutputErrorLines(Unit unit, Digits digits) const;
    std::vector<std::string> HiddenErrorLines(Unit unit, Digits digits) const;
    std::vector<std::string> ChangeLines(Unit unit, Digits digits) const;
    std::string ThresholdLine(Unit unit, Digits digits) const;
    std::string OrderDifference(int j, Digits digits) const;

    TStepTextOf<Intermediate> text_;
};

extern template class TStageTextOf<long double>;
extern template class TStageTextOf<double>;

}  // namespace brelvik::lesson
