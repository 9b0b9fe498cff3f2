#include "brelvik/fitting/model.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <ostream>
#include <sstream>
#include <tuple>

#include "brelvik/storage.h"
#include "brelvik/number_text.h"

namespace brelvik::fitting {
namespace {

constexpr std::string_view kNetworkHeader = "brelvik-network ";
constexpr double kYear = 365.2425;
// The most epochs a fit is asked for, and the most a model may have trained
// (a million fits of the most epochs), so that adding them cannot overflow.
constexpr std::int64_t kMostEpochs = 1'000'000'000;
constexpr std::int64_t kMostTrained = 1'000'000'000'000'000;

std::string Escaped(const std::string& name)
{
    std::string text;
    for (const char c : name) {
        switch (c) {
        case '\\':
            text += "\\\\";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        default:
            text += c;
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

int Digits(std::string_view text, std::size_t at, std::size_t count)
{
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long DaysFromCivil(long long year, int month, int day)
{
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

}  // namespace

const char* KindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Number:
        return "number";
    case ColumnKind::Date:
        return "date";
    case ColumnKind::Category:
        return "category";
    case ColumnKind::Ignored:
        return "ignored";
    case ColumnKind::Class:
        return "class";
    case ColumnKind::Target:
        return "target";
    }
    return "?";
}

std::size_t ModelColumn::Inputs() const noexcept
{
    switch (kind) {
    case ColumnKind::Number:
        return 1 + std::size_t(indicator);
    case ColumnKind::Date:
        return 3 + std::size_t(indicator);
    case ColumnKind::Category:
        return values.size();
    default:
        return 0;
    }
}

std::size_t Model::ClassColumn() const noexcept
{
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].kind == ColumnKind::Class) {
            return column;
        }
    }
    return columns.size();
}

const std::vector<std::string>& Model::Classes() const noexcept
{
    static const std::vector<std::string> none;
    const std::size_t column = ClassColumn();
    return column < columns.size() ? columns[column].values : none;
}

std::vector<std::size_t> Model::TargetColumns() const
{
    std::vector<std::size_t> targets;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].kind == ColumnKind::Target) {
            targets.push_back(column);
        }
    }
    return targets;
}

std::size_t Model::InputCount() const noexcept
{
    std::size_t inputs = 0;
    for (const ModelColumn& column : columns) {
        inputs += column.Inputs();
    }
    return inputs;
}

std::size_t Model::OutputCount() const noexcept
{
    return IsClassifier() ? Classes().size() : TargetColumns().size();
}

std::vector<std::string> Model::Names() const
{
    std::vector<std::string> names;
    for (const ModelColumn& column : columns) {
        names.push_back(column.name);
    }
    return names;
}

void DateFeatures(double days, double origin, double features[3])
{
    const double phase = 2.0 * std::numbers::pi * (std::fmod(days, kYear) / kYear);
    features[0] = (days - origin) / kYear;
    features[1] = std::sin(phase);
    features[2] = std::cos(phase);
}

bool ParseDate(std::string_view text, double& days)
{
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    days = double(DaysFromCivil(year, month, day));
    if (text.size() == 10) {
        return true;
    }
    if (text[10] != 'T' && text[10] != ' ') {
        return false;
    }
    const int hour = Digits(text, 11, 2);
    const int minute = Digits(text, 14, 2);
    if (hour < 0 || hour > 24 || minute < 0 || minute > 59 || text.size() < 16 || text[13] != ':') {
        return false;
    }
    double seconds = 0.0;
    std::size_t end = 16;
    if (text.size() > 16 && text[16] == ':') {
        const int whole = Digits(text, 17, 2);
        if (whole < 0 || whole > 60) {
            return false;
        }
        seconds = whole;
        end = 19;
        while (end < text.size() && (text[end] == '.' || (text[end] >= '0' && text[end] <= '9'))) {
            ++end;
        }
    }
    // A zone (Z, +01:00) is ignored: dates are compared as written.
    const std::string_view zone = text.substr(end);
    if (!zone.empty() && zone != "Z" && zone.front() != '+' && zone.front() != '-') {
        return false;
    }
    days += (hour * 3600.0 + minute * 60.0 + seconds) / 86400.0;
    return true;
}

