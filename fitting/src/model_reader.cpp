// Reading a model file (docs/file-formats.md, "The model file"), of either
// version, or a network alone. The reader goes in phases: the version, the
// lines before the network (each checked as it is read, its line number in
// the message), the network kept and the last epoch's, and then what the
// lines must agree on with the networks. A file is refused whole: nothing
// of a model that fails a check is returned.

#include "brelvik/fitting/model_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>

#include "brelvik/number_text.h"
#include "brelvik/storage.h"

namespace brelvik::fitting {
namespace {

constexpr std::string_view kNetworkHeader = "brelvik-network ";
// The most epochs a fit is asked for, and the most a model may have trained
// (a million fits of the most epochs), so that adding them cannot overflow.
constexpr std::int64_t kMostEpochs = 1'000'000'000;
constexpr std::int64_t kMostTrained = 1'000'000'000'000'000;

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
            Fail(Quoted(rest.substr(0, end)) + " is not a number");
        }
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return value;
    }

    Scale TakeScale(std::string_view& rest) const
    {
        Scale scale;
        scale.offset = Take<double>(rest);
        scale.spread = Take<double>(rest);
        if (!std::isfinite(scale.offset) || !std::isfinite(scale.spread) || !(scale.spread > 0.0)) {
            Fail("a scale must be finite and its spread above zero");
        }
        return scale;
    }

    // A name as the writer escaped it: "\\", "\n" and "\r" stand for a
    // backslash, a line feed and a carriage return.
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

    // `count` lines "value <text>".
    std::vector<std::string> Values(std::size_t count)
    {
        std::vector<std::string> values;
        std::string_view keyword;
        std::string_view rest;
        for (std::size_t n = 0; n < count; ++n) {
            if (!Next(keyword, rest) || keyword != "value") {
                Fail("expected " + std::to_string(count) + " lines \"value NAME\"");
            }
            values.push_back(Name(rest));
        }
        return values;
    }

    // A whole number from `low` to `high` off the front of `rest`.
    std::int64_t TakeCount(std::string_view& rest, std::int64_t low, std::int64_t high) const
    {
        const std::string_view text = rest.substr(0, std::min(rest.find(' '), rest.size()));
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || error != std::errc{} || stop != text.data() + text.size() || value < low || value > high) {
            Fail(Quoted(text) + " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        }
        rest.remove_prefix(std::min(text.size() + 1, rest.size()));
        return value;
    }

    std::string_view Rest() const { return text_.substr(pos_); }
    // The lines read before the network.
    std::int64_t LinesBefore() const { return line_ - 1; }

private:
    std::string_view text_;
    const std::string& source_;
    std::size_t pos_ = 0;
    std::int64_t line_ = 0;
};

// The network at the end of a model, `before` lines into the file: its
// errors name the file's own line.
template <typename Intermediate>
TBrelvikOf<Intermediate> ReadNetwork(std::string_view text, const std::string& source, std::int64_t before = 0)
{
    std::istringstream in{std::string(text)};
    try {
        return LoadNetwork<Intermediate>(in);
    } catch (const LoadError& error) {
        const std::string what = error.what();
        std::int64_t line = 0;
        const char* const digits = what.data() + 5;
        const auto [stop, failed] = std::from_chars(digits, what.data() + what.size(), line);
        if (what.starts_with("line ") && failed == std::errc{} && *stop == ':') {
            throw DataError(source + " line " + std::to_string(line + before) + stop);
        }
        throw DataError(source + ": " + what);
    } catch (const RangeError&) {
        // A well-formed network whose rate, on its third line, no network may have.
        throw DataError(source + " line " + std::to_string(before + 3) + ": the network's rate is not finite");
    }
}

ModelColumn NumberColumn(std::string name, Scale scale, ColumnKind kind = ColumnKind::Number)
{
    ModelColumn column;
    column.name = std::move(name);
    column.kind = kind;
    column.scales.push_back(scale);
    return column;
}

Model NetworkAlone(std::string_view text, const std::string& source)
{
    Model model(ReadNetwork<long double>(text, source));
    const auto& net = std::get<TBrelvik>(model.network);
    for (int i = 1; i <= net.NumInputs(); ++i) {
        model.columns.push_back(NumberColumn("input" + std::to_string(i), {}));
    }
    for (int k = 1; k <= net.NumOutputs(); ++k) {
        model.columns.push_back(NumberColumn("output" + std::to_string(k), {}, ColumnKind::Target));
    }
    model.options.useDouble = false;
    model.named = false;
    model.header = false;
    return model;
}

