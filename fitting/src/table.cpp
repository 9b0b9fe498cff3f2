#include "brelvik/fitting/table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <sys/mman.h>
#include <sys/stat.h>

namespace brelvik::fitting {
namespace {

// A cell as found in the text: unquoted and trimmed, or the contents of its
// quotes with doubled quotes made single.
struct Field {
    std::string_view text;
    std::int64_t line = 0;
};

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 32;
    return "'" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...'" : "'");
}

std::string_view Trimmed(std::string_view text)
{
    if (text.empty() || (text.front() != ' ' && text.front() != '\t' && text.back() != ' ' && text.back() != '\t')) {
        return text;
    }
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string At(const std::string& source, std::int64_t line)
{
    return source + " line " + std::to_string(line);
}

std::string Cell(const std::string& source, std::int64_t line, std::size_t column, const std::string& name)
{
    std::string where = At(source, line) + ", column " + std::to_string(column);
    if (name != std::to_string(column)) {
        where += " (" + name + ")";
    }
    return where;
}

// The number a cell holds, or the reason it holds none.
struct Number {
    double value = 0.0;
    const char* problem = nullptr;
};

Number ParseNumber(std::string_view text)
{
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    Number number;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number.value);
    if (text.empty() || end != text.data() + text.size() || error == std::errc::invalid_argument) {
        number.problem = "is not a number";
    } else if (error == std::errc::result_out_of_range) {
        number.problem = "is out of range";
    } else if (!std::isfinite(number.value)) {
        number.problem = "is not finite";
    }
    return number;
}

// Splits CSV text into records of fields.
class CsvRecords {
public:
    CsvRecords(std::string_view text, char delimiter, const std::string& source)
        : text_(text), delimiter_(delimiter), source_(source)
    {
        for (const char stop : {delimiter, '\n', '\r'}) {
            stops_[static_cast<unsigned char>(stop)] = true;
        }
    }

    // Reads the next record that is not blank into `fields`; false at the end.
    bool Next(std::vector<Field>& fields)
    {
        fields.clear();
        unescaped_.clear();
        while (pos_ < text_.size() && (text_[pos_] == '\n' || text_.substr(pos_, 2) == "\r\n")) {
            pos_ += text_[pos_] == '\n' ? 1 : 2;
            ++line_;
        }
        if (pos_ >= text_.size()) {
            return false;
        }
        for (;;) {
            fields.push_back(pos_ < text_.size() && text_[pos_] == '"' ? QuotedField() : PlainField());
            if (pos_ < text_.size() && text_[pos_] == delimiter_) {
                ++pos_;
                continue;
            }
            if (pos_ < text_.size()) {  // the end of the line
                pos_ += text_[pos_] == '\n' ? 1 : 2;
                ++line_;
            }
            return true;
        }
    }

private:
    Field PlainField()
    {
        const std::size_t start = pos_;
        const char* const data = text_.data();
        const std::size_t size = text_.size();
        for (;;) {
            while (pos_ < size && !stops_[static_cast<unsigned char>(data[pos_])]) {
                ++pos_;
            }
            // A carriage return ends the cell only before a line feed.
            if (pos_ < size && data[pos_] == '\r' && !(pos_ + 1 < size && data[pos_ + 1] == '\n')) {
                ++pos_;
                continue;
            }
            return {Trimmed(text_.substr(start, pos_ - start)), line_};
        }
    }

    Field QuotedField()
    {
        const std::int64_t startLine = line_;
        std::string contents;
        const std::size_t start = ++pos_;
        bool doubled = false;
        for (;;) {
            const std::size_t quote = text_.find('"', pos_);
            if (quote == std::string_view::npos) {
                throw DataError(At(source_, startLine) + ": a quoted cell is not closed");
            }
            for (std::size_t i = pos_; i < quote; ++i) {
                line_ += text_[i] == '\n';
            }
            contents.append(text_.substr(pos_, quote - pos_));
            pos_ = quote + 1;
            if (pos_ < text_.size() && text_[pos_] == '"') {
                contents.push_back('"');
                doubled = true;
                ++pos_;
                continue;
            }
            break;
        }
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) {
            ++pos_;
        }
        if (pos_ < text_.size() && text_[pos_] != delimiter_ && text_[pos_] != '\n' &&
            text_.substr(pos_, 2) != "\r\n") {
            throw DataError(At(source_, line_) + ": text after the closing quote of a cell");
        }
        if (!doubled) {
            return {text_.substr(start, contents.size()), startLine};
        }
        unescaped_.push_back(std::move(contents));
        return {unescaped_.back(), startLine};
    }

    std::string_view text_;
    char delimiter_;
    const std::string& source_;
    std::size_t pos_ = 0;
    std::int64_t line_ = 1;
    std::deque<std::string> unescaped_;  // the cells that had doubled quotes, for this record
    std::array<bool, 256> stops_{};      // the characters that can end an unquoted cell
};

bool IsNumber(const Field& field)
{
    return ParseNumber(field.text).problem == nullptr;
}

