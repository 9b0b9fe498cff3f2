// The column storage of columns.h: a narrow piece widens in place the first
// time it meets a value two bytes cannot hold, and a column gains its text
// codes only when its first text arrives, so that a column of numbers pays
// nothing for them.
#include "brelvik/fitting/columns.h"

#include <charconv>
#include <cmath>

namespace brelvik::fitting {

void NumberPieces::PushNarrowOrNew(double value)
{
    // Whole numbers that a std::int16_t holds above its NaNs, but not -0 (its sign would be lost).
    const bool narrow = value != value || (value >= kNarrowLeast && value <= 32767.0 && value == std::trunc(value) &&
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
        piece.narrow[at] = value != value ? std::int16_t(kNaN + int(TagOf(value))) : std::int16_t(value);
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

void Column::AddMissing(unsigned marker, std::string_view spelling)
{
    marker = marker < NumberPieces::kTags ? marker : 0;
    values_.push_back(NumberPieces::Tagged(marker));
    if (!codes_.empty()) {
        codes_.push_back(0);
    }
    ++missing_;
    if (marker != 0 && markerCounts_[marker]++ == 0) {
        markers_[marker] = spelling;
    }
    markerCounts_[0] += marker == 0;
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
