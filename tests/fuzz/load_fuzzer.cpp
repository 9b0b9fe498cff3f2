// Reads arbitrary bytes as a saved network. Reading may fail only with
// LoadError, or with RangeError for a text that loads once its rate line is
// replaced by a finite rate; a network that is read must save to text that
// reads back to the same network. The double variant reads from a stream that
// throws on every state, which must change nothing. Any other exception, a
// broken promise or a sanitizer report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ios>
#include <sstream>
#include <string>
#include <string_view>

#include "brelvik/storage.h"

namespace {

void Require(bool holds, const char* what)
{
    if (!holds) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

template <typename Intermediate>
std::string Save(const brelvik::TBrelvikOf<Intermediate>& net)
{
    std::ostringstream out;
    brelvik::SaveNetwork(out, net);
    Require(bool(out), "saving to a string stream succeeds");
    return out.str();
}

// The bytes with their third line replaced by a finite rate.
std::string WithFiniteRate(std::string_view bytes)
{
    const std::size_t first = bytes.find('\n');
    const std::size_t second = bytes.find('\n', first + 1);
    const std::size_t third = bytes.find('\n', second + 1);
    Require(third != std::string_view::npos, "a RangeError comes from a text of at least three lines");
    return std::string(bytes.substr(0, second + 1)) + "rate 0.5" + std::string(bytes.substr(third));
}

template <typename Intermediate>
void ReadBack(std::string_view bytes, std::ios_base::iostate exceptions)
{
    std::istringstream in{std::string(bytes)};
    in.exceptions(exceptions);
    std::string saved;
    try {
        saved = Save(brelvik::LoadNetwork<Intermediate>(in));
    } catch (const brelvik::LoadError&) {
        return;
    } catch (const brelvik::RangeError&) {
        std::istringstream finite(WithFiniteRate(bytes));
        Require(brelvik::LoadNetwork<Intermediate>(finite).LearningRate() == 0.5,
                "a RangeError comes only from the rate");
        return;
    }
    // The first save fixes every NaN's payload; from then on the text is stable.
    std::istringstream again(saved);
    Require(Save(brelvik::LoadNetwork<Intermediate>(again)) == saved, "a saved network reads back the same");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadBack<long double>(bytes, std::ios_base::goodbit);
    ReadBack<double>(bytes, std::ios_base::failbit | std::ios_base::badbit | std::ios_base::eofbit);
    return 0;
}
