// Reads arbitrary bytes as a data table, CSV or FANN, with the reading
// options its first three bytes choose (fitting_fuzz.h). Reading may fail only
// with DataError, or with Interrupted when the stop was asked for. A table
// that is read must hold what the reader promises (every column of its rows'
// length, rising line numbers, finite numbers, the header and delimiter that
// were told), must take memory in proportion to the input, must be read the
// same from a descriptor as from memory (the same error where it fails), and
// must read back as itself when written out as CSV with every cell quoted.
// Any other exception, a broken promise or a sanitizer report is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fitting_fuzz.h"

namespace {

using brelvik::fuzz::Require;
namespace fitting = brelvik::fitting;

// A table may hold this many bytes for each byte of its input, and a little
// more: the cells take 8 bytes a number (two or more input bytes), a column
// a few hundred bytes (one or more input bytes a row), text its length and
// a little. A reader that sizes something by the columns or a count rather
// than by the cells read takes far more.
constexpr std::size_t kBytesPerInputByte = 512;
constexpr std::size_t kFixedBytes = std::size_t{1} << 20;

// The outcome of one read: the table, or the error's message.
struct Outcome {
    std::optional<fitting::Table> table;
    std::string error;
    bool interrupted = false;
};

template <typename Read>
Outcome Attempt(const brelvik::fuzz::Reading& reading, Read&& read)
{
    Outcome outcome;
    int reads = 0;
    fitting::ReadOptions options = reading.options;
    if (reading.stopAt != 0) {
        options.interrupted = [&reads, &reading] { return ++reads >= reading.stopAt; };
    }
    try {
        outcome.table = read(options);
    } catch (const fitting::DataError& error) {
        outcome.error = error.what();
    } catch (const fitting::Interrupted& error) {
        Require(reading.stopAt != 0 && reads >= reading.stopAt, "Interrupted only when the stop is asked for");
        outcome.interrupted = true;
        outcome.error = error.what();
    }
    return outcome;
}

// The bytes in a memory file that ReadTable opens by its path.
class MemoryFile {
public:
    MemoryFile() : descriptor_(memfd_create("table", MFD_CLOEXEC))
    {
        Require(descriptor_ >= 0, "a memory file can be made");
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    void Hold(std::string_view bytes)
    {
        Require(ftruncate(descriptor_, 0) == 0, "the memory file empties");
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t wrote = pwrite(descriptor_, bytes.data() + done, bytes.size() - done, off_t(done));
            Require(wrote > 0, "the memory file takes the bytes");
            done += std::size_t(wrote);
        }
    }
    const std::string& Path() const { return path_; }

private:
    int descriptor_;
    std::string path_;
};

void CheckTable(const fitting::Table& table, const fitting::ReadOptions& options)
{
    Require(table.rows > 0 && table.ColumnCount() > 0, "a table has rows and columns");
    Require(table.lines.size() == table.rows, "every row has its line");
    for (std::size_t row = 0; row < table.rows; ++row) {
        Require(table.lines[row] >= 1 && (row == 0 || table.lines[row] > table.lines[row - 1]),
                "rows' lines rise from 1");
    }
    for (const fitting::Column& column : table.columns) {
        Require(column.size() == table.rows, "every column holds a cell per row");
        std::size_t missing = 0;
        for (std::size_t row = 0; row < table.rows; ++row) {
            Require(int(column.IsNumber(row)) + int(column.IsMissing(row)) + int(column.IsText(row)) == 1,
                    "a cell is a number, missing or text");
            Require(!column.IsNumber(row) || std::isfinite(column.Number(row)), "numbers are finite");
            missing += column.IsMissing(row);
        }
        Require(missing == column.Missing(), "the missing cells are counted");
    }
    if (table.fann) {
        Require(table.fannInputs > 0 && table.fannInputs < table.ColumnCount() && !table.header,
                "a FANN table has inputs, outputs and no header");
        return;
    }
    Require(options.delimiter == 0 || table.delimiter == options.delimiter, "the delimiter told is used");
    Require(options.decimal == 0 || table.decimal == options.decimal, "the decimal mark told is used");
    Require(options.header != fitting::HeaderMode::Present || table.header, "a header told is read as one");
    Require(options.header != fitting::HeaderMode::Absent || !table.header, "no header told is read as none");
    (void)table.Where(table.rows - 1, table.ColumnCount() - 1);
}

std::string Quoted(std::string_view text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

// The table as CSV with a header, every cell quoted, numbers in their
// shortest form, missing cells empty.
std::string WrittenOut(const fitting::Table& table)
{
    std::string text;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        text += (column == 0 ? "" : std::string(1, table.delimiter)) + Quoted(table.columns[column].name);
    }
    text += '\n';
    for (std::size_t row = 0; row < table.rows; ++row) {
        for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
            const fitting::Column& cells = table.columns[column];
            if (column != 0) {
                text += table.delimiter;
            }
            if (cells.IsNumber(row)) {
                char number[32];
                text += Quoted({number, std::to_chars(number, number + sizeof number, cells.Number(row)).ptr});
            } else {
                text += Quoted(cells.Text(row));
            }
        }
        text += '\n';
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const brelvik::fuzz::Reading reading = brelvik::fuzz::ReadingFrom(bytes);
    const std::string text = brelvik::fuzz::Padded(reading);
    const std::size_t before = brelvik::fuzz::AllocatedBytes();
    const Outcome parsed =
        Attempt(reading, [&](const fitting::ReadOptions& options) { return ParseTable(text, file.Path(), options); });
    if (parsed.table) {
        Require(brelvik::fuzz::AllocatedBytes() - before <= kBytesPerInputByte * size + kFixedBytes,
                "a table takes memory in proportion to its input");
        CheckTable(*parsed.table, reading.options);
    }
    file.Hold(text);
    const Outcome read =
        Attempt(reading, [&](const fitting::ReadOptions& options) { return ReadTable(file.Path(), options); });
    Require(parsed.table.has_value() == read.table.has_value() && parsed.error == read.error &&
                parsed.interrupted == read.interrupted,
            "a descriptor and memory give the same outcome");
    if (!parsed.table) {
        return 0;
    }
    Require(brelvik::fuzz::SameTable(*parsed.table, *read.table, true), "a descriptor and memory give the same table");
    const char delimiter = parsed.table->delimiter;
    if (delimiter == '"' || delimiter == '\n' || delimiter == '\r') {
        return 0;  // a table read so cannot be written out as CSV
    }
    fitting::ReadOptions again;
    again.delimiter = delimiter;
    again.decimal = parsed.table->decimal;
    again.header = fitting::HeaderMode::Present;
    const fitting::Table back = ParseTable(WrittenOut(*parsed.table), "written", again);
    Require(brelvik::fuzz::SameTable(*parsed.table, back, false), "a table written out as CSV reads back the same");
    return 0;
}