// The columns of a table of `columns` columns that are targets, by index from 0.
std::vector<std::size_t> TargetColumns(const Table& table, const std::vector<std::string>& names,
                                       const ReadOptions& options)
{
    const std::size_t columns = names.size();
    if (table.target == TargetKind::None) {
        return {};
    }
    if (table.target == TargetKind::Numbers) {
        if (options.targetCount == 0 || options.targetCount >= columns) {
            throw DataError(table.source + ": " + std::to_string(options.targetCount) + " targets asked for, but the table has " +
                            std::to_string(columns) + " columns");
        }
        std::vector<std::size_t> targets;
        for (std::size_t column = columns - options.targetCount; column < columns; ++column) {
            targets.push_back(column);
        }
        return targets;
    }
    if (columns < 2) {
        throw DataError(table.source + ": one column only, no inputs beside the class");
    }
    if (options.classColumn.empty()) {
        return {columns - 1};
    }
    for (std::size_t column = 0; column < columns; ++column) {
        if (names[column] == options.classColumn) {
            return {column};
        }
    }
    std::size_t number = 0;
    const std::string& wanted = options.classColumn;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
    if (error == std::errc{} && end == wanted.data() + wanted.size() && number >= 1 && number <= columns) {
        return {number - 1};
    }
    throw DataError(table.source + ": no column " + Quoted(options.classColumn) + " (the columns are 1 to " +
                    std::to_string(columns) + (table.header ? " and the header's names)" : ")"));
}

void ParseCsv(std::string_view text, Table& table, const ReadOptions& options)
{
    CsvRecords records(text, options.delimiter, table.source);
    std::vector<Field> fields;
    if (!records.Next(fields)) {
        throw DataError(table.source + ": the file is empty");
    }
    // The first row is kept apart: reading the next one reuses the record's storage.
    std::vector<std::string> firstCells;
    std::vector<Field> first;
    for (const Field& field : fields) {
        firstCells.emplace_back(field.text);
    }
    for (std::size_t column = 0; column < fields.size(); ++column) {
        first.push_back({firstCells[column], fields[column].line});
    }
    bool haveSecond = records.Next(fields);
    switch (options.header) {
    case HeaderMode::Present: table.header = true; break;
    case HeaderMode::Absent: table.header = false; break;
    case HeaderMode::Detect:
        table.header = !haveSecond;
        for (std::size_t column = 0; column < first.size(); ++column) {
            if (haveSecond) {
                table.header = table.header ||
                               (column < fields.size() && !IsNumber(first[column]) && IsNumber(fields[column]));
            } else {
                table.header = table.header && !IsNumber(first[column]);
            }
        }
        break;
    }
    const std::size_t columns = first.size();
    std::vector<std::string> names;
    for (std::size_t column = 0; column < columns; ++column) {
        names.push_back(table.header ? std::string(first[column].text) : std::to_string(column + 1));
    }
    if (options.modelInputs != 0 && options.modelInputs == columns) {
        table.target = TargetKind::None;
    }
    const std::vector<std::size_t> targetColumns = TargetColumns(table, names, options);
    // Each column's role: -1 an input, else its target's index.
    std::vector<int> role(columns, -1);
    for (std::size_t t = 0; t < targetColumns.size(); ++t) {
        role[targetColumns[t]] = int(t);
        table.targetNames.push_back(names[targetColumns[t]]);
        table.targetColumns.push_back(targetColumns[t] + 1);
    }
    for (std::size_t column = 0; column < columns; ++column) {
        if (role[column] < 0) {
            table.inputNames.push_back(names[column]);
        }
    }

    // At most a row per line: room for them all at once.
    const auto lines = std::size_t(std::count(text.begin(), text.end(), '\n')) + 1;
    table.inputs.reserve(lines * table.inputNames.size());
    table.targets.reserve(table.target == TargetKind::Numbers ? lines * table.targetNames.size() : 0);
    table.lines.reserve(lines);
    auto addRow = [&](const std::vector<Field>& row) {
        const std::int64_t line = row.front().line;
        if (row.size() != columns) {
            throw DataError(At(table.source, line) + ": " + std::to_string(row.size()) + " cells, " +
                            (table.header ? "the header has " : "the first row has ") + std::to_string(columns));
        }
        for (std::size_t column = 0; column < columns; ++column) {
            const Field& field = row[column];
            if (table.target == TargetKind::Class && role[column] == 0) {
                if (field.text.empty()) {
                    throw DataError(Cell(table.source, field.line, column + 1, names[column]) + ": the class is empty");
                }
                table.labels.emplace_back(field.text);
                continue;
            }
            const Number number = ParseNumber(field.text);
            if (number.problem != nullptr) {
                throw DataError(Cell(table.source, field.line, column + 1, names[column]) + ": " +
                                Quoted(field.text) + " " + number.problem);
            }
            (role[column] < 0 ? table.inputs : table.targets).push_back(number.value);
        }
        table.lines.push_back(line);
        ++table.rows;
    };
    if (!table.header) {
        addRow(first);
    }
    for (; haveSecond; haveSecond = records.Next(fields)) {
        addRow(fields);
    }
    if (table.rows == 0) {
        throw DataError(table.source + ": no data rows, only a header");
    }
}

