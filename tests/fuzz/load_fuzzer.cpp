// Reads arbitrary bytes as a saved network. Reading may fail only with
// LoadError; a network that is read must save to text that reads back to the
// same network. Any other exception, a broken promise or a sanitizer report
// is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

template <typename Intermediate>
void ReadBack(std::string_view bytes)
{
    std::istringstream in{std::string(bytes)};
    std::string saved;
    try {
        saved = Save(brelvik::LoadNetwork<Intermediate>(in));
    } catch (const brelvik::LoadError&) {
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
    ReadBack<long double>(bytes);
    ReadBack<double>(bytes);
    return 0;
}
