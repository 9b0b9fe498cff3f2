// Reading a model file (docs/file-formats.md, "The model file"), of any
// version, or a network alone. The reader goes in phases: the version, the
// lines before the network (each checked as it is read, its line number in
// the message), the network kept and the last epoch's, what the lines must
// agree on with the networks, and last the digest of version 3. Lines come
// one at a time and bounded (model_lines.h): nothing is read past the first
// line that is no model's. A file is refused whole: nothing of a model that
// fails a check is returned.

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
#include "model_digest.h"
#include "model_lines.h"

#include <sys/stat.h>

namespace brelvik::fitting {
namespace {

using namespace detail;
// The most knots a numeric target's map may have.
constexpr std::int64_t kMostKnots = 100'000;

constexpr std::string_view kNetworkHeader = "brelvik-network ";
// The longest line of a model's own: a name escaped, which a header cell of
// kLineLimit bytes gives, and its keyword.
constexpr std::size_t kModelLineLimit = 2 * kLineLimit + 64;

// Reads the lines of a model before its network, one at a time.
class ModelLines {
public:
    ModelLines(LineInput& input, const std::string& source) : input_(input), source_(source) {}

    [[noreturn]] void Fail(const std::string& problem) const
    {
        throw DataError(source_ + " line " + std::to_string(input_.Number()) + ": " + problem);
    }