ColumnMap MapColumns(const Model& model, const Table& table)
{
    ColumnMap map;
    map.of.assign(model.columns.size(), ColumnMap::npos);
    auto isTarget = [](const ModelColumn& column) {
        return column.kind == ColumnKind::Class || column.kind == ColumnKind::Target;
    };
    if (model.named && table.header) {
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            for (std::size_t t = 0; t < table.columns.size(); ++t) {
                if (table.columns[t].name == model.columns[m].name) {
                    map.of[m] = t;
                    break;
                }
            }
            const ModelColumn& column = model.columns[m];
            if (map.of[m] == ColumnMap::npos && !isTarget(column) && column.kind != ColumnKind::Ignored) {
                throw DataError(table.source + ": no column '" + column.name + "', which the model takes as " +
                                KindName(column.kind) + " input");
            }
        }
        map.hasTargets = true;
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            map.hasTargets = map.hasTargets && (!isTarget(model.columns[m]) || map.of[m] != ColumnMap::npos);
        }
        return map;
    }
    // By position: all the model's columns, or all but its targets.
    std::size_t targets = 0;
    for (const ModelColumn& column : model.columns) {
        targets += isTarget(column);
    }
    if (table.columns.size() == model.columns.size()) {
        for (std::size_t m = 0; m < model.columns.size(); ++m) {
            map.of[m] = m;
        }
        map.hasTargets = true;
        return map;
    }
    if (table.columns.size() == model.columns.size() - targets) {
        for (std::size_t m = 0, t = 0; m < model.columns.size(); ++m) {
            if (!isTarget(model.columns[m])) {
                map.of[m] = t++;
            }
        }
        return map;
    }
    throw DataError(table.source + ": " + std::to_string(table.columns.size()) + " columns, where the model takes " +
                    std::to_string(model.columns.size()) + " (or " + std::to_string(model.columns.size() - targets) +
                    " without its target" + (targets > 1 ? "s)" : ")"));
}

ReadOptions ReadOptionsFor(const Model& model, char delimiter, char decimal, HeaderMode header)
{
    ReadOptions options;
    options.delimiter = delimiter != 0 ? delimiter : model.delimiter;
    options.decimal = decimal != 0 ? decimal : model.decimal;
    options.header = header;
    if (model.named) {
        options.expectedNames = model.Names();
    }
    return options;
}

double InReach(double scaled, const Table& table, std::size_t row, std::size_t column)
{
    if (!(std::fabs(scaled) <= kFarthest)) {
        throw DataError(table.Where(row, column) + ": " + Quoted(table.columns[column].Cell(row)) +
                        " is too far from the training values for the network: more than 1e9 times their "
                        "spread from their mean");
    }
    return scaled;
}

void EncodeRow(const Model& model, const Table& table, const ColumnMap& map, std::size_t row, double* inputs,
               Unseen& unseen)
{
    for (std::size_t m = 0; m < model.columns.size(); ++m) {
        const ModelColumn& column = model.columns[m];
        if (column.Inputs() == 0) {
            continue;
        }
        const Column& cells = table.columns[map.of[m]];
        switch (column.kind) {
        case ColumnKind::Number:
            if (cells.IsNumber(row)) {
                *inputs++ = InReach(column.scales[0].ToNetwork(cells.Number(row)), table, row, map.of[m]);
            } else if (cells.IsMissing(row)) {
                *inputs++ = 0.0;
                unseen.missing += !column.indicator;
            } else {
                throw DataError(table.Where(row, map.of[m]) + ": " + Quoted(cells.Text(row)) +
                                " is not a number, and the model takes this column as numbers");
            }
            if (column.indicator) {
                *inputs++ = cells.IsMissing(row) ? 1.0 : 0.0;
            }
            break;
        case ColumnKind::Date: {
            double days = 0.0;
            double features[3] = {0.0, 0.0, 0.0};
            if (cells.IsMissing(row)) {
                unseen.missing += !column.indicator;
            } else if (!ParseDate(cells.Cell(row), days)) {
                throw DataError(table.Where(row, map.of[m]) + ": " + Quoted(cells.Cell(row)) +
                                " is not a date (YYYY-MM-DD), and the model takes this column as dates");
            } else {
                DateFeatures(days, column.origin, features);
                for (std::size_t f = 0; f < 3; ++f) {
                    features[f] = InReach(column.scales[f].ToNetwork(features[f]), table, row, map.of[m]);
                }
            }
            for (const double feature : features) {
                *inputs++ = feature;
            }
            if (column.indicator) {
                *inputs++ = cells.IsMissing(row) ? 1.0 : 0.0;
            }
            break;
        }
        case ColumnKind::Category: {
            const std::string value = cells.Cell(row);
            bool found = false;
            for (const std::string& known : column.values) {
                const bool match = known == value;
                found = found || match;
                *inputs++ = match ? 1.0 : 0.0;
            }
            unseen.categories += !found;
            break;
        }
        default:
            break;
        }
    }
}

