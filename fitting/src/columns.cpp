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
        // A new piece: the first starts small.
        room_ = pieces_.empty() ? kFirstRoom : kPiece;
        Piece& piece = pieces_.emplace_back();
        if (narrow) {
            piece.narrow = std::make_unique_for_overwrite<std::int16_t[]>(room_);
        } else {
            piece.wide = std::make_unique_for_overwrite<double[]>(room_);
        }
    } else if (at == room_) {
        // The first piece is full: it doubles, up to a whole piece.
        const std::size_t room = std::min(2 * room_, kPiece);
        Piece& piece = pieces_.back();
        if (piece.wide) {
            auto wide = std::make_unique_for_overwrite<double[]>(room);
            std::copy(piece.wide.get(), piece.wide.get() + at, wide.get());
            piece.wide = std::move(wide);
        } else {
            auto narrower = std::make_unique_for_overwrite<std::int16_t[]>(room);
            std::copy(piece.narrow.get(), piece.narrow.get() + at, narrower.get());
            piece.narrow = std::move(narrower);
        }
        room_ = room;
    }
    Piece& piece = pieces_.back();
    if (piece.wide) {
        piece.wide[at] = value;
    } else if (narrow) {
        piece.narrow[at] = value != value ? std::int16_t(kNaN + int(TagOf(value))) : std::int16_t(value);
    } else {
        auto wide = std::make_unique_for_overwrite<double[]>(room_);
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
    if (text_) {
        text_->codes.push_back(0);
    }
}

void Column::AddMissing(unsigned marker, std::string_view spelling)
{
    marker = marker < NumberPieces::kTags ? marker : 0;
    values_.push_back(NumberPieces::Tagged(marker));
    if (text_) {
        text_->codes.push_back(0);
    }
    ++missing_;
    if (marker != 0) {
        if (!markers_) {
            markers_ = std::make_unique<Markers>();
        }
        if (markers_->counts[marker]++ == 0) {
            markers_->spellings[marker] = spelling;
        }
    }
}

std::array<std::size_t, NumberPieces::kTags> Column::MarkerCounts() const noexcept
{
    std::array<std::size_t, NumberPieces::kTags> counts{};
    if (markers_) {
        counts = markers_->counts;
    }
    std::size_t marked = 0;
    for (const std::size_t count : counts) {
        marked += count;
    }
    counts[0] = missing_ - marked;
    return counts;
}

const std::string& Column::MarkerSpelling(unsigned marker) const noexcept
{
    static const std::string none;
    return markers_ && marker < NumberPieces::kTags ? markers_->spellings[marker] : none;
}

void Column::AddText(std::string_view text)
{
    if (!text_) {
        text_ = std::make_unique<TextPart>();
        for (std::size_t row = 0; row < values_.size(); ++row) {
            text_->codes.push_back(0);
        }
    }
    auto [found, added] = text_->codeOf.try_emplace(std::string(text), std::uint32_t(text_->texts.size() + 1));
    if (added) {
        text_->texts.emplace_back(text);
    }
    values_.push_back(std::numeric_limits<double>::quiet_NaN());
    text_->codes.push_back(found->second);
}

const std::vector<std::string>& Column::Texts() const noexcept
{
    static const std::vector<std::string> none;
    return text_ ? text_->texts : none;
}

const std::string& Column::Text(std::size_t row) const noexcept
{
    static const std::string none;
    const std::uint32_t code = Code(row);
    return code == 0 ? none : text_->texts[code - 1];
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