// What the lines before the network say, as read: the model's parts, and
// what is checked against the network once it is read.
struct LinesRead {
    int version = 0;
    FitOptions options;
    std::vector<ModelColumn> columns;
    char delimiter = 0;
    char decimal = 0;
    bool header = true;
    std::int64_t trained = 0;
    std::uint32_t randomState = 0;
    // Version 1: the class column's number from 1, and its classes.
    std::size_t classColumn = 0;
    std::vector<std::string> classes;
    std::int64_t sinceBest = 0;
    std::optional<std::int64_t> sinceProgress;
    std::uint32_t lastState = 0;
    bool hasLast = false;
    // The lines of "hidden" and "rate", 0 where the file has none.
    std::int64_t hiddenLine = 0;
    std::int64_t rateLine = 0;
};

// The model file's version from its first line: 1 or 2.
int Version(const std::string& text, const std::string& source)
{
    for (const int known : {2, 1}) {
        const std::string header = "brelvik-model " + std::to_string(known);
        if (text.starts_with(header + "\n") || text.starts_with(header + "\r\n")) {
            return known;
        }
    }
    throw DataError(source + ": neither a model (\"brelvik-model 2\") nor a network (\"brelvik-network 1\")");
}

// A line of version 1's columns; false for a keyword of another line.
bool ReadVersion1Column(ModelLines& lines, std::string_view keyword, std::string_view rest, LinesRead& read)
{
    if (keyword == "input" || keyword == "target") {
        const Scale scale = lines.TakeScale(rest);
        read.columns.push_back(
            NumberColumn(lines.Name(rest), scale, keyword == "input" ? ColumnKind::Number : ColumnKind::Target));
    } else if (keyword == "class") {
        read.classes.push_back(lines.Name(rest));
    } else if (keyword == "class-column") {
        read.classColumn = lines.Take<std::size_t>(rest);
    } else {
        return false;
    }
    return true;
}

// A line of version 2's reading and columns; false for a keyword of another line.
bool ReadVersion2Column(ModelLines& lines, std::string_view keyword, std::string_view rest, LinesRead& read)
{
    ModelColumn column;
    if (keyword == "read") {
        read.delimiter = char(lines.Take<int>(rest));
        read.decimal = char(lines.Take<int>(rest));
        read.header = lines.Take<int>(rest) != 0;
        return true;
    }
    if (keyword == "number" || keyword == "target") {
        const Scale scale = lines.TakeScale(rest);
        column = NumberColumn({}, scale, keyword == "number" ? ColumnKind::Number : ColumnKind::Target);
        if (keyword == "number") {
            column.indicator = lines.Take<int>(rest) != 0;
        }
        column.name = lines.Name(rest);
    } else if (keyword == "date") {
        column.kind = ColumnKind::Date;
        column.origin = lines.Take<double>(rest);
        for (int f = 0; f < 3; ++f) {
            column.scales.push_back(lines.TakeScale(rest));
        }
        column.indicator = lines.Take<int>(rest) != 0;
        column.name = lines.Name(rest);
    } else if (keyword == "category" || keyword == "class") {
        column.kind = keyword == "class" ? ColumnKind::Class : ColumnKind::Category;
        const auto count = std::size_t(lines.TakeCount(rest, 1, MaxLayerSize));
        column.name = lines.Name(rest);
        column.values = lines.Values(count);
    } else if (keyword == "ignored") {
        column.kind = ColumnKind::Ignored;
        column.name = lines.Name(rest);
    } else {
        return false;
    }
    read.columns.push_back(std::move(column));
    return true;
}