TargetReader::TargetReader(const Model& model, const Table& table, const ColumnMap& map)
    : model_(model), table_(table), map_(map), classColumn_(model.ClassColumn()), targets_(model.TargetColumns())
{
    for (std::size_t k = 0; k < model.Classes().size(); ++k) {
        classIndex_.emplace(model.Classes()[k], k);
    }
}

std::optional<std::size_t> TargetReader::Read(std::size_t row) const
{
    if (model_.IsClassifier()) {
        const Column& cells = table_.columns[map_.of[classColumn_]];
        if (cells.IsMissing(row)) {
            return std::nullopt;
        }
        const auto found = classIndex_.find(cells.Cell(row));
        if (found == classIndex_.end()) {
            throw DataError(table_.Where(row, map_.of[classColumn_]) + ": the model knows no class " +
                            Quoted(cells.Cell(row)));
        }
        return found->second;
    }
    bool present = true;
    for (const std::size_t target : targets_) {
        const Column& cells = table_.columns[map_.of[target]];
        if (cells.IsText(row)) {
            throw DataError(table_.Where(row, map_.of[target]) + ": " + Quoted(cells.Text(row)) + " is not a number");
        }
        present = present && cells.IsNumber(row);
    }
    return present ? std::optional<std::size_t>(0) : std::nullopt;
}

