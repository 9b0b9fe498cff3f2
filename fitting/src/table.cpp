#include "brelvik/fitting/table.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace brelvik::fitting {
namespace {

// Bytes asked of the input at a time: the first block small, so that a
// small file does not pay for a large buffer, then twice as many each time
// up to kBlock.
constexpr std::size_t kFirstBlock = std::size_t{1} << 16;
constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string_view Trimmed(std::string_view text)
{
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

std::string CellAt(const std::string& source, std::int64_t line, std::size_t column, const std::string& name)
{
    std::string where = At(source, line) + ", column " + std::to_string(column);
    if (name != std::to_string(column)) {
        where += " (" + name + ")";
    }
    return where;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsMissingMarker(std::string_view text)
{
    for (const std::string_view marker : {"", "NA", "N/A", "NaN", "null", "None", "?"}) {
        if (EqualsIgnoringCase(text, marker)) {
            return true;
        }
    }
    return false;
}

// What a cell holds.
enum class CellKind { Number, Missing, Text };

struct Parsed {
    CellKind kind = CellKind::Text;
    double value = 0.0;
    const char* problem = nullptr;  // a number that cannot be used: too large, not finite
};

// Reads a trimmed cell. With ',' as the decimal mark a point is a decimal
// mark too, and there are no thousands separators.
Parsed ParseCell(std::string_view text, char decimal)
{
    Parsed parsed;
    const bool digitFirst = !text.empty() && text.front() >= '0' && text.front() <= '9';
    if (!digitFirst && IsMissingMarker(text)) {
        parsed.kind = CellKind::Missing;
        return parsed;
    }
    std::array<char, 64> copy{};
    if (decimal == ',' && text.find(',') != std::string_view::npos) {
        if (text.size() > copy.size() || std::count(text.begin(), text.end(), ',') != 1 ||
            text.find('.') != std::string_view::npos) {
            return parsed;
        }
        std::copy(text.begin(), text.end(), copy.begin());
        *std::find(copy.begin(), copy.end(), ',') = '.';
        text = {copy.data(), text.size()};
    }
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            return parsed;
        }
    }
    // Only digits, a point or a sign may start a number: "inf" and "nan" are
    // text, "1e5" is a number.
    if (digits.empty() ||
        !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.' || digits.front() == '-')) {
        return parsed;
    }
    if (digits.front() == '-' && digits.size() > 1 && !std::isdigit(static_cast<unsigned char>(digits[1])) &&
        digits[1] != '.') {
        return parsed;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (end != digits.data() + digits.size() || error == std::errc::invalid_argument) {
        return parsed;
    }
    parsed.kind = CellKind::Number;
    if (error == std::errc::result_out_of_range) {
        // Too small reads as zero; too large is refused. The exponent's sign
        // (or a mantissa below 1 without one) tells which.
        const std::size_t exponent = digits.find_first_of("eE");
        const bool small = exponent != std::string_view::npos
                               ? digits.substr(exponent + 1).starts_with('-')
                               : Trimmed(digits).starts_with("0") || digits.starts_with("-0") ||
                                     digits.starts_with(".") || digits.starts_with("-.");
        if (small) {
            parsed.value = digits.front() == '-' ? -0.0 : 0.0;
        } else {
            parsed.problem = "is out of range";
        }
        return parsed;
    }
    parsed.value = value;
    if (!std::isfinite(value)) {
        parsed.problem = "is not finite";
    }
    return parsed;
}

// Bytes from a descriptor or from memory, a piece at a time.
class Input {
public:
    Input(int descriptor, const std::string& source, const ReadOptions& options)
        : descriptor_(descriptor), source_(source), options_(options)
    {
    }
    Input(std::string_view text, const std::string& source, const ReadOptions& options)
        : text_(text), source_(source), options_(options)
    {
    }

    // Appends up to `count` bytes to `buffer`; 0 at the end.
    std::size_t Read(std::string& buffer, std::size_t count)
    {
        CheckInterrupted();
        if (descriptor_ < 0) {
            const std::size_t got = std::min(count, text_.size());
            buffer.append(text_.substr(0, got));
            text_.remove_prefix(got);
            return got;
        }
        const std::size_t start = buffer.size();
        buffer.resize(start + count);
        for (;;) {
            const ssize_t got = read(descriptor_, buffer.data() + start, count);
            if (got >= 0) {
                buffer.resize(start + std::size_t(got));
                return std::size_t(got);
            }
            if (errno != EINTR) {
                const int error = errno;
                buffer.resize(start);
                throw DataError("cannot read " + source_ + ": " + std::strerror(error));
            }
            CheckInterrupted();
        }
    }

private:
    void CheckInterrupted() const
    {
        if (options_.interrupted && options_.interrupted()) {
            throw Interrupted("reading " + source_ + " was interrupted");
        }
    }

    int descriptor_ = -1;
    std::string_view text_;
    const std::string& source_;
    const ReadOptions& options_;
};

// Splits the input into records: CSV rows (quoted cells may hold line
// breaks) or plain lines, ending in LF, CRLF or a lone CR.
class Records {
public:
    Records(Input& input, const std::string& source) : input_(input), source_(source) {}

    // Makes sure that the buffer holds `bytes` bytes from the current
    // position, or all that is left; returns what it holds.
    std::string_view Peek(std::size_t bytes)
    {
        while (buffer_.size() - pos_ < bytes && !ended_) {
            Fill();
        }
        return std::string_view(buffer_).substr(pos_);
    }

    // Skips a UTF-8 byte order mark at the start.
    void SkipByteOrderMark()
    {
        if (Peek(3).starts_with("\xEF\xBB\xBF")) {
            pos_ += 3;
        }
    }

    // The next record that is not blank, and the line it starts on; false at
    // the end. `delimiter` 0 reads plain lines, without quotes. The record
    // stays valid until the next call.
    bool Next(char delimiter, std::string_view& record, std::int64_t& line)
    {
        for (;;) {
            std::size_t length = 0;
            std::int64_t breaks = 0;
            if (!Find(delimiter, length, breaks)) {
                return false;
            }
            record = std::string_view(buffer_).substr(pos_, length);
            line = line_;
            line_ += breaks + 1;
            pos_ += length;
            // The line end: CRLF, LF or CR.
            if (pos_ < buffer_.size()) {
                pos_ += buffer_.compare(pos_, 2, "\r\n") == 0 ? 2 : 1;
            }
            if (!Trimmed(record).empty() || (delimiter != 0 && record.find(delimiter) != std::string_view::npos)) {
                return true;
            }
        }
    }

    std::int64_t Line() const noexcept { return line_; }

private:
    void Fill()
    {
        if (pos_ > 0 && pos_ >= buffer_.size() / 2) {
            buffer_.erase(0, pos_);
            pos_ = 0;
        }
        ended_ = input_.Read(buffer_, block_) == 0;
        block_ = std::min(2 * block_, kBlock);
    }

    // Finds the end of the record at pos_: its length and the line breaks
    // inside its quotes. False when nothing is left.
    bool Find(char delimiter, std::size_t& length, std::int64_t& breaks)
    {
        std::size_t scan = pos_;
        bool quoted = false;
        breaks = 0;
        for (;;) {
            // Outside quotes only a line end or a quote stops the scan.
            const char* const data = buffer_.data();
            const std::size_t size = buffer_.size();
            if (!quoted) {
                while (scan < size && !kStops[static_cast<unsigned char>(data[scan])]) {
                    ++scan;
                }
            }
            if (scan - pos_ > kLineLimit) {
                throw DataError(At(source_, line_) + ": longer than " + std::to_string(kLineLimit >> 20) +
                                " MiB; is this a table?");
            }
            if (scan >= size || (quoted && data[scan] == '"' && scan + 1 >= size)) {
                if (ended_) {
                    if (scan >= size) {
                        if (scan == pos_) {
                            return false;
                        }
                        if (quoted) {
                            throw DataError(At(source_, line_) + ": a quoted cell is not closed");
                        }
                        length = scan - pos_;
                        return true;
                    }
                } else {
                    const std::size_t offset = scan - pos_;
                    Fill();
                    scan = pos_ + offset;
                    continue;
                }
            }
            const char c = data[scan];
            if (quoted) {
                if (c == '"') {
                    if (scan + 1 < size && data[scan + 1] == '"') {
                        scan += 2;
                        continue;
                    }
                    quoted = false;
                } else if (c == '\n' || (c == '\r' && (scan + 1 >= size || data[scan + 1] != '\n'))) {
                    ++breaks;
                }
                ++scan;
                continue;
            }
            if (c == '\n' || c == '\r') {
                length = scan - pos_;
                return true;
            }
            // A quote opens a quoted cell only at the start of a cell (spaces before it aside).
            std::size_t before = scan;
            while (before > pos_ && (data[before - 1] == ' ' || data[before - 1] == '\t') &&
                   data[before - 1] != delimiter) {
                --before;
            }
            quoted = delimiter != 0 && (before == pos_ || data[before - 1] == delimiter);
            ++scan;
        }
    }

    static constexpr std::array<bool, 256> kStops = [] {
        std::array<bool, 256> stops{};
        stops['\n'] = true;
        stops['\r'] = true;
        stops['"'] = true;
        return stops;
    }();

    Input& input_;
    const std::string& source_;
    std::string buffer_;
    std::size_t pos_ = 0;
    std::size_t block_ = kFirstBlock;
    bool ended_ = false;
    std::int64_t line_ = 1;
};

// Splits a CSV record into trimmed cells, quotes removed; a cell with doubled
// quotes is unescaped into `storage`.
void SplitCells(std::string_view record, char delimiter, const std::string& source, std::int64_t line,
                std::vector<std::string_view>& cells, std::vector<std::string>& storage)
{
    cells.clear();
    storage.clear();
    storage.reserve(record.size() / 2 + 1);  // pointers into it stay valid
    std::size_t pos = 0;
    for (;;) {
        while (pos < record.size() && (record[pos] == ' ' || record[pos] == '\t') && record[pos] != delimiter) {
            ++pos;
        }
        if (pos < record.size() && record[pos] == '"') {
            const std::size_t start = ++pos;
            std::string* unescaped = nullptr;
            for (;;) {
                const std::size_t quote = record.find('"', pos);
                if (quote == std::string_view::npos) {
                    throw DataError(At(source, line) + ": a quoted cell is not closed");
                }
                if (quote + 1 < record.size() && record[quote + 1] == '"') {
                    if (unescaped == nullptr) {
                        unescaped = &storage.emplace_back();
                        unescaped->assign(record.substr(start, quote - start));
                    } else {
                        unescaped->append(record.substr(pos, quote - pos));
                    }
                    unescaped->push_back('"');
                    pos = quote + 2;
                    continue;
                }
                if (unescaped != nullptr) {
                    unescaped->append(record.substr(pos, quote - pos));
                    cells.push_back(*unescaped);
                } else {
                    cells.push_back(record.substr(start, quote - start));
                }
                pos = quote + 1;
                break;
            }
            while (pos < record.size() && (record[pos] == ' ' || record[pos] == '\t') && record[pos] != delimiter) {
                ++pos;
            }
            if (pos < record.size() && record[pos] != delimiter) {
                throw DataError(At(source, line) + ": text after the closing quote of a cell");
            }
        } else {
            const std::size_t end = std::min(record.find(delimiter, pos), record.size());
            cells.push_back(Trimmed(record.substr(pos, end - pos)));
            pos = end;
        }
        if (pos >= record.size()) {
            return;
        }
        ++pos;  // the delimiter
        if (pos == record.size()) {
            cells.push_back({});
            return;
        }
    }
}

// The cells a record splits into for `delimiter`, quotes counted but not
// removed.
std::size_t CountCells(std::string_view line, char delimiter)
{
    std::size_t cells = 1;
    bool quoted = false;
    for (const char c : line) {
        quoted = c == '"' ? !quoted : quoted;
        cells += !quoted && c == delimiter;
    }
    return cells;
}

// The delimiter among ',', ';' and tab that splits the first lines of `text`
// into the same number of cells, the most of them; ',' if none does.
char DetectDelimiter(std::string_view text, bool whole)
{
    std::vector<std::string_view> lines;
    for (std::size_t pos = 0; pos < text.size() && lines.size() < 20;) {
        const std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos && !whole) {
            break;  // a line cut short
        }
        const std::string_view line = text.substr(pos, std::min(end, text.size()) - pos);
        if (!Trimmed(line).empty()) {
            lines.push_back(line);
        }
        pos = end == std::string_view::npos ? text.size() : end + 1;
    }
    char best = 0;
    std::size_t bestCells = 1;
    for (const char delimiter : {',', ';', '\t'}) {
        std::optional<std::size_t> cells;
        bool same = true;
        for (const std::string_view line : lines) {
            const std::size_t count = CountCells(line, delimiter);
            same = same && (!cells || *cells == count);
            cells = count;
        }
        if (same && cells && *cells > bestCells) {
            best = delimiter;
            bestCells = *cells;
        }
    }
    if (best != 0) {
        return best;
    }
    // No delimiter splits every line alike: the one that splits the first most.
    for (const char delimiter : {',', ';', '\t'}) {
        if (!lines.empty() && CountCells(lines.front(), delimiter) > bestCells) {
            best = delimiter;
            bestCells = CountCells(lines.front(), delimiter);
        }
    }
    return best != 0 ? best : ',';
}

// A row's cells appended to the table's columns.
void AddRow(Table& table, const std::vector<std::string_view>& cells, std::int64_t line)
{
    if (cells.size() != table.columns.size()) {
        throw DataError(At(table.source, line) + ": " + std::to_string(cells.size()) + " cells, " +
                        (table.header ? "the header has " : "the first row has ") +
                        std::to_string(table.columns.size()));
    }
    for (std::size_t column = 0; column < cells.size(); ++column) {
        const Parsed parsed = ParseCell(cells[column], table.decimal);
        Column& target = table.columns[column];
        if (parsed.problem != nullptr) {
            throw DataError(CellAt(table.source, line, column + 1, target.name) + ": " + Quoted(cells[column]) + " " +
                            parsed.problem);
        }
        switch (parsed.kind) {
        case CellKind::Number:
            target.AddNumber(parsed.value);
            break;
        case CellKind::Missing:
            target.AddMissing();
            break;
        case CellKind::Text:
            target.AddText(cells[column]);
            break;
        }
    }
    table.lines.push_back(line);
    ++table.rows;
}

// Whether the cells are the whole numbers 0..n-1 or 1..n in order, a first
// empty cell (an index's header) allowed.
bool ConsecutiveNumbers(const std::vector<std::string>& cells, char decimal)
{
    std::size_t first = !cells.empty() && cells.front().empty() ? 1 : 0;
    if (cells.size() - first < 2) {
        return false;
    }
    const Parsed start = ParseCell(cells[first], decimal);
    if (start.kind != CellKind::Number || (start.value != 0.0 && start.value != 1.0)) {
        return false;
    }
    for (std::size_t n = first; n < cells.size(); ++n) {
        const Parsed parsed = ParseCell(cells[n], decimal);
        if (parsed.kind != CellKind::Number || parsed.value != start.value + double(n - first)) {
            return false;
        }
    }
    return true;
}

// Whether the first row is a header, and why; throws for a first row that
// holds one text cell above a number among numbers.
bool IsHeader(Table& table, const std::vector<std::string>& first, const std::vector<std::string_view>* second,
              std::int64_t line, const ReadOptions& options)
{
    switch (options.header) {
    case HeaderMode::Present:
        return true;
    case HeaderMode::Absent:
        return false;
    case HeaderMode::Detect:
        break;
    }
    if (!options.expectedNames.empty() && first == options.expectedNames) {
        table.headerReason = "its names are the model's columns";
        return true;
    }
    std::vector<CellKind> kinds;
    for (const std::string& cell : first) {
        kinds.push_back(ParseCell(cell, table.decimal).kind);
    }
    const bool allText = std::all_of(kinds.begin(), kinds.end(), [](CellKind kind) { return kind == CellKind::Text; });
    if (second == nullptr) {
        if (allText) {
            table.headerReason = "all its cells are text and no row follows";
        }
        return allText;
    }
    if (ConsecutiveNumbers(first, table.decimal)) {
        table.headerReason = "its cells are the numbers " + first[first.front().empty() ? 1 : 0] + " to " +
                             first.back() + ", as pandas names columns";
        return true;
    }
    std::vector<std::size_t> textOverNumber;
    std::size_t numberOverNumber = 0;
    bool textOverMissing = false;
    for (std::size_t column = 0; column < first.size() && column < second->size(); ++column) {
        const CellKind below = ParseCell((*second)[column], table.decimal).kind;
        if (below == CellKind::Number) {
            if (kinds[column] == CellKind::Text) {
                textOverNumber.push_back(column);
            }
            numberOverNumber += kinds[column] == CellKind::Number;
        }
        textOverMissing = textOverMissing || (below == CellKind::Missing && kinds[column] == CellKind::Text);
    }
    if (textOverNumber.size() == 1 && numberOverNumber > 0) {
        const std::size_t column = textOverNumber.front();
        throw DataError(CellAt(table.source, line, column + 1, std::to_string(column + 1)) + ": " +
                        Quoted(first[column]) +
                        " is not a number, while the first row's other cells above numbers are: mend the cell, "
                        "or say --header if the first row names the columns");
    }
    if (!textOverNumber.empty()) {
        table.headerReason = "it has text above numbers";
        return true;
    }
    if (allText && textOverMissing) {
        table.headerReason = "it has text above missing cells";
        return true;
    }
    return false;
}

void ReadCsv(Records& records, Table& table, const ReadOptions& options, std::string_view start, bool whole)
{
    table.delimiter = options.delimiter != 0 ? options.delimiter : DetectDelimiter(start, whole);
    table.decimal = options.decimal != 0 ? options.decimal : table.delimiter == ';' ? ',' : '.';
    std::string_view record;
    std::int64_t line = 0;
    std::vector<std::string_view> cells;
    std::vector<std::string> storage;
    if (!records.Next(table.delimiter, record, line)) {
        throw DataError(table.source + ": the file is empty");
    }
    SplitCells(record, table.delimiter, table.source, line, cells, storage);
    // The first row is kept apart: reading the next one reuses the buffer.
    const std::vector<std::string> first(cells.begin(), cells.end());
    const std::int64_t firstLine = line;
    const bool haveSecond = records.Next(table.delimiter, record, line);
    if (haveSecond) {
        SplitCells(record, table.delimiter, table.source, line, cells, storage);
    }
    table.header = IsHeader(table, first, haveSecond ? &cells : nullptr, firstLine, options);
    for (std::size_t column = 0; column < first.size(); ++column) {
        table.columns.emplace_back(table.header ? first[column] : std::to_string(column + 1));
    }
    if (!table.header) {
        const std::vector<std::string_view> firstCells(first.begin(), first.end());
        AddRow(table, firstCells, firstLine);
    }
    if (haveSecond) {
        AddRow(table, cells, line);
        while (records.Next(table.delimiter, record, line)) {
            SplitCells(record, table.delimiter, table.source, line, cells, storage);
            AddRow(table, cells, line);
        }
    }
    if (table.rows == 0) {
        throw DataError(table.source + ": no data rows, only a header");
    }
}

// The words of a line of FANN's format, separated by spaces or tabs.
void Words(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    for (std::size_t pos = 0;;) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            return;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

// The three counts of FANN's first line, if the line is one.
std::optional<std::array<std::size_t, 3>> FannCounts(std::string_view text)
{
    std::vector<std::string_view> words;
    Words(text.substr(0, text.find_first_of("\r\n")), words);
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

// Outputs that are one-hot in every row become one class column: the number
// of the unit that is 1.
void OneHotOutputsToClasses(Table& table)
{
    const std::size_t outputs = table.columns.size() - table.fannInputs;
    if (outputs < 2) {
        return;
    }
    for (std::size_t row = 0; row < table.rows; ++row) {
        std::size_t ones = 0;
        for (std::size_t k = 0; k < outputs; ++k) {
            const double value = table.columns[table.fannInputs + k].Number(row);
            if (value == 1.0) {
                ++ones;
            } else if (value != 0.0 && value != -1.0) {
                return;
            }
        }
        if (ones != 1) {
            return;
        }
    }
    Column classes("class");
    for (std::size_t row = 0; row < table.rows; ++row) {
        for (std::size_t k = 0; k < outputs; ++k) {
            if (table.columns[table.fannInputs + k].Number(row) == 1.0) {
                classes.AddNumber(double(k + 1));
            }
        }
    }
    table.columns.resize(table.fannInputs);
    table.columns.push_back(std::move(classes));
}

void ReadFann(Records& records, Table& table, const std::array<std::size_t, 3>& counts)
{
    table.fann = true;
    table.fannInputs = counts[1];
    const std::size_t pairs = counts[0];
    std::string_view record;
    std::int64_t line = 0;
    records.Next(0, record, line);  // the counts
    std::vector<std::string_view> words;
    std::vector<double> values;  // one pair's, inputs then outputs
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        for (const bool isInput : {true, false}) {
            if (!records.Next(0, record, line)) {
                throw DataError(At(table.source, records.Line()) + ": the file ends after " + std::to_string(pair) +
                                " of the " + std::to_string(pairs) + " pairs its first line declares");
            }
            Words(record, words);
            const std::size_t count = isInput ? counts[1] : counts[2];
            if (words.size() != count) {
                throw DataError(At(table.source, line) + ": " + std::to_string(words.size()) +
                                " values, the first line declares " + std::to_string(count) +
                                (isInput ? " inputs" : " outputs"));
            }
            if (isInput) {
                table.lines.push_back(line);
            }
            for (std::size_t n = 0; n < count; ++n) {
                const Parsed parsed = ParseCell(words[n], '.');
                if (parsed.kind != CellKind::Number || parsed.problem != nullptr) {
                    throw DataError(CellAt(table.source, line, n + 1, std::to_string(n + 1)) + ": " + Quoted(words[n]) +
                                    " " + (parsed.problem != nullptr ? parsed.problem : "is not a number"));
                }
                values.push_back(parsed.value);
            }
        }
        // The columns are made once a pair has shown that they exist.
        if (table.columns.empty()) {
            for (std::size_t i = 1; i <= counts[1]; ++i) {
                table.columns.emplace_back("input" + std::to_string(i));
            }
            for (std::size_t i = 1; i <= counts[2]; ++i) {
                table.columns.emplace_back("output" + std::to_string(i));
            }
        }
        for (std::size_t n = 0; n < values.size(); ++n) {
            table.columns[n].AddNumber(values[n]);
        }
        values.clear();
        ++table.rows;
    }
    if (records.Next(0, record, line)) {
        throw DataError(At(table.source, line) + ": more than the " + std::to_string(pairs) +
                        " pairs the first line declares");
    }
    if (pairs == 0) {
        throw DataError(table.source + ": no data rows");
    }
    OneHotOutputsToClasses(table);
}

Table Read(Input& input, const std::string& source, const ReadOptions& options)
{
    Table table;
    table.source = source;
    Records records(input, source);
    records.SkipByteOrderMark();
    const std::size_t peek = std::size_t{64} << 10;
    const std::string_view start = records.Peek(peek);
    const auto counts = options.delimiter == 0 || options.delimiter == ',' || options.delimiter == ';'
                            ? FannCounts(start)
                            : std::nullopt;
    if (counts) {
        ReadFann(records, table, *counts);
    } else {
        ReadCsv(records, table, options, start, start.size() < peek);
    }
    return table;
}

}  // namespace

void NumberPieces::PushNarrowOrNew(double value)
{
    // Whole numbers that a std::int16_t holds, but not -0 (its sign would be lost).
    const bool narrow = value != value || (value >= -32767.0 && value <= 32767.0 && value == std::trunc(value) &&
                                           !(value == 0.0 && std::signbit(value)));
    const std::size_t at = size_ % kPiece;
    if (at == 0) {
        Piece& piece = pieces_.emplace_back();
        if (narrow) {
            piece.narrow = std::make_unique_for_overwrite<std::int16_t[]>(kPiece);
        } else {
            piece.wide = std::make_unique_for_overwrite<double[]>(kPiece);
        }
    }
    Piece& piece = pieces_.back();
    if (piece.wide) {
        piece.wide[at] = value;
    } else if (narrow) {
        piece.narrow[at] = value != value ? kNaN : std::int16_t(value);
    } else {
        auto wide = std::make_unique_for_overwrite<double[]>(kPiece);
        for (std::size_t n = 0; n < at; ++n) {
            wide[n] = Widened(piece.narrow[n]);
        }
        wide[at] = value;
        piece.wide = std::move(wide);
        piece.narrow.reset();
    }
    ++size_;
}

void Column::AddNumber(double value)
{
    values_.push_back(value);
    if (!codes_.empty()) {
        codes_.push_back(0);
    }
}

void Column::AddMissing()
{
    values_.push_back(std::numeric_limits<double>::quiet_NaN());
    if (!codes_.empty()) {
        codes_.push_back(0);
    }
    ++missing_;
}

void Column::AddText(std::string_view text)
{
    if (codes_.empty()) {
        for (std::size_t row = 0; row < values_.size(); ++row) {
            codes_.push_back(0);
        }
    }
    auto [found, added] = codeOf_.try_emplace(std::string(text), std::uint32_t(texts_.size() + 1));
    if (added) {
        texts_.emplace_back(text);
    }
    values_.push_back(std::numeric_limits<double>::quiet_NaN());
    codes_.push_back(found->second);
}

const std::string& Column::Text(std::size_t row) const noexcept
{
    static const std::string none;
    const std::uint32_t code = Code(row);
    return code == 0 ? none : texts_[code - 1];
}

std::string Column::Cell(std::size_t row) const
{
    if (IsNumber(row)) {
        char text[32];
        return {text, std::to_chars(text, text + sizeof text, Number(row)).ptr};
    }
    return Text(row);
}

std::string Table::Where(std::size_t row, std::size_t column) const
{
    return CellAt(source, lines[row], column + 1, columns[column].name);
}

std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 32;
    text = text.substr(0, text.find('\0'));
    std::string shown = "'";
    std::size_t count = 0;
    for (const char c : text) {
        if (count++ == kShown) {
            shown += "...";
            break;
        }
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 15];
        } else {
            shown += c;
        }
    }
    return shown + "'";
}