// A line of the options and the training's state; false for a keyword of
// another line. The early-stopping state ("since-best" on) is version 2's.
bool ReadOptionOrState(ModelLines& lines, std::string_view keyword, std::string_view rest, LinesRead& read)
{
    FitOptions& options = read.options;
    if (keyword == "hidden") {
        // Written by version 1 and early version 2 files: it must agree with the network.
        options.hidden = int(lines.TakeCount(rest, 1, MaxLayerSize));
        read.hiddenLine = lines.LinesBefore() + 1;
    } else if (keyword == "rate") {
        options.rate = lines.Take<double>(rest);
        read.rateLine = lines.LinesBefore() + 1;
    } else if (keyword == "epochs") {
        options.epochs = lines.TakeCount(rest, 1, kMostEpochs);
    } else if (keyword == "seed") {
        options.seed = lines.Take<std::uint32_t>(rest);
    } else if (keyword == "validation") {
        options.validation = lines.Take<double>(rest);
        if (!(options.validation >= 0.0 && options.validation <= 0.5)) {
            lines.Fail("the held-out fraction must be from 0 to 0.5");
        }
    } else if (keyword == "patience") {
        options.patience = lines.TakeCount(rest, 1, kMostEpochs);
    } else if (keyword == "tolerance") {
        options.tolerance = lines.Take<double>(rest);
        if (!(options.tolerance >= 0.0 && options.tolerance < 1.0)) {
            lines.Fail("the tolerance must be from 0 to below 1");
        }
    } else if (keyword == "trained") {
        read.trained = lines.TakeCount(rest, 0, kMostTrained);
    } else if (keyword == "random-state") {
        read.randomState = lines.Take<std::uint32_t>(rest);
    } else if (read.version == 2 && keyword == "since-best") {
        read.sinceBest = lines.TakeCount(rest, 0, kMostTrained);
    } else if (read.version == 2 && keyword == "since-progress") {
        read.sinceProgress = lines.TakeCount(rest, 0, kMostTrained);
    } else if (read.version == 2 && keyword == "last-state") {
        read.lastState = lines.Take<std::uint32_t>(rest);
        read.hasLast = true;
    } else {
        return false;
    }
    return true;
}

// The lines from "variant" to the network, in any order but the columns'.
LinesRead ReadLines(ModelLines& lines, int version)
{
    LinesRead read;
    read.version = version;
    std::string_view keyword;
    std::string_view rest;
    lines.Next(keyword, rest);
    if (!lines.Next(keyword, rest) || keyword != "variant" || (rest != "double" && rest != "extended")) {
        lines.Fail("expected \"variant double\" or \"variant extended\"");
    }
    read.options.useDouble = rest == "double";
    // Files without "patience" and "tolerance" lines were fitted to stop 20
    // epochs after the lowest held-out error.
    read.options.patience = 20;
    read.options.tolerance = 0.0;
    while (lines.Next(keyword, rest)) {
        const bool column = version == 1 ? ReadVersion1Column(lines, keyword, rest, read)
                                         : ReadVersion2Column(lines, keyword, rest, read);
        if (!column && !ReadOptionOrState(lines, keyword, rest, read)) {
            lines.Fail("unknown line " + Quoted(keyword));
        }
    }
    return read;
}

// Version 1 kept the class column apart, by its number among the inputs:
// puts it back at its place.
void PlaceVersion1Class(LinesRead& read, const std::string& source)
{
    if (read.version != 1 || read.classes.empty()) {
        return;
    }
    if (read.classColumn == 0 || read.classColumn > read.columns.size() + 1) {
        throw DataError(source + ": the class column " + std::to_string(read.classColumn) + " is not among the " +
                        std::to_string(read.columns.size() + 1) + " columns");
    }
    ModelColumn column;
    column.kind = ColumnKind::Class;
    column.name = "class";
    column.values = std::move(read.classes);
    read.columns.insert(read.columns.begin() + std::ptrdiff_t(read.classColumn - 1), std::move(column));
}

