#pragma once

// A locale whose decimal mark is a comma, German as a desktop sets it, made
// for the test by glibc's localedef into a folder of its own (LOCPATH), so
// that no locale need be installed on the machine, only its sources (Debian's
// locales). While the object lives the process runs in it, as a program does
// whose toolkit set the user's locale.
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace brelvik::testing_support {

class CommaLocale {
public:
    CommaLocale() : folder_(::testing::TempDir() + "comma-locale." + std::to_string(getpid()))
    {
        std::filesystem::create_directories(folder_);
        const std::string make = "localedef -i de_DE -f UTF-8 '" + folder_ + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (std::system(make.c_str()) == 0) {
            setenv("LOCPATH", folder_.c_str(), 1);
            set_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        std::filesystem::remove_all(folder_);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // Whether the process now writes "0,5" for printf's "%.1f" of 0.5.
    bool Set() const { return set_ && std::string(std::localeconv()->decimal_point) == ","; }

private:
    std::string folder_;
    bool set_ = false;
};

}  // namespace brelvik::testing_support
