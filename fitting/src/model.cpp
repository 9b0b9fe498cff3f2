#include "brelvik/fitting/model.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "brelvik/fitting/table.h"
#include "brelvik/storage.h"

namespace brelvik::fitting {
namespace {

constexpr std::string_view kNetworkHeader = "brelvik-network ";

std::string Shortest(double value)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

std::string Escaped(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        switch (c) {
        case '\\': text += "\\\\"; break;
        case '\n': text += "\\n"; break;
        case '\r': text += "\\r"; break;
        default: text += c;
        }
    }
    return text;
}

// Reads the lines of a model before its network.
class ModelLines {
public:
    ModelLines(std::string_view text, const std::string& source) : text_(text), source_(source) {}

    [[noreturn]] void Fail(const std::string& problem) const
    {
        throw DataError(source_ + " line " + std::to_string(line_) + ": " + problem);
    }

    // The next line's keyword and the rest of it; false at the network.
    bool Next(std::string_view& keyword, std::string_view& rest)
    {
        ++line_;
        if (pos_ >= text_.size()) {
            Fail("the file ends before the network");
        }
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        std::string_view line = text_.substr(pos_, end - pos_);
        if (line.starts_with(kNetworkHeader)) {
            return false;
        }
        pos_ = end + 1;
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        const std::size_t space = line.find(' ');
        keyword = line.substr(0, space);
        rest = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
        return true;
    }

    // Takes a number off the front of `rest`.
    template <typename Number>
    Number Take(std::string_view& rest) const
    {
        const std::size_t end = std::min(rest.find(' '), rest.size());
        Number value{};
        const auto [stop, error] = std::from_chars(rest.data(), rest.data() + end, value);
        if (error != std::errc{} || stop != rest.data() + end || end == 0) {
            std::string problem(1, '\'');
            problem.append(rest.substr(0, std::min<std::size_t>(end, 32))).append("' is not a number");
            Fail(problem);
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return value;
    }

    std::string Name(std::string_view text) const
    {
        std::string name;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                name += text[i];
                continue;
            }
            const char next = i + 1 < text.size() ? text[++i] : '\0';
            if (next != '\\' && next != 'n' && next != 'r') {
                Fail("a name holds a backslash that stands for nothing");
            }
            name += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
        }
        return name;
    }

    std::string_view Rest() const { return text_.substr(pos_); }

private:
    std::string_view text_;
    const std::string& source_;
    std::size_t pos_ = 0;
    std::int64_t line_ = 0;
};

template <typename Intermediate>
TBrelvikOf<Intermediate> ReadNetwork(std::string_view text, const std::string& source)
{
    std::istringstream in{std::string(text)};
    try {
        return LoadNetwork<Intermediate>(in);
    } catch (const LoadError& error) {
        throw DataError(source + ": " + error.what());
    }
}

Model NetworkAlone(std::string_view text, const std::string& source)
{
    Model model(ReadNetwork<long double>(text, source));
    const auto& net = std::get<TBrelvik>(model.network);
    for (int i = 1; i <= net.NumInputs(); ++i) {
        model.inputs.push_back({"input" + std::to_string(i)});
    }
    for (int k = 1; k <= net.NumOutputs(); ++k) {
        model.targets.push_back({"output" + std::to_string(k)});
    }
    model.options.useDouble = false;
    model.named = false;
    return model;
}

}  // namespace

void SaveModel(std::ostream& out, const Model& model)
{
    out << "brelvik-model 1\n" << "variant " << (model.options.useDouble ? "double" : "extended") << '\n';
    for (const Scale& input : model.inputs) {
        out << "input " << Shortest(input.offset) << ' ' << Shortest(input.spread) << ' ' << Escaped(input.name)
            << '\n';
    }
    if (model.IsClassifier()) {
        out << "class-column " << model.classColumn << '\n';
    }
    for (const std::string& name : model.classes) {
        out << "class " << Escaped(name) << '\n';
    }
    for (const Scale& target : model.targets) {
        out << "target " << Shortest(target.offset) << ' ' << Shortest(target.spread) << ' '
            << Escaped(target.name) << '\n';
    }
    const FitOptions& options = model.options;
    out << "hidden " << options.hidden << '\n'
        << "rate " << Shortest(options.rate) << '\n'
        << "epochs " << options.epochs << '\n'
        << "seed " << options.seed << '\n'
        << "validation " << Shortest(options.validation) << '\n'
        << "trained " << model.trained << '\n'
        << "random-state " << model.randomState << '\n';
    std::visit([&out](const auto& net) { SaveNetwork(out, net); }, model.network);
}

