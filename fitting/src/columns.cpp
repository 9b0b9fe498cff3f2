// The column storage of columns.h: a narrow piece widens in place the first
// time it meets a value two bytes cannot hold, and a column gains its text
// codes only when its first text arrives, so that a column of numbers pays
// nothing for them.
#include "brelvik/fitting/columns.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brelvik::fitting {

void NumberPieces::Grow(bool narrow)
{
    if (capacity_ >= kPiece) {
        Piece& piece = pieces_.emplace_back();
        if (narrow) {
            piece.narrow = std::make_unique_for_overwrite<std::int16_t[]>(kPiece);
        } else {
            piece.wide = std::make_unique_for_overwrite<double[]>(kPiece);
        }
        capacity_ += kPiece;
        return;
    }
    // The first piece doubles, as it is: narrow or wide.
    const std::size_t capacity = capacity_ == 0 ? kFirstPiece : 2 * capacity_;
    if (pieces_.empty()) {
        pieces_.emplace_back();
    }
    Piece& first = pieces_.front();
    if (first.wide || (!first.narrow && !narrow)) {
        auto wide = std::make_unique_for_overwrite<double[]>(capacity);
        std::copy(first.wide.get(), first.wide.get() + size_, wide.get());
        first.wide = std::move(wide);
    } else {
        auto values = std::make_unique_for_overwrite<std::int16_t[]>(capacity);
        std::copy(first.narrow.get(), first.narrow.get() + size_, values.get());
        first.narrow = std::move(values);
    }
    capacity_ = capacity;
}

void NumberPieces::PushNarrowOrNew(double value)
{
    // Whole numbers that a std::int16_t holds, but not -0 (its sign would be lost).
    const bool narrow = value != value || (value >= -32767.0 && value <= 32767.0 && value == std::trunc(value) &&
                                           !(value == 0.0 && std::signbit(value)));
    if (size_ == capacity_) {
        Grow(narrow);
    }
    const std::size_t at = size_ % kPiece;
    Piece& piece = pieces_.back();
    if (piece.wide) {
        piece.wide[at] = value;
    } else if (narrow) {
        piece.narrow[at] = value != value ? kNaN : std::int16_t(value);
    } else {
        auto wide = std::make_unique_for_overwrite<double[]>(std::min(capacity_, kPiece));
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

}  // namespace brelvik::fitting
