// The guided step's texts: the stages' formulas, each stage's numbers at a
// unit, the line that names how the class differs from the textbook, and the
// panel made of them. The textbook's quantity comes first (δ = (t − o) × o ×
// (1 − o), the hidden δ from the weights before the step, Δw = η × δ × a),
// the class's beside it, so that a student checking the step by hand finds
// the signs of the book and sees where and by how much the class departs.

#include "brelvik/lesson/stage_text.h"

#include <cmath>
#include <string>

namespace brelvik::lesson {
namespace {

// Up to this many terms a sum is written out term by term.
constexpr int kTermsWritten = 16;

const char* const kTimes = " \u00d7 ";

// Puts `between` before every part except the first. An empty list gives "" and a single part
// comes back alone, so a sum of one term has no stray " + ".
std::string Joined(const std::vector<std::string>& parts, const std::string& between)
{
    std::string text;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        text += (n == 0 ? "" : between) + parts[n];
    }
    return text;
}

// "a × b + c × d", the terms of a weighted sum.
std::string Terms(const std::vector<std::pair<double, double>>& products, Digits digits)
{
    std::vector<std::string> terms;
    for (const auto& [value, weight] : products) {
        terms.push_back(Factor(value, digits) + kTimes + Factor(weight, digits));
    }
    return Joined(terms, " + ");
}

}  // namespace

std::string StageTitle(Stage stage)
{
    // Whole leaves the switch and takes the final return. Any stage value not listed here reaches
    // the same text.
    switch (stage) {
    case Stage::Whole:
        break;
    case Stage::Forward:
        return "Stage 1 of 4: forward pass";
    case Stage::OutputErrors:
        return "Stage 2 of 4: output error terms";
    case Stage::HiddenErrors:
        return "Stage 3 of 4: hidden error terms";
    case Stage::Changes:
        return "Stage 4 of 4: weight and threshold changes";
    }
    return "The whole step";
}