Model LoadModel(std::istream& in, const std::string& source)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw DataError("cannot read " + source);
    }
    if (text.starts_with(kNetworkHeader)) {
        return NetworkAlone(text, source);
    }
    ModelLines lines(text, source);
    std::string_view keyword;
    std::string_view rest;
    if (!text.starts_with("brelvik-model 1\n") && !text.starts_with("brelvik-model 1\r\n")) {
        throw DataError(source + ": neither a model (\"brelvik-model 1\") nor a network (\"brelvik-network 1\")");
    }
    lines.Next(keyword, rest);
    if (!lines.Next(keyword, rest) || keyword != "variant" || (rest != "double" && rest != "extended")) {
        lines.Fail("expected \"variant double\" or \"variant extended\"");
    }
    FitOptions options;
    options.useDouble = rest == "double";
    std::vector<Scale> inputs;
    std::vector<std::string> classes;
    std::vector<Scale> targets;
    std::size_t classColumn = 0;
    std::int64_t trained = 0;
    std::uint32_t randomState = 0;
    while (lines.Next(keyword, rest)) {
        if (keyword == "input" || keyword == "target") {
            Scale scale;
            scale.offset = lines.Take<double>(rest);
            scale.spread = lines.Take<double>(rest);
            if (!std::isfinite(scale.offset) || !std::isfinite(scale.spread) || scale.spread == 0.0) {
                lines.Fail("a scale must be finite and its spread not zero");
            }
            scale.name = lines.Name(rest);
            (keyword == "input" ? inputs : targets).push_back(std::move(scale));
        } else if (keyword == "class") {
            classes.push_back(lines.Name(rest));
        } else if (keyword == "class-column") {
            classColumn = lines.Take<std::size_t>(rest);
        } else if (keyword == "hidden") {
            options.hidden = lines.Take<int>(rest);
        } else if (keyword == "rate") {
            options.rate = lines.Take<double>(rest);
        } else if (keyword == "epochs") {
            options.epochs = lines.Take<std::int64_t>(rest);
        } else if (keyword == "seed") {
            options.seed = lines.Take<std::uint32_t>(rest);
        } else if (keyword == "validation") {
            options.validation = lines.Take<double>(rest);
        } else if (keyword == "trained") {
            trained = lines.Take<std::int64_t>(rest);
        } else if (keyword == "random-state") {
            randomState = lines.Take<std::uint32_t>(rest);
        } else {
            lines.Fail("unknown line '" + std::string(keyword.substr(0, 32)) + "'");
        }
    }
    Model model(options.useDouble ? Network(ReadNetwork<double>(lines.Rest(), source))
                                  : Network(ReadNetwork<long double>(lines.Rest(), source)));
    model.inputs = std::move(inputs);
    model.classes = std::move(classes);
    model.classColumn = classColumn;
    model.targets = std::move(targets);
    model.options = options;
    model.trained = trained;
    model.randomState = randomState;
    const std::size_t networkInputs = std::visit([](const auto& net) { return std::size_t(net.NumInputs()); },
                                                 model.network);
    const std::size_t networkOutputs = std::visit([](const auto& net) { return std::size_t(net.NumOutputs()); },
                                                  model.network);
    if (model.inputs.size() != networkInputs || model.OutputCount() != networkOutputs ||
        (model.IsClassifier() && (!model.targets.empty() || model.classColumn == 0))) {
        throw DataError(source + ": the model's columns do not match its network (" +
                        std::to_string(networkInputs) + " inputs, " + std::to_string(networkOutputs) + " outputs)");
    }
    return model;
}

Model LoadModel(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DataError("cannot open " + path + ": " + std::strerror(errno));
    }
    return LoadModel(in, path);
}

void Predict(Model& model, std::span<const double> row, Prediction& prediction)
{
    std::visit(
        [&](auto& net) {
            for (std::size_t i = 0; i < model.inputs.size(); ++i) {
                net.SetInput(std::int16_t(i), model.inputs[i].ToNetwork(row[i]));
            }
            net.Propagate();
            const auto outputs = net.Outputs();
            prediction.outputs.assign(outputs.begin(), outputs.end());
        },
        model.network);
    const auto& outputs = prediction.outputs;
    prediction.classIndex = std::size_t(std::max_element(outputs.begin(), outputs.end()) - outputs.begin());
    prediction.values.clear();
    for (std::size_t k = 0; k < model.targets.size(); ++k) {
        prediction.values.push_back(model.targets[k].FromNetwork(outputs[k]));
    }
}

}  // namespace brelvik::fitting