void SaveModel(std::ostream& out, const Model& model)
{
    out << "brelvik-model 2\n"
        << "variant " << (model.options.useDouble ? "double" : "extended") << '\n'
        << "read " << int(static_cast<unsigned char>(model.delimiter)) << ' '
        << int(static_cast<unsigned char>(model.decimal)) << ' ' << int(model.header) << '\n';
    for (const ModelColumn& column : model.columns) {
        switch (column.kind) {
        case ColumnKind::Number:
            out << "number " << NumberText(column.scales[0].offset) << ' ' << NumberText(column.scales[0].spread) << ' '
                << int(column.indicator);
            break;
        case ColumnKind::Date:
            out << "date " << NumberText(column.origin);
            for (const Scale& scale : column.scales) {
                out << ' ' << NumberText(scale.offset) << ' ' << NumberText(scale.spread);
            }
            out << ' ' << int(column.indicator);
            break;
        case ColumnKind::Category:
            out << "category " << column.values.size();
            break;
        case ColumnKind::Ignored:
            out << "ignored";
            break;
        case ColumnKind::Class:
            out << "class " << column.values.size();
            break;
        case ColumnKind::Target:
            out << "target " << NumberText(column.scales[0].offset) << ' ' << NumberText(column.scales[0].spread);
            break;
        }
        out << ' ' << Escaped(column.name) << '\n';
        if (column.kind == ColumnKind::Category || column.kind == ColumnKind::Class) {
            for (const std::string& value : column.values) {
                out << "value " << Escaped(value) << '\n';
            }
        }
    }
    const FitOptions& options = model.options;
    // The hidden units and the rate are the network's own: stated there alone.
    out << "epochs " << options.epochs << '\n'
        << "seed " << options.seed << '\n'
        << "validation " << NumberText(options.validation) << '\n'
        << "patience " << options.patience << '\n'
        << "tolerance " << NumberText(options.tolerance) << '\n'
        << "trained " << model.trained << '\n'
        << "random-state " << model.randomState << '\n'
        << "since-best " << model.sinceBest << '\n'
        << "since-progress " << model.sinceProgress << '\n';
    if (model.last) {
        out << "last-state " << model.lastState << '\n';
    }
    std::visit([&out](const auto& net) { SaveNetwork(out, net); }, model.network);
    // The last epoch's network, where a resumed fit goes on from it.
    if (model.last) {
        std::visit([&out](const auto& net) { SaveNetwork(out, net); }, *model.last);
    }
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
    int version = 0;
    for (const int known : {1, 2}) {
        const std::string header = "brelvik-model " + std::to_string(known);
        if (text.starts_with(header + "\n") || text.starts_with(header + "\r\n")) {
            version = known;
        }
    }
    if (version == 0) {
        throw DataError(source + ": neither a model (\"brelvik-model 2\") nor a network (\"brelvik-network 1\")");
    }
    ModelLines lines(text, source);
    std::string_view keyword;
    std::string_view rest;
    lines.Next(keyword, rest);
    if (!lines.Next(keyword, rest) || keyword != "variant" || (rest != "double" && rest != "extended")) {
        lines.Fail("expected \"variant double\" or \"variant extended\"");
    }
    FitOptions options;
    options.useDouble = rest == "double";
    // Files without "patience" and "tolerance" lines were fitted to stop 20
    // epochs after the lowest held-out error.
    options.patience = 20;
    options.tolerance = 0.0;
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
    std::int64_t hiddenLine = 0;
    std::int64_t rateLine = 0;
    while (lines.Next(keyword, rest)) {
        if (version == 1 && (keyword == "input" || keyword == "target")) {
            const Scale scale = lines.TakeScale(rest);
            columns.push_back(
                NumberColumn(lines.Name(rest), scale, keyword == "input" ? ColumnKind::Number : ColumnKind::Target));
        } else if (version == 1 && keyword == "class") {
            classes.push_back(lines.Name(rest));
        } else if (version == 1 && keyword == "class-column") {
            classColumn = lines.Take<std::size_t>(rest);
        } else if (version == 2 && keyword == "read") {
            delimiter = char(lines.Take<int>(rest));
            decimal = char(lines.Take<int>(rest));
            header = lines.Take<int>(rest) != 0;
        } else if (version == 2 && (keyword == "number" || keyword == "target")) {
            const Scale scale = lines.TakeScale(rest);
            ModelColumn column = NumberColumn({}, scale, keyword == "number" ? ColumnKind::Number : ColumnKind::Target);
            if (keyword == "number") {
                column.indicator = lines.Take<int>(rest) != 0;
            }
            column.name = lines.Name(rest);
            columns.push_back(std::move(column));
        } else if (version == 2 && keyword == "date") {
            ModelColumn column;
            column.kind = ColumnKind::Date;
            column.origin = lines.Take<double>(rest);
            for (int f = 0; f < 3; ++f) {
                column.scales.push_back(lines.TakeScale(rest));
            }
            column.indicator = lines.Take<int>(rest) != 0;
            column.name = lines.Name(rest);
            columns.push_back(std::move(column));
        } else if (version == 2 && (keyword == "category" || keyword == "class")) {
            ModelColumn column;
            column.kind = keyword == "class" ? ColumnKind::Class : ColumnKind::Category;
            const auto count = std::size_t(lines.TakeCount(rest, 1, MaxLayerSize));
            column.name = lines.Name(rest);
            column.values = lines.Values(count);
            columns.push_back(std::move(column));
        } else if (version == 2 && keyword == "ignored") {
            ModelColumn column;
            column.kind = ColumnKind::Ignored;
            column.name = lines.Name(rest);
            columns.push_back(std::move(column));
        } else if (keyword == "hidden") {
            // Written by version 1 and early version 2 files: it must agree with the network.
            options.hidden = int(lines.TakeCount(rest, 1, MaxLayerSize));
            hiddenLine = lines.LinesBefore() + 1;
        } else if (keyword == "rate") {
            options.rate = lines.Take<double>(rest);
            rateLine = lines.LinesBefore() + 1;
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
            trained = lines.TakeCount(rest, 0, kMostTrained);
        } else if (keyword == "random-state") {
            randomState = lines.Take<std::uint32_t>(rest);
        } else if (version == 2 && keyword == "since-best") {
            sinceBest = lines.TakeCount(rest, 0, kMostTrained);
        } else if (version == 2 && keyword == "since-progress") {
            sinceProgress = lines.TakeCount(rest, 0, kMostTrained);
        } else if (version == 2 && keyword == "last-state") {
            lastState = lines.Take<std::uint32_t>(rest);
            hasLast = true;
        } else {
            lines.Fail("unknown line " + Quoted(keyword));
        }
    }
    if (version == 1 && !classes.empty()) {
        // The class column sat among the inputs, at its number.
        if (classColumn == 0 || classColumn > columns.size() + 1) {
            throw DataError(source + ": the class column " + std::to_string(classColumn) + " is not among the " +
                            std::to_string(columns.size() + 1) + " columns");
        }
        ModelColumn column;
        column.kind = ColumnKind::Class;
        column.name = "class";
        column.values = std::move(classes);
        columns.insert(columns.begin() + std::ptrdiff_t(classColumn - 1), std::move(column));
    }
    const std::int64_t before = lines.LinesBefore();
    // The kept network, then with "last-state" the last epoch's network.
    std::string_view kept = lines.Rest();
    std::string_view lastText;
    std::int64_t lastBefore = before;
    if (hasLast) {
        const std::size_t second = kept.find("\n" + std::string(kNetworkHeader));
        if (second == std::string_view::npos) {
            throw DataError(source + ": \"last-state\" without the last epoch's network after the kept one");
        }
        lastText = kept.substr(second + 1);
        kept = kept.substr(0, second + 1);
        lastBefore += std::int64_t(std::count(kept.begin(), kept.end(), '\n'));
    }
    auto read = [&](std::string_view part, std::int64_t at) {
        return options.useDouble ? Network(ReadNetwork<double>(part, source, at))
                                 : Network(ReadNetwork<long double>(part, source, at));
    };
    Model model(read(kept, before));
    if (hasLast) {
        model.last = read(lastText, lastBefore);
        model.lastState = lastState;
        const auto shape = [](const Network& network) {
            return std::visit(
                [](const auto& net) {
                    return std::tuple(net.NumInputs(), net.NumHidden(), net.NumOutputs(), net.LearningRate());
                },
                network);
        };
        if (shape(*model.last) != shape(model.network) || sinceBest == 0) {
            throw DataError(
                source +
                ": the last epoch's network differs from the kept one in its sizes or rate, or follows no epoch");
        }
    }
    model.sinceBest = sinceBest;
    // Without a tolerance, every epoch that lowered the held-out error made progress.
    model.sinceProgress = sinceProgress.value_or(sinceBest);
    if (model.sinceProgress < model.sinceBest) {
        throw DataError(source + ": since-progress " + std::to_string(model.sinceProgress) + " is below since-best " +
                        std::to_string(model.sinceBest));
    }
    const int netHidden = std::visit([](const auto& net) { return int(net.NumHidden()); }, model.network);
    const double netRate = std::visit([](const auto& net) { return net.LearningRate(); }, model.network);
    if (hiddenLine != 0 && options.hidden != netHidden) {
        throw DataError(source + " line " + std::to_string(hiddenLine) + ": hidden " + std::to_string(options.hidden) +
                        ", where the network has " + std::to_string(netHidden) + " hidden units");
    }
    if (rateLine != 0 && options.rate != netRate) {
        throw DataError(source + " line " + std::to_string(rateLine) + ": rate " + NumberText(options.rate) +
                        ", where the network's rate is " + NumberText(netRate));
    }
    options.hidden = netHidden;
    options.rate = netRate;
    model.columns = std::move(columns);
    model.delimiter = delimiter;
    model.decimal = decimal;
    model.header = header;
    model.options = options;
    model.trained = trained;
    model.randomState = randomState;
    // A version 1 model does not know its class column's name: columns are matched by position.
    model.named = version == 2;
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

void Predict(Model& model, std::span<const double> inputs, Prediction& prediction)
{
    std::visit(
        [&](auto& net) {
            net.SetInputs(inputs);
            net.Propagate();
            const auto outputs = net.Outputs();
            prediction.outputs.assign(outputs.begin(), outputs.end());
        },
        model.network);
    const auto& outputs = prediction.outputs;
    prediction.classIndex = std::size_t(std::max_element(outputs.begin(), outputs.end()) - outputs.begin());
    prediction.values.clear();
    const std::vector<std::size_t> targets = model.TargetColumns();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        prediction.values.push_back(model.columns[targets[k]].scales[0].FromNetwork(outputs[k]));
    }
}

}  // namespace brelvik::fitting