std::string StageFormula(Stage stage)
{
    // Each formula gives the textbook's form first and the class's beside it. The threshold and
    // sign conventions stated here must match what TStepNumbersOf computes: + rate × error term
    // for a threshold, and − rate × error term × a for a weight.
    switch (stage) {
    case Stage::Whole:
        break;
    case Stage::Forward:
        return "Forward pass: each hidden unit, then each output unit, forms the weighted sum of the layer before "
               "it, sum = \u03a3 activation \u00d7 weight, and its activation y = sigmoid(sum \u2212 threshold) = "
               "1 / (1 + e^\u2212(sum \u2212 threshold)) (labelled y).";
    case Stage::OutputErrors:
        return "Output error terms: the textbook's \u03b4 = (t \u2212 o) \u00d7 o \u00d7 (1 \u2212 o), o the "
               "output, t the target (1 for the count's output, else 0); the class forms (o \u2212 t) \u00d7 o "
               "\u00d7 (1 \u2212 o), the same with its sign turned.";
    case Stage::HiddenErrors:
        return "Hidden error terms: the textbook's \u03b4 = (\u03a3 over the outputs of \u03b4 \u00d7 weight) "
               "\u00d7 h \u00d7 (1 \u2212 h), h the hidden unit's activation, with the weights before the step; "
               "the class sums its own error terms over the hidden-to-output weights it has already moved.";
    case Stage::Changes:
        return "Changes: the textbook's \u0394w = \u03b7 \u00d7 \u03b4 \u00d7 a, \u03b7 the learning rate, a "
               "the sending unit's activation, and a threshold moves by \u2212\u03b7 \u00d7 \u03b4; the class "
               "moves each weight by \u2212rate \u00d7 its error term \u00d7 a and each threshold by + rate "
               "\u00d7 its error term. Blue a rise, red a fall, wider a larger change.";
    }
    return "The whole step: the activations of its forward pass, the error terms (\u03b4) and the weights after "
           "it. Next (\u2192) walks through it stage by stage, the textbook's quantities first and the class's "
           "beside them.";
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::ForwardLines(Unit unit, Digits digits) const
{
    // An input unit has no sum to show, so it gets one line with its pattern value. Any other unit
    // sums over the layer before it.
    const std::string name = UnitName(unit);
    if (unit.layer == Layer::Input) {
        return {name + ": its activation is the pattern's value, x = " + Written(text_.Activation(unit), digits) +
                "; it sends x \u00d7 weight to every hidden unit."};
    }
    const bool hidden = unit.layer == Layer::Hidden;
    const int senders = hidden ? numbers().inputs() : numbers().hidden();
    const Layer from = hidden ? Layer::Input : Layer::Hidden;
    // Only senders of nonzero activation are listed. WeightedSum in `numbers()` still runs over
    // every sender, and the dropped terms add exactly 0, so the written terms still give the shown
    // sum.
    std::vector<std::pair<double, double>> products;
    for (int n = 0; n < senders; ++n) {
        const double a = text_.Activation({from, n});
        if (a != 0.0) {
            products.emplace_back(a, text_.WeightBefore(from, n, unit.index));
        }
    }
    // Sum, threshold and argument all use the weights and thresholds before the step. They are
    // taken from `numbers()` rather than recomputed, so "sum − threshold = argument" is formed in
    // T arithmetic just as the forward pass formed it.
    const double sum = hidden ? numbers().HiddenSum(unit.index) : numbers().OutputSum(unit.index);
    const auto n = std::size_t(unit.index);
    const double threshold =
        hidden ? numbers().before().HiddenThresholds()[n] : numbers().before().OutputThresholds()[n];
    const double argument = hidden ? numbers().HiddenArgument(unit.index) : numbers().OutputArgument(unit.index);
    std::string terms;
    // There are three forms. With no nonzero sender the line shows 0. With 1 to kTermsWritten
    // terms they are written out, plus a note when some were dropped; for example, inputs 1, 0, 1
    // give 2 terms for 3 senders. With more terms, only the total and the count are shown.
    if (products.empty()) {
        terms = "0 (every " + std::string(hidden ? "input" : "hidden activation") + " is 0)";
    } else if (int(products.size()) <= kTermsWritten) {
        terms = Terms(products, digits) + " = " + Written(sum, digits);
        if (int(products.size()) < senders) {
            terms += std::string(" (the ") + (hidden ? "inputs" : "units") + " of activation 0 add nothing)";
        }
    } else {
        terms = Written(sum, digits) + " over the " + std::to_string(products.size()) + " units";
    }
    const std::string y = hidden ? "h" : "o";
    // The threshold goes through Factor so that a negative one reads "− (−0.3)". The activation
    // goes through WrittenActivation so that one close to 1 keeps the digits that 1 − y needs.
    return {name + ": sum = \u03a3 " + (hidden ? "x" : "h") + kTimes + "weight = " + terms +
            "; sum \u2212 threshold = " + Written(sum, digits) + " \u2212 " + Factor(threshold, digits) + " = " +
            Written(argument, digits) + "; " + y + " = sigmoid(" + Written(argument, digits) +
            ") = " + WrittenActivation(text_.Activation(unit), digits) + "."};
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::OutputErrorLines(Unit unit, Digits digits) const
{
    const std::string name = UnitName(unit);
    // A hidden or input unit still gets a line in this stage. A hidden unit's line names how many
    // output weights will carry the error back to it.
    if (unit.layer != Layer::Output) {
        return {name + " forms nothing in this stage: the error starts at the outputs" +
                (unit.layer == Layer::Hidden ? ", and reaches " + name + " in the next stage over its " +
                                                   std::to_string(numbers().outputs()) + " weights to them."
                                             : "; an input has no error term.")};
    }
    const auto n = std::size_t(unit.index);
    // o is written once and reused in both lines and in the shared slope text, so the textbook's
    // and the class's products show the same digits. The target comes from after_, which holds the
    // step's pattern.
    const std::string o = WrittenActivation(text_.Activation(unit), digits);
    const std::string t = Written(numbers().after().Targets()[n], digits);
    const std::string slope = kTimes + o + " \u00d7 (1 \u2212 " + o + ") = ";
    return {name + ": the textbook's \u03b4 = (t \u2212 o) \u00d7 o \u00d7 (1 \u2212 o) = (" + t + " \u2212 " + o +
                ")" + slope + Written(numbers().TextbookOutputDelta(unit.index), digits) + ".",
            "The class's error term: (o \u2212 t) \u00d7 o \u00d7 (1 \u2212 o) = (" + o + " \u2212 " + t + ")" + slope +
                Written(numbers().after().OutputDeltas()[n], digits) + ", the textbook's \u03b4 with its sign turned."};
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::HiddenErrorLines(Unit unit, Digits digits) const
{
    const std::string name = UnitName(unit);
    const auto n = std::size_t(unit.index);
    // An output unit is shown here as a sender of error. The textbook's δ is paired with the
    // weights before the step, the class's with the weights the step already moved.
    if (unit.layer == Layer::Output) {
        return {name + " sends its error term back to every hidden unit over its weight: the textbook's \u03b4 " +
                Written(numbers().TextbookOutputDelta(unit.index), digits) +
                " over the weights before the step, the class's " +
                Written(numbers().after().OutputDeltas()[n], digits) +
                " over the weights as the step has already moved them."};
    }
    if (unit.layer == Layer::Input) {
        return {name + " forms nothing in this stage: an input has no error term."};
    }
    const int j = unit.index;
    const std::string h = WrittenActivation(text_.Activation(unit), digits);
    const std::string slope = kTimes + h + " \u00d7 (1 \u2212 " + h + ") = ";
    // The textbook's line comes first, then, for up to kTermsWritten outputs, its sum term by
    // term. Each term pairs an output δ with the hidden-to-output weight before the step, at (j,
    // k).
    std::vector<std::string> lines{
        name + ": the textbook's \u03b4 = (\u03a3 output \u03b4 \u00d7 weight before the step) \u00d7 h \u00d7 (1 " +
        "\u2212 h) = " + Factor(numbers().TextbookErrorSum(j), digits) + slope +
        Written(numbers().TextbookHiddenDelta(j), digits) + "."};
    if (numbers().outputs() <= kTermsWritten) {
        std::vector<std::pair<double, double>> products;
        for (int k = 0; k < numbers().outputs(); ++k) {
            products.emplace_back(numbers().TextbookOutputDelta(k), text_.WeightBefore(Layer::Hidden, j, k));
        }
        lines.push_back("Its sum over outputs 0 to " + std::to_string(numbers().outputs() - 1) +
                        ", \u03b4 \u00d7 weight before: " + Terms(products, digits) + " = " +
                        Written(numbers().TextbookErrorSum(j), digits) + ".");
    }
    // The class's sum is HiddenErrorSum, which runs over the after_ weights. This line therefore
    // differs from the textbook's in sign and in the weights it uses.
    lines.push_back(
        "The class's error term: (\u03a3 its output error terms \u00d7 weight after the step) \u00d7 h "
        "\u00d7 (1 \u2212 h) = " +
        Factor(numbers().HiddenErrorSum(j), digits) + slope + Written(numbers().after().HiddenDeltas()[n], digits) +
        ".");
    return lines;
}

template <typename T>
std::string TStageTextOf<T>::ThresholdLine(Unit unit, Digits digits) const
{
    // Any unit that is not hidden is read as an output unit. ChangeLines calls this function only
    // for hidden and output units.
    const auto n = std::size_t(unit.index);
    const bool hidden = unit.layer == Layer::Hidden;
    const double delta = hidden ? numbers().TextbookHiddenDelta(unit.index) : numbers().TextbookOutputDelta(unit.index);
    const double errorTerm = hidden ? numbers().after().HiddenDeltas()[n] : numbers().after().OutputDeltas()[n];
    // The rate is written once and used in both products, so the textbook's −η × δ and the class's
    // + rate × error term show the same η.
    const std::string rate = Written(numbers().rate(), digits);
    return UnitName(unit) + "'s threshold: the textbook's change \u2212\u03b7 \u00d7 \u03b4 = \u2212" + rate + kTimes +
           Factor(delta, digits) + " = " + Written(numbers().TextbookThresholdChange(delta), digits) +
           " (its bias, the threshold with its sign turned, moves by \u03b7 \u00d7 \u03b4); the class's, + rate "
           "\u00d7 its error term = " +
           rate + kTimes + Factor(errorTerm, digits) + " = " + Written(numbers().ThresholdChange(errorTerm), digits) +
           "; threshold " + text_.ThresholdMove(unit, digits) + ".";
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::ChangeLines(Unit unit, Digits digits) const
{
    std::vector<std::string> lines;
    // Connections lists a hidden unit's weights from the inputs first and its weights to the
    // outputs after them. The split at begin() + inputs() below depends on that order.
    const std::vector<std::string> connections = text_.Connections(unit, digits);
    const std::string name = UnitName(unit);
    // For hidden-to-output weights the class's error term is the textbook's δ with its sign
    // turned, and the class subtracts where the textbook adds. The two changes therefore agree,
    // and ConnectionLine writes only one of them.
    const std::string same = ", the textbook's and the class's the same; weight before \u2192 after (change):";
    switch (unit.layer) {
    case Layer::Input:
        lines.push_back(name +
                        "'s weights to the hidden units, the textbook's \u0394w = \u03b7 \u00d7 \u03b4 "
                        "\u00d7 x beside the class's \u2212rate \u00d7 error term \u00d7 x; weight before "
                        "\u2192 after (change; the textbook's):");
        lines.insert(lines.end(), connections.begin(), connections.end());
        return lines;
    case Layer::Hidden:
        lines.push_back(ThresholdLine(unit, digits));
        lines.push_back(
            "Its weights from the inputs, the textbook's \u0394w = \u03b7 \u00d7 \u03b4 \u00d7 x "
            "beside the class's \u2212rate \u00d7 its error term \u00d7 x, which differ as the error "
            "terms do; weight before \u2192 after (change; the textbook's):");
        // The first inputs() lines are the incoming weights, where the textbook's and the class's
        // changes differ. The rest are the outgoing weights to the outputs, where they agree.
        lines.insert(lines.end(), connections.begin(), connections.begin() + numbers().inputs());
        lines.push_back("Its weights to the outputs, \u0394w = \u03b7 \u00d7 output \u03b4 \u00d7 h" + same);
        lines.insert(lines.end(), connections.begin() + numbers().inputs(), connections.end());
        return lines;
    case Layer::Output:
        break;
    }
    // The Output case leaves the switch and is handled here. Its weights all come from the hidden
    // units, so no split is needed.
    lines.push_back(ThresholdLine(unit, digits));
    lines.push_back("Its weights from the hidden units, \u0394w = \u03b7 \u00d7 \u03b4 \u00d7 h" + same);
    lines.insert(lines.end(), connections.begin(), connections.end());
    return lines;
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::StageLines(Stage stage, Unit unit, Digits digits) const
{
    // Whole leaves the switch and yields a single line with the unit's detail. Panel itself never
    // asks for Whole's lines.
    switch (stage) {
    case Stage::Whole:
        break;
    case Stage::Forward:
        return ForwardLines(unit, digits);
    case Stage::OutputErrors:
        return OutputErrorLines(unit, digits);
    case Stage::HiddenErrors:
        return HiddenErrorLines(unit, digits);
    case Stage::Changes:
        return ChangeLines(unit, digits);
    }
    return {UnitName(unit) + ": " + text_.UnitDetail(unit, digits) + "."};
}

template <typename T>
double TStageTextOf<T>::HiddenShare(int j) const
{
    const long double textbook = std::fabs(numbers().TextbookHiddenDelta(j));
    const long double own = std::fabs(numbers().after().HiddenDeltas()[std::size_t(j)]);
    return textbook == 0.0L ? 0.0 : double((own - textbook) / textbook);
}

template <typename T>
std::string TStageTextOf<T>::OrderDifference(int j, Digits digits) const
{
    const double textbook = numbers().TextbookHiddenDelta(j);
    const double own = numbers().after().HiddenDeltas()[std::size_t(j)];
    // The comparison is exact in double: only a bit-for-bit negation takes this wording.
    if (own == -textbook) {
        return "error term is the textbook's with the sign turned";
    }
    // The two are expected to have opposite signs. Equal signs, or a zero on either side, get both
    // values written out instead of a percentage, which would mislead there.
    if (textbook == 0.0 || own == 0.0 || (own < 0.0) == (textbook < 0.0)) {
        // The moved weights turned the sum's sign, or one of the two is 0.
        return "error term is " + Written(own, digits) + " against the textbook's " + Written(textbook, digits) +
               ", its sum turned by the moved weights";
    }
    // Here the signs are opposite and textbook is nonzero, so the share is defined. In the 0.02 /
    // −0.021 example, share ≈ 0.05 reads "larger", and `by` is about 0.001, written to three
    // significant digits.
    const double share = HiddenShare(j);
    const double by = double(std::fabs(std::fabs((long double)own) - std::fabs((long double)textbook)));
    return "error term is " + Percent(std::fabs(share)) + (share > 0.0 ? " larger" : " smaller") +
           " than the textbook's in size (by " + Significant(by, 3) + ")";
}

template <typename T>
std::string TStageTextOf<T>::Differences(std::optional<Unit> unit, Digits digits) const
{
    // j stays −1 only if no hidden unit is selected and the network has no hidden units. Otherwise
    // it is the selected hidden unit or the one found below.
    int j = -1;
    if (unit && unit->layer == Layer::Hidden) {
        j = unit->index;
    } else {
        // The hidden unit whose error terms differ most.
        double most = -1.0;
        for (int n = 0; n < numbers().hidden(); ++n) {
            const double share = std::fabs(HiddenShare(n));
            if (share > most) {
                most = share;
                j = n;
            }
        }
    }
    std::string text =
        "The textbook and the class differ twice. The sign: the class's error terms are the textbook's with the sign "
        "turned (o \u2212 t for t \u2212 o), and it subtracts rate \u00d7 error term \u00d7 a where the textbook "
        "adds \u03b7 \u00d7 \u03b4 \u00d7 a, so that their changes agree. The order: the class moves the "
        "hidden-to-output weights first and forms the hidden error terms from the moved weights, the textbook from "
        "the weights before the step";
    // Without a hidden unit there is nothing to quantify, so only the general text is returned.
    if (j < 0) {
        return text + ".";
    }
    const std::string name = UnitName({Layer::Hidden, j});
    // The wording depends on who chose the unit: the reader's selection gets "here", the scan gets
    // "most at".
    const bool selected = unit && unit->layer == Layer::Hidden;
    return text + (selected ? ": here " + name + "'s " : ": at this step most at " + name + ", whose ") +
           OrderDifference(j, digits) + ", and so differ its weights' changes from the inputs.";
}

template <typename T>
std::string TStageTextOf<T>::RoundingNote(Unit unit) const
{
    // Each weight and threshold of the unit's that the step moved.
    struct Moved {
        std::string name;
        double before;
        double after;
        double change;
    };
    std::vector<Moved> moved;
    // Each weight is recorded with its before and after values from the two networks and with
    // ClassChange. ClassChange is the change formed as the network forms it, not after − before.
    const auto add = [&](Layer from, int sender, int receiver) {
        moved.push_back({ConnectionName(from, sender, receiver), text_.WeightBefore(from, sender, receiver),
                         text_.WeightAfter(from, sender, receiver), text_.ClassChange(from, sender, receiver)});
    };
    const auto n = std::size_t(unit.index);
    switch (unit.layer) {
    case Layer::Input:
        for (int j = 0; j < numbers().hidden(); ++j) {
            add(Layer::Input, unit.index, j);
        }
        break;
    case Layer::Hidden:
        // A threshold's change is the class's + rate × error term, through ThresholdChange. It is
        // listed first, so if it differs it becomes the example.
        moved.push_back({UnitName(unit) + "'s threshold", numbers().before().HiddenThresholds()[n],
                         numbers().after().HiddenThresholds()[n],
                         numbers().ThresholdChange(numbers().after().HiddenDeltas()[n])});
        for (int i = 0; i < numbers().inputs(); ++i) {
            add(Layer::Input, i, unit.index);
        }
        for (int k = 0; k < numbers().outputs(); ++k) {
            add(Layer::Hidden, unit.index, k);
        }
        break;
    case Layer::Output:
        moved.push_back({UnitName(unit) + "'s threshold", numbers().before().OutputThresholds()[n],
                         numbers().after().OutputThresholds()[n],
                         numbers().ThresholdChange(numbers().after().OutputDeltas()[n])});
        for (int j = 0; j < numbers().hidden(); ++j) {
            add(Layer::Hidden, j, unit.index);
        }
        break;
    }
    // Counts every moved value whose exact difference misses its formed change, and keeps the
    // first such value as the example.
    int differing = 0;
    const Moved* example = nullptr;
    for (const Moved& value : moved) {
        // after − before is exact in long double for two doubles within 2^11 of each other in size, as a
        // weight before and after a step are.
        if ((long double)value.after - (long double)value.before != (long double)value.change) {
            ++differing;
            example = example == nullptr ? &value : example;
        }
    }
    // An empty note means every change matched exactly. Panel then adds no line.
    if (example == nullptr) {
        return {};
    }
    // Both numbers are written Exact whatever the panel's digits are, since the two differ only
    // beyond the rounded digits.
    return "Each value is kept as a double, so after \u2212 before differs from the change shown by rounding for " +
           std::to_string(differing) + " of these " + std::to_string(moved.size()) + " (" + example->name +
           ": after \u2212 before = " +
           Written(double((long double)example->after - (long double)example->before), Digits::Exact) +
           ", the change " + Written(example->change, Digits::Exact) + ").";
}

template <typename T>
std::vector<std::string> TStageTextOf<T>::Panel(Stage stage, std::optional<Unit> unit, Digits digits) const
{
    // The panel's order is: formula, stage lines, differences, then a hint or rounding note, the
    // unit's whole-step detail, the pattern error, and the connections. With no unit, or in Whole,
    // the stage lines are empty.
    std::vector<std::string> lines{StageFormula(stage)};
    std::vector<std::string> own;
    if (unit && stage != Stage::Whole) {
        own = StageLines(stage, *unit, digits);
    }
    // The differences after the stage's numbers, and in the changes' stage
    // after a unit's threshold, above its long lists of weights.
    if (stage != Stage::Forward) {
        // In Changes, a hidden or output unit's first line is ThresholdLine, so own.begin() + 1
        // always exists there. An input unit has no threshold, so the differences go at the end.
        const bool afterThreshold = stage == Stage::Changes && unit && unit->layer != Layer::Input;
        own.insert(afterThreshold ? own.begin() + 1 : own.end(), Differences(unit, digits));
    }
    lines.insert(lines.end(), own.begin(), own.end());
    if (!unit) {
        lines.push_back(
            "Click a unit for its numbers of this step and its connections; hover over a connection for how its "
            "weight changed.");
    } else if (stage == Stage::Changes) {
        const std::string note = RoundingNote(*unit);
        if (!note.empty()) {
            lines.push_back(note);
        }
    }
    if (unit) {
        lines.push_back(UnitName(*unit) + (stage == Stage::Whole ? ": " : " in the whole step: ") +
                        text_.UnitDetail(*unit, digits) + ".");
    }
    // PatternError uses after_'s outputs and targets. These are the forward pass's outputs, formed
    // with the weights before the step.
    lines.push_back("The pattern's error before the step: sum of (o \u2212 t)\u00b2 = " +
                    Written(numbers().PatternError(), digits) + ".");
    // The Changes stage is left out here because ChangeLines has already listed the same
    // connections.
    if (unit && stage != Stage::Changes) {
        lines.push_back("Its connections, weight before \u2192 after (change):");
        const std::vector<std::string> connections = text_.Connections(*unit, digits);
        lines.insert(lines.end(), connections.begin(), connections.end());
    }
    return lines;
}

template class TStageTextOf<long double>;
template class TStageTextOf<double>;

}  // namespace brelvik::lesson