Table ParseTable(std::string_view text, const std::string& source, const ReadOptions& options)
{
    Input input(text, source, options);
    return Read(input, source, options);
}

Table ReadTable(const std::string& path, const ReadOptions& options)
{
    const bool standardInput = path == "-";
    const int descriptor = standardInput ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw DataError("cannot open " + path + ": " + std::strerror(errno));
    }
    struct Closer {
        int descriptor;
        bool close;
        ~Closer()
        {
            if (close) {
                ::close(descriptor);
            }
        }
    } closer{descriptor, !standardInput};
    const std::string source = standardInput ? "standard input" : path;
    Input input(descriptor, source, options);
    return Read(input, source, options);
}

Table TableFromCells(const std::vector<std::string>& names, const std::vector<std::vector<std::string>>& cells,
                     const std::string& source, char decimal)
{
    if (names.size() != cells.size()) {
        throw DataError(source + ": " + std::to_string(names.size()) + " names for " + std::to_string(cells.size()) +
                        " columns");
    }
    Table table;
    table.source = source;
    table.header = true;
    table.decimal = decimal;
    const std::size_t rows = cells.empty() ? 0 : cells.front().size();
    for (std::size_t column = 0; column < names.size(); ++column) {
        if (cells[column].size() != rows) {
            throw DataError(source + ": column " + std::to_string(column + 1) + " (" + names[column] + ") has " +
                            std::to_string(cells[column].size()) + " cells, the first has " + std::to_string(rows));
        }
        table.columns.emplace_back(names[column]);
    }
    std::vector<std::string_view> row(names.size());
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t column = 0; column < names.size(); ++column) {
            row[column] = Trimmed(cells[column][r]);
        }
        AddRow(table, row, std::int64_t(r + 2));
    }
    if (rows == 0) {
        throw DataError(source + ": no data rows");
    }
    return table;
}

}  // namespace brelvik::fitting
