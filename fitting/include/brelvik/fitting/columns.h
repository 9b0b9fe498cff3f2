#pragma once

// A table's column storage: each column's cells as read, numbers, missing
// cells and texts. It is kept in fixed pieces so that a column of millions
// of cells grows without copying or needing its room twice, and small whole
// numbers take two bytes, not eight (NumberPieces): short rows such as
// "3,0,7" would otherwise cost four times the file's bytes. The first piece
// starts small and doubles up to a whole piece, so that a table of many
// columns and few rows takes room for the cells it has, not a piece a column.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brelvik::fitting {

// The values a column's first piece holds at first; it doubles from there
// to a whole piece, copying at most a piece's worth of values in all.
inline constexpr std::size_t kFirstPiece = 16;

// A growing array kept in fixed pieces, so that growing never copies what is
// held nor needs room for it twice, past the first piece.
template <typename T>
class Pieces {
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 14;

    void push_back(T value)
    {
        if (size_ == capacity_) {
            Grow();
        }
        pieces_.back()[size_ % kPiece] = value;
        ++size_;
    }
    T operator[](std::size_t index) const noexcept { return pieces_[index / kPiece][index % kPiece]; }
    T& operator[](std::size_t index) noexcept { return pieces_[index / kPiece][index % kPiece]; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

private:
    // The first piece doubles up to kPiece values; then a new piece is added.
    void Grow()
    {
        if (capacity_ >= kPiece) {
            pieces_.push_back(std::make_unique_for_overwrite<T[]>(kPiece));
            capacity_ += kPiece;
            return;
        }
        const std::size_t capacity = capacity_ == 0 ? kFirstPiece : 2 * capacity_;
        auto first = std::make_unique_for_overwrite<T[]>(capacity);
        for (std::size_t n = 0; n < size_; ++n) {
            first[n] = pieces_.front()[n];
        }
        if (pieces_.empty()) {
            pieces_.push_back(std::move(first));
        } else {
            pieces_.front() = std::move(first);
        }
        capacity_ = capacity;
    }

    std::vector<std::unique_ptr<T[]>> pieces_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A column's numbers, NaN among them, in pieces as Pieces keeps them. A
// piece holds two bytes a value while its values are whole numbers from
// -32767 to 32767 or NaN, as in short rows such as "3,0,7" where a double
// would take four times the file's bytes; its first other value widens it to
// eight bytes a value. Every value reads back as the double it was.
class NumberPieces {
public:
    static constexpr std::size_t kPiece = Pieces<double>::kPiece;

    void push_back(double value)
    {
        if (size_ != capacity_ && pieces_.back().wide) {  // most numbers of most files
            pieces_.back().wide[size_ % kPiece] = value;
            ++size_;
            return;
        }
        PushNarrowOrNew(value);
    }
    double operator[](std::size_t index) const noexcept
    {
        const Piece& piece = pieces_[index / kPiece];
        if (piece.wide) {
            return piece.wide[index % kPiece];
        }
        return Widened(piece.narrow[index % kPiece]);
    }
    std::size_t size() const noexcept { return size_; }

private:
    static constexpr std::int16_t kNaN = std::numeric_limits<std::int16_t>::min();
    // push_back into a narrow piece or a new one.
    void PushNarrowOrNew(double value);
    // Makes room for one more value, as Pieces grows.
    void Grow(bool narrow);
    static double Widened(std::int16_t narrow) noexcept
    {
        return narrow == kNaN ? std::numeric_limits<double>::quiet_NaN() : double(narrow);
    }

    struct Piece {
        std::unique_ptr<std::int16_t[]> narrow;  // until a value needs wide
        std::unique_ptr<double[]> wide;
    };
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// One column's cells, in row order.
class Column {
public:
    explicit Column(std::string columnName = {}) : name(std::move(columnName)) {}

    std::string name;

    // Adds a cell: a number, missing, or text (stored once per distinct text).
    void AddNumber(double value);
    void AddMissing();
    void AddText(std::string_view text);

    std::size_t size() const noexcept { return values_.size(); }
    bool IsNumber(std::size_t row) const noexcept { return values_[row] == values_[row]; }
    bool IsMissing(std::size_t row) const noexcept { return !IsNumber(row) && Code(row) == 0; }
    bool IsText(std::size_t row) const noexcept { return Code(row) != 0; }
    // The number of a number cell; NaN for the others.
    double Number(std::size_t row) const noexcept { return values_[row]; }
    // The text of a text cell; empty for the others.
    const std::string& Text(std::size_t row) const noexcept;
    // The cell as text: a number in its shortest form ("1.0" is "1"), a text
    // as it is, a missing cell empty.
    std::string Cell(std::size_t row) const;
    // Whether any cell is text.
    bool HasText() const noexcept { return !codes_.empty(); }
    std::size_t Missing() const noexcept { return missing_; }
    // The distinct texts, in the order first met.
    const std::vector<std::string>& Texts() const noexcept { return texts_; }

private:
    std::uint32_t Code(std::size_t row) const noexcept { return codes_.empty() ? 0 : codes_[row]; }

    NumberPieces values_;          // NaN where the cell is missing or text
    Pieces<std::uint32_t> codes_;  // empty until a text is met; then 0 or the text's number from 1
    std::vector<std::string> texts_;
    std::unordered_map<std::string, std::uint32_t> codeOf_;
    std::size_t missing_ = 0;
};

}  // namespace brelvik::fitting