// The words of a line of FANN's format, separated by spaces or tabs.
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    for (std::size_t pos = 0;;) {
        pos = line.find_first_not_of(" \t\r", pos);
        if (pos == std::string_view::npos) {
            return words;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// The values of one line of FANN's format, which must hold `count` of them.
void ParseFannLine(std::string_view line, std::int64_t number, std::size_t count, const char* what,
                   std::vector<double>& values, const std::string& source)
{
    const std::vector<std::string_view> words = Words(line);
    const std::size_t found = words.size();
    for (std::size_t n = 0; n < found && n < count; ++n) {
        const Number value = ParseNumber(words[n]);
        if (value.problem != nullptr) {
            throw DataError(Cell(source, number, n + 1, std::to_string(n + 1)) + ": " + Quoted(words[n]) + " " +
                            value.problem);
        }
        values.push_back(value.value);
    }
    if (found != count) {
        throw DataError(At(source, number) + ": " + std::to_string(found) + " values, the first line declares " +
                        std::to_string(count) + " " + what);
    }
}

void ParseFann(std::string_view text, Table& table, std::size_t pairs, std::size_t inputs, std::size_t outputs)
{
    table.fann = true;
    table.target = TargetKind::Numbers;
    for (std::size_t i = 1; i <= inputs; ++i) {
        table.inputNames.push_back("input" + std::to_string(i));
    }
    for (std::size_t i = 1; i <= outputs; ++i) {
        table.targetNames.push_back("output" + std::to_string(i));
        table.targetColumns.push_back(inputs + i);
    }
    std::size_t pos = text.find('\n') + 1;
    std::int64_t line = 2;
    auto nextLine = [&](std::string_view& content) {
        while (pos < text.size()) {
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            content = text.substr(pos, end - pos);
            pos = end + 1;
            if (!Trimmed(content).empty() && Trimmed(content) != "\r") {
                return true;
            }
            ++line;
        }
        return false;
    };
    std::string_view content;
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        for (const bool isInput : {true, false}) {
            if (!nextLine(content)) {
                throw DataError(At(table.source, line) + ": the file ends after " + std::to_string(pair) + " of the " +
                                std::to_string(pairs) + " pairs its first line declares");
            }
            if (isInput) {
                table.lines.push_back(line);
            }
            ParseFannLine(content, line, isInput ? inputs : outputs, isInput ? "inputs" : "outputs",
                          isInput ? table.inputs : table.targets, table.source);
            ++line;
        }
    }
    if (nextLine(content)) {
        throw DataError(At(table.source, line) + ": more than the " + std::to_string(pairs) +
                        " pairs the first line declares");
    }
    table.rows = pairs;
    if (pairs == 0) {
        throw DataError(table.source + ": no data rows");
    }
}

// The three counts of FANN's first line, if the line is one.
std::optional<std::array<std::size_t, 3>> FannCounts(std::string_view text, char delimiter)
{
    if (delimiter == ' ' || delimiter == '\t') {
        return std::nullopt;
    }
    const std::vector<std::string_view> words = Words(text.substr(0, text.find('\n')));
    if (words.size() != 3) {
        return std::nullopt;
    }
    std::array<std::size_t, 3> counts{};
    for (std::size_t n = 0; n < 3; ++n) {
        const auto [stop, error] = std::from_chars(words[n].data(), words[n].data() + words[n].size(), counts[n]);
        if (error != std::errc{} || stop != words[n].data() + words[n].size()) {
            return std::nullopt;
        }
    }
    if (counts[1] == 0 || counts[2] == 0) {
        return std::nullopt;
    }
    return counts;
}

}  // namespace

std::string Table::LabelWhere(std::size_t row) const
{
    return Cell(source, lines[row], targetColumns.front(), targetNames.front());
}

Table ParseTable(std::string_view text, const std::string& source, const ReadOptions& options)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    Table table;
    table.source = source;
    table.target = options.target;
    if (const auto counts = FannCounts(text, options.delimiter)) {
        ParseFann(text, table, (*counts)[0], (*counts)[1], (*counts)[2]);
    } else {
        ParseCsv(text, table, options);
    }
    return table;
}

Table ReadTable(const std::string& path, const ReadOptions& options)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw DataError("cannot open " + path + ": " + std::strerror(errno));
    }
    // A regular file is mapped whole, so that its text is neither copied nor
    // grown piece by piece; anything else (a pipe) is read in pieces.
    struct stat status {};
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
        const auto size = std::size_t(status.st_size);
        void* const mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fileno(file.get()), 0);
        if (mapped != MAP_FAILED) {
            const std::unique_ptr<void, std::function<void(void*)>> unmap(mapped,
                                                                          [size](void* at) { munmap(at, size); });
            return ParseTable({static_cast<const char*>(mapped), size}, path, options);
        }
    }
    std::string text;
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
        text.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        throw DataError("cannot read " + path + ": " + std::strerror(errno));
    }
    return ParseTable(text, path, options);
}

}  // namespace brelvik::fitting