    // The next line's keyword and the rest of it; false at the network,
    // whose first line is then NetworkHeader().
    bool Next(std::string_view& keyword, std::string_view& rest)
    {
        current_.clear();
        bool cut = false;
        if (!input_.Next(current_, kModelLineLimit, cut)) {
            throw DataError(source_ + " line " + std::to_string(input_.Number() + 1) +
                            ": the file ends before the network");
        }
        if (cut) {
            Fail("longer than " + std::to_string(kModelLineLimit >> 20) + " MiB: no line of a model is");
        }
        std::string_view line = current_;
        if (line.starts_with(kNetworkHeader)) {
            return false;
        }
        if (line.ends_with('\n')) {
            line.remove_suffix(1);
        }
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

    // A numeric target's knots: a count from 2, then each value and its
    // output, both rising and finite.
    KnotMap TakeKnots(std::string_view& rest) const
    {
        const auto count = std::size_t(TakeCount(rest, 2, kMostKnots));
        KnotMap map;
        for (std::size_t n = 0; n < count; ++n) {
            map.values.push_back(Take<double>(rest));
            map.outputs.push_back(Take<double>(rest));
            if (!std::isfinite(map.values.back()) || !std::isfinite(map.outputs.back()) ||
                (n > 0 && !(map.values[n] > map.values[n - 1] && map.outputs[n] > map.outputs[n - 1]))) {
                Fail("a target's knots must be finite, their values and outputs rising");
            }
        }
        return map;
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

    // The network's first line, once Next has met it.
    std::string NetworkHeader() const { return current_; }
    // The lines read before the network.
    std::int64_t LinesBefore() const { return input_.Number() - 1; }
    LineInput& Input() const { return input_; }

private:
    LineInput& input_;
    const std::string& source_;
    std::string current_;
};

// The network of a model, `before` lines into the file: its errors name the
// file and the file's own line, a rate that is not finite too.
template <typename Intermediate>
TBrelvikOf<Intermediate> ReadNetwork(std::string text, const std::string& source, std::int64_t before = 0)
{
    std::istringstream in{std::move(text)};
    std::string what;
    try {
        return LoadNetwork<Intermediate>(in);
    } catch (const LoadError& error) {
        what = error.what();
    } catch (const RangeError& error) {
        what = error.Detail();
        constexpr std::string_view kOperation = "LoadNetwork: ";
        if (what.starts_with(kOperation)) {
            what.erase(0, kOperation.size());
        }
    }
    std::int64_t line = 0;
    const char* const digits = what.data() + std::min<std::size_t>(5, what.size());
    const auto [stop, failed] = std::from_chars(digits, what.data() + what.size(), line);
    if (what.starts_with("line ") && failed == std::errc{} && *stop == ':') {
        throw DataError(source + " line " + std::to_string(line + before) + stop);
    }
    throw DataError(source + ": " + what);
}

ModelColumn NumberColumn(std::string name, Scale scale, ColumnKind kind = ColumnKind::Number)
{
    ModelColumn column;
    column.name = std::move(name);
    column.kind = kind;
    column.scales.push_back(scale);
    return column;
}

Model NetworkAlone(LineInput& input, std::string header, const std::string& source)
{
    std::string text = NetworkText(input, std::move(header));
    // Whatever follows the network, LoadNetwork refuses at its line.
    bool cut = false;
    input.Next(text, kFirstLineLimit, cut);
    Model model(ReadNetwork<long double>(std::move(text), source));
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
    double temperature = 0.0;
    // The lines of "hidden" and "rate", 0 where the file has none.
    std::int64_t hiddenLine = 0;
    std::int64_t rateLine = 0;
};

// The model file's version from its first line (`line`, with its line
// end): 1, 2 or 3.
int Version(std::string_view line, const std::string& source)
{
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    if (line.ends_with('\r')) {
        line.remove_suffix(1);
    }
    for (const int known : {3, 2, 1}) {
        if (line == "brelvik-model " + std::to_string(known)) {
            return known;
        }
    }
    throw DataError(source + ": neither a model (\"brelvik-model 3\") nor a network (\"brelvik-network 1\")");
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
    } else if (keyword == "target-map") {
        column.kind = ColumnKind::Target;
        column.knots = lines.TakeKnots(rest);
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
    } else if (keyword == "date-order") {
        if (read.columns.empty() || read.columns.back().kind != ColumnKind::Date ||
            read.columns.back().order != DayOrder::Unknown || (rest != "day-first" && rest != "month-first")) {
            lines.Fail("expected \"date-order day-first\" or \"date-order month-first\" after a date column");
        }
        read.columns.back().order = rest == "day-first" ? DayOrder::DayFirst : DayOrder::MonthFirst;
        return true;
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
    } else if (keyword == "tolerance" || (read.version >= 2 && keyword == "relative-tolerance")) {
        // "tolerance" is a mean squared error, as fits before the relative rule took it.
        options.tolerance = lines.Take<double>(rest);
        options.relativeTolerance = keyword == "relative-tolerance";
        if (!(options.tolerance >= 0.0 && options.tolerance < 1.0)) {
            lines.Fail("the tolerance must be from 0 to below 1");
        }
    } else if (keyword == "trained") {
        read.trained = lines.TakeCount(rest, 0, kMostTrained);
    } else if (keyword == "random-state") {
        read.randomState = lines.Take<std::uint32_t>(rest);
    } else if (read.version >= 2 && keyword == "since-best") {
        read.sinceBest = lines.TakeCount(rest, 0, kMostTrained);
    } else if (read.version >= 2 && keyword == "since-progress") {
        read.sinceProgress = lines.TakeCount(rest, 0, kMostTrained);
    } else if (read.version >= 2 && keyword == "temperature") {
        read.temperature = lines.Take<double>(rest);
        if (!(read.temperature > 0.0) || !std::isfinite(read.temperature)) {
            lines.Fail("the temperature must be a positive finite number");
        }
    } else if (read.version >= 2 && keyword == "last-state") {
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
    if (!lines.Next(keyword, rest) || keyword != "variant" || (rest != "double" && rest != "extended")) {
        lines.Fail("expected \"variant double\" or \"variant extended\"");
    }
    read.options.useDouble = rest == "double";
    // Files without "patience" and "tolerance" lines were fitted to stop 20
    // epochs after the lowest held-out error.
    read.options.patience = 20;
    read.options.tolerance = 0.0;
    read.options.relativeTolerance = false;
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

// The line after the last network: nothing for versions 1 and 2, the
// digest for version 3 ("digest fnv1a64 HEX"), whose value it returns.
std::optional<std::uint64_t> ReadEnd(LineInput& input, const LinesRead& read, const std::string& source)
{
    std::string line;
    bool cut = false;
    const bool more = input.Next(line, kFirstLineLimit, cut);
    const std::string where = source + " line " + std::to_string(input.Number() + (more ? 0 : 1));
    if (read.version < 3) {
        if (more) {
            throw DataError(where + ": text after the network's last field (OutputDeltas)");
        }
        return std::nullopt;
    }
    std::uint64_t digest = 0;
    if (!more || cut || !ParseDigestLine(line, digest)) {
        throw DataError(where + ": expected the digest line \"" + std::string(kDigestKeyword) +
                        " HEX\" after the network; the file is damaged or cut short");
    }
    if (bool after = false; input.Next(line, kFirstLineLimit, after)) {
        throw DataError(source + " line " + std::to_string(input.Number()) + ": text after the digest line");
    }
    return digest;
}

// The network kept, then with "last-state" the last epoch's network, which
// must be of the same sizes and rate and follow at least one epoch.
Model ReadNetworks(const ModelLines& lines, const LinesRead& read, const std::string& source)
{
    auto network = [&](std::string text, std::int64_t before) {
        return read.options.useDouble ? Network(ReadNetwork<double>(std::move(text), source, before))
                                      : Network(ReadNetwork<long double>(std::move(text), source, before));
    };
    LineInput& input = lines.Input();
    Model model(network(NetworkText(input, lines.NetworkHeader()), lines.LinesBefore()));
    if (read.hasLast) {
        std::string header;
        bool cut = false;
        if (!input.Next(header, kFirstLineLimit, cut) || !header.starts_with(kNetworkHeader)) {
            throw DataError(source + ": \"last-state\" without the last epoch's network after the kept one");
        }
        const std::int64_t before = input.Number() - 1;
        model.last = network(NetworkText(input, std::move(header)), before);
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
    if (!in.good()) {
        throw DataError("cannot read " + source);
    }
    LineInput input(in, source);
    std::string first;
    bool cut = false;
    input.Next(first, kFirstLineLimit, cut);
    if (!cut && first.starts_with(kNetworkHeader)) {
        return NetworkAlone(input, std::move(first), source);
    }
    const int version = Version(cut ? std::string_view{} : std::string_view(first), source);
    ModelLines lines(input, source);
    LinesRead read = ReadLines(lines, version);
    PlaceVersion1Class(read, source);
    Model model = ReadNetworks(lines, read, source);
    const std::optional<std::uint64_t> digest = ReadEnd(input, read, source);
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
    model.temperature = read.temperature;
    // Columns are matched by name where the training file named them (a FANN
    // file's are made up, but alike in every FANN file); a version 1 model
    // does not know its class column's name, and a model fitted without a
    // header knows its columns by position only.
    model.named = version >= 2 && (read.header || read.delimiter == 0);
    CheckColumnsAgainstNetwork(model, source);
    // Last, once the file has been read as a model: its content must be the one its digest was made of.
    if (digest && *digest != ContentDigest(model)) {
        throw DataError(source +
                        ": the model was edited or damaged after it was written: its content does not "
                        "match the digest on its last line");
    }
    model.undigested = !digest.has_value();
    return model;
}

Model LoadModel(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
        throw DataError("cannot read " + path + ": it is a folder, not a model file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw DataError("cannot open " + path + ": " + std::strerror(errno));
    }
    return LoadModel(in, path);
}

}  // namespace brelvik::fitting
