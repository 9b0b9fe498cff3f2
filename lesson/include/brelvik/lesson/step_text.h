#pragma once

// What one training step did at a unit or a connection, in sentences: the
// detail of a unit (its sum, threshold and activation, the textbook's error
// term beside the class's, its threshold before and after), how a
// connection's weight changed, and a unit's connections one a line. The
// stages' own texts (stage_text.h) are made of these and of the numbers.
// Every text is UTF-8; rounded or exact as `digits` says (written.h).

#include <optional>
#include <string>
#include <vector>

#include "brelvik/lesson/lesson_numbers.h"
#include "brelvik/lesson/written.h"

namespace brelvik::lesson {

enum class Layer { Input, Hidden, Output };

// A unit of the network, counted from 0 in its layer.
struct Unit {
    Layer layer;
    int index;
    bool operator==(const Unit&) const = default;
};

// A unit's name as the window numbers it: inputs as their boxes (from 1),
// hidden units from 1, outputs by the count they stand for (from 0):
// "Input 3", "Hidden 1", "Output 0".
std::string UnitName(Unit unit);
// "Input 3 → Hidden 1", the connection from `sender` of layer `from` to
// `receiver` of the next layer.
std::string ConnectionName(Layer from, int sender, int receiver);

// The texts of a step, over its numbers (which must outlive it).
template <typename Intermediate>
class TStepTextOf {
public:
    explicit TStepTextOf(const TStepNumbersOf<Intermediate>& numbers) : numbers_(numbers) {}

    // What the step did at a unit, without its name: for a hidden unit
    // "weighted sum of inputs …, threshold …, activation h = sigmoid(sum −
    // threshold); the textbook's error term δ = … ; the class's error term …;
    // threshold before → after …".
    std::string UnitDetail(Unit unit, Digits digits) const;
    // How the step changed a connection's weight: "weight before → after;
    // the textbook's change η × δ × a = …; the class's −rate × error term ×
    // activation = … = change".
    std::string ConnectionDetail(Layer from, int sender, int receiver, Digits digits) const;
    // A unit's connections, one a line, "Input 3 → Hidden 2: before → after
    // (change …)"; for the weights from the inputs the textbook's change
    // beside the class's.
    std::vector<std::string> Connections(Unit unit, Digits digits) const;
    // A threshold before → after and its change, "21.0837 → 21.0841 (change 0.000412)".
    std::string ThresholdMove(Unit unit, Digits digits) const;
    // The weight of a connection before and after the step, and the change the class formed.
    double WeightBefore(Layer from, int sender, int receiver) const;
    double WeightAfter(Layer from, int sender, int receiver) const;
    double ClassChange(Layer from, int sender, int receiver) const;
    double TextbookChange(Layer from, int sender, int receiver) const;
    // The unit's activation in this step's forward pass.
    double Activation(Unit unit) const;

    const TStepNumbersOf<Intermediate>& numbers() const { return numbers_; }

private:
    std::string HiddenDetail(int j, Digits digits) const;
    std::string OutputDetail(int k, Digits digits) const;
    std::string ConnectionLine(Layer from, int sender, int receiver, Digits digits) const;

    const TStepNumbersOf<Intermediate>& numbers_;
};

extern template class TStepTextOf<long double>;
extern template class TStepTextOf<double>;

}  // namespace brelvik::lesson
