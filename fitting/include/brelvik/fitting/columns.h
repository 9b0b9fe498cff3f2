#pragma once

// A table's column storage: each column's cells as read, numbers, missing
// cells and texts. It is kept in fixed pieces so that a column of millions
// of cells grows without copying or needing its room twice, and small whole
// numbers take two bytes, not eight (NumberPieces): short rows such as
// "3,0,7" would otherwise cost four times the file's bytes. A column's first
// piece starts small and doubles up to a whole piece, and a column's text
// parts are made only when its first text arrives, so that a table of a
// million columns and a few rows takes memory of the order of its file's
// size, not a piece (a page of memory) per column; so are its missing
// cells' markers.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace brelvik::fitting {

// The room of a column's first piece at first, in values.
inline constexpr std::size_t kFirstRoom = 4;

// A growing array kept in fixed pieces, so that growing never copies what is
// held nor needs room for it twice (but for the first piece, which doubles
// from kFirstRoom values up to kPiece).
template <typename T>
class Pieces {
public:
    static constexpr std::size_t kPiece = std::size_t{1} << 14;

    void push_back(T value)
    {
        if (size_ == room_) {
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
    void Grow()
    {
        if (size_ % kPiece == 0 && size_ != 0) {
            pieces_.push_back(std::make_unique_for_overwrite<T[]>(kPiece));
            room_ += kPiece;
            return;
        }
        const std::size_t room = std::min(std::max(kFirstRoom, 2 * room_), kPiece);
        auto first = std::make_unique_for_overwrite<T[]>(room);
        if (!pieces_.empty()) {
            std::copy(pieces_[0].get(), pieces_[0].get() + size_, first.get());
            pieces_[0] = std::move(first);
        } else {
            pieces_.push_back(std::move(first));
        }
        room_ = room;
    }

    std::vector<std::unique_ptr<T[]>> pieces_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;  // the values the pieces hold
};

// A column's numbers, NaN among them, in pieces as Pieces keeps them. A
// piece holds two bytes a value while its values are whole numbers from
// kNarrowLeast to 32767 or NaN, as in short rows such as "3,0,7" where a
// double would take four times the file's bytes; its first other value
// widens it to eight bytes a value. Every value reads back as the double it
// was. A NaN may carry a tag from 1 to kTags - 1 (Tagged), kept in either
// width at no cost: a missing cell's marker (NA, None) rides on it.
class NumberPieces {
public:
    static constexpr std::size_t kPiece = Pieces<double>::kPiece;
    static constexpr unsigned kTags = 8;
    static constexpr double kNarrowLeast = -32767.0 + double(kTags - 1);

    // A quiet NaN carrying `tag` (0: the plain quiet NaN), and the tag of a value.
    static double Tagged(unsigned tag) noexcept { return std::bit_cast<double>(kQuietNaN | (tag < kTags ? tag : 0u)); }
    static unsigned TagOf(double value) noexcept
    {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
        return (bits & ~std::uint64_t(kTags - 1)) == kQuietNaN ? unsigned(bits & (kTags - 1)) : 0u;
    }

    void push_back(double value)
    {
        const std::size_t at = size_ % kPiece;
        if (at != 0 && at < room_ && pieces_.back().wide) {  // most numbers of most files
            pieces_.back().wide[at] = value;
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
    static constexpr std::uint64_t kQuietNaN = 0x7FF8'0000'0000'0000;
    // The narrow NaNs: kNaN and the tags above it, below kNarrowLeast.
    static constexpr std::int16_t kNaN = std::numeric_limits<std::int16_t>::min();
    // push_back into a narrow piece or a new one.
    void PushNarrowOrNew(double value);
    static double Widened(std::int16_t narrow) noexcept
    {
        return narrow < std::int16_t(kNarrowLeast) ? Tagged(unsigned(narrow - kNaN)) : double(narrow);
    }

    struct Piece {
        std::unique_ptr<std::int16_t[]> narrow;  // until a value needs wide
        std::unique_ptr<double[]> wide;
    };
    std::vector<Piece> pieces_;
    std::size_t size_ = 0;
    std::size_t room_ = 0;  // the values the last piece holds: kPiece, or less for a first piece growing
};

// One column's cells, in row order.
class Column {
public:
    explicit Column(std::string columnName = {}) : name(std::move(columnName)) {}

    std::string name;

    // Adds a cell: a number, missing, or text (stored once per distinct text).
    // A missing cell may keep the marker it was written as ("None"), by its
    // number among the markers from 1 (kMarkers) and its first spelling.
    void AddNumber(double value);
    void AddMissing(unsigned marker = 0, std::string_view spelling = {});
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
    // The marker a missing cell was written as ("None"), as first spelt in
    // the column; empty for an empty cell and the cells that are not missing.
    const std::string& Marker(std::size_t row) const noexcept
    {
        return MarkerSpelling(NumberPieces::TagOf(values_[row]));
    }
    // How many missing cells were written as each marker, by its number
    // (0: empty cells and those added without one); its spelling.
    std::array<std::size_t, NumberPieces::kTags> MarkerCounts() const noexcept;
    const std::string& MarkerSpelling(unsigned marker) const noexcept;
    // A text cell's number among Texts() from 1; 0 for the other cells.
    std::uint32_t TextCode(std::size_t row) const noexcept { return Code(row); }
    // Whether any cell is text.
    bool HasText() const noexcept { return text_ != nullptr; }
    std::size_t Missing() const noexcept { return missing_; }
    // The distinct texts, in the order first met.
    const std::vector<std::string>& Texts() const noexcept;

private:
    // What a column holds once a text is met.
    struct TextPart {
        Pieces<std::uint32_t> codes;  // 0 or the cell's text's number from 1
        std::vector<std::string> texts;
        std::unordered_map<std::string, std::uint32_t> codeOf;
    };

    // The markers' spellings and counts, made with the first missing cell that has one.
    struct Markers {
        std::array<std::string, NumberPieces::kTags> spellings;
        std::array<std::size_t, NumberPieces::kTags> counts{};
    };

    std::uint32_t Code(std::size_t row) const noexcept { return text_ == nullptr ? 0 : text_->codes[row]; }

    NumberPieces values_;  // NaN where the cell is missing or text
    std::unique_ptr<TextPart> text_;
    std::unique_ptr<Markers> markers_;
    std::size_t missing_ = 0;
};

}  // namespace brelvik::fitting
