// Saving a network to a file and reading it back, by path.
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "brelvik/atomic_file.h"
#include "brelvik/storage.h"

namespace brelvik {

template <typename I>
void SaveNetworkFile(const std::string& path, const TBrelvikOf<I>& net)
{
    // The network goes into the file's stream before Finish and Replace run, in that order; if
    // SaveNetwork throws, neither runs.
    AtomicFile file(path);
    SaveNetwork(file.Stream(), net);
    file.Finish();
    file.Replace();
}

template <typename I>
TBrelvikOf<I> LoadNetworkFile(const std::string& path)
{
    const auto cannotOpen = [&path](int error) {
        return LoadError("LoadNetworkFile", "cannot open " + path + ": " + std::generic_category().message(error));
    };
    std::error_code status;
    // The error_code overload does not throw: a path that cannot be examined gives false and is
    // left to the open below.
    if (std::filesystem::is_directory(path, status)) {
        throw cannotOpen(EISDIR);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed open need not set errno, so 0 becomes EIO and the message still names an error.
        throw cannotOpen(errno != 0 ? errno : EIO);
    }
    try {
        return LoadNetwork<I>(in);
    } catch (const LoadError& error) {
        throw LoadError("LoadNetworkFile", path + ": " + error.what());
    }
}

template void SaveNetworkFile(const std::string&, const TBrelvik&);
template void SaveNetworkFile(const std::string&, const TBrelvikDouble&);
template TBrelvik LoadNetworkFile<long double>(const std::string&);
template TBrelvikDouble LoadNetworkFile<double>(const std::string&);

}  // namespace brelvik