// The network kept, then with "last-state" the last epoch's network, which
// must be of the same sizes and rate and follow at least one epoch.
Model ReadNetworks(const ModelLines& lines, const LinesRead& read, const std::string& source)
{
    const std::int64_t before = lines.LinesBefore();
    std::string_view kept = lines.Rest();
    std::string_view lastText;
    std::int64_t lastBefore = before;
    if (read.hasLast) {
        const std::size_t second = kept.find("\n" + std::string(kNetworkHeader));
        if (second == std::string_view::npos) {
            throw DataError(source + ": \"last-state\" without the last epoch's network after the kept one");
        }
        lastText = kept.substr(second + 1);
        kept = kept.substr(0, second + 1);
        lastBefore += std::int64_t(std::count(kept.begin(), kept.end(), '\n'));
    }
    auto network = [&](std::string_view part, std::int64_t at) {
        return read.options.useDouble ? Network(ReadNetwork<double>(part, source, at))
                                      : Network(ReadNetwork<long double>(part, source, at));
    };
    Model model(network(kept, before));
    if (read.hasLast) {
        model.last = network(lastText, lastBefore);
        model.lastState = read.lastState;
        const auto shape = [](const Network& net) {
            return std::visit(
                [](const auto& n) {
                    return std::tuple(n.NumInputs(), n.NumHidden(), n.NumOutputs(), n.LearningRate());
                },
                net);
        };
        if (shape(*model.last) != shape(model.network) || read.sinceBest == 0) {
            throw DataError(
                source +
                ": the last epoch's network differs from the kept one in its sizes or rate, or follows no epoch");
        }
    }
    return model;
}

// The hidden units and the rate are the network's; a "hidden" or "rate" line
// must agree with it.
void TakeNetworksOptions(const Model& model, LinesRead& read, const std::string& source)
{
    const int netHidden = std::visit([](const auto& net) { return int(net.NumHidden()); }, model.network);
    const double netRate = std::visit([](const auto& net) { return net.LearningRate(); }, model.network);
    if (read.hiddenLine != 0 && read.options.hidden != netHidden) {
        throw DataError(source + " line " + std::to_string(read.hiddenLine) + ": hidden " +
                        std::to_string(read.options.hidden) + ", where the network has " + std::to_string(netHidden) +
                        " hidden units");
    }
    if (read.rateLine != 0 && read.options.rate != netRate) {
        throw DataError(source + " line " + std::to_string(read.rateLine) + ": rate " + NumberText(read.options.rate) +
                        ", where the network's rate is " + NumberText(netRate));
    }
    read.options.hidden = netHidden;
    read.options.rate = netRate;
}

// The columns must take the network's inputs and give its outputs, with one
// class column at most and not beside numeric targets.
void CheckColumnsAgainstNetwork(const Model& model, const std::string& source)
{
    const std::size_t networkInputs =
        std::visit([](const auto& net) { return std::size_t(net.NumInputs()); }, model.network);
    const std::size_t networkOutputs =
        std::visit([](const auto& net) { return std::size_t(net.NumOutputs()); }, model.network);
    const std::size_t classColumns = std::size_t(std::count_if(
        model.columns.begin(), model.columns.end(), [](const auto& c) { return c.kind == ColumnKind::Class; }));
    if (model.InputCount() != networkInputs || model.OutputCount() != networkOutputs || classColumns > 1 ||
        (classColumns == 1 && !model.TargetColumns().empty())) {
        throw DataError(source + ": the model's columns do not match its network (" + std::to_string(networkInputs) +
                        " inputs, " + std::to_string(networkOutputs) + " outputs)");
    }
}

}  // namespace

Model LoadModel(std::istream& in, const std::string& source)
{
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        throw DataError("cannot read " + source);
    }
    if (text.starts_with(kNetworkHeader)) {
        return NetworkAlone(text, source);
    }
    const int version = Version(text, source);
    ModelLines lines(text, source);
    LinesRead read = ReadLines(lines, version);
    PlaceVersion1Class(read, source);
    Model model = ReadNetworks(lines, read, source);
    model.sinceBest = read.sinceBest;
    // Without a tolerance, every epoch that lowered the held-out error made progress.
    model.sinceProgress = read.sinceProgress.value_or(read.sinceBest);
    if (model.sinceProgress < model.sinceBest) {
        throw DataError(source + ": since-progress " + std::to_string(model.sinceProgress) + " is below since-best " +
                        std::to_string(model.sinceBest));
    }
    TakeNetworksOptions(model, read, source);
    model.columns = std::move(read.columns);
    model.delimiter = read.delimiter;
    model.decimal = read.decimal;
    model.header = read.header;
    model.options = read.options;
    model.trained = read.trained;
    model.randomState = read.randomState;
    // A version 1 model does not know its class column's name: columns are matched by position.
    model.named = version == 2;
    CheckColumnsAgainstNetwork(model, source);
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

}  // namespace brelvik::fitting
