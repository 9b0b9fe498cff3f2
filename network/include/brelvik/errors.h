#pragma once

#include <stdexcept>
#include <string>

namespace brelvik {

// Base of every error the library raises. what() is the message a user
// sees, as the window shows it; Detail() says in English where the error
// arose, for a program or a log to show beside it.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, const std::string& detail) : std::runtime_error(message), detail_(detail) {}

    // The operation and what was wrong with the index (and its valid range),
    // the value or the text, for example "SetInput: index 12 outside 0..9".
    const char* Detail() const noexcept { return detail_.what(); }

private:
    std::runtime_error detail_;  // a string whose copy cannot throw
};

// A checked 32-bit integer product overflowed (block sizes of a network).
class IntegerOverflow : public Error {
public:
    explicit IntegerOverflow(const std::string& detail) : Error("Integer-Überlauf", detail) {}
};

// A size or an index lies outside the range it may take.
class RangeError : public Error {
public:
    explicit RangeError(const std::string& detail) : Error("Bereichsüberschreitung", detail) {}
};

// A block of memory could not be obtained.
class OutOfMemory : public Error {
public:
    explicit OutOfMemory(const std::string& detail) : Error("Speicher reicht nicht aus", detail) {}
};

// A floating-point result exceeded the range of its format.
class FloatOverflow : public Error {
public:
    explicit FloatOverflow(const std::string& detail) : Error("Überlauf bei Fließkommaoperation", detail) {}
};

// A saved network could not be read; the message says what and where, and
// the detail names the operation too ("LoadNetwork: line 5: ...").
class LoadError : public Error {
public:
    LoadError(const std::string& operation, const std::string& message) : Error(message, operation + ": " + message) {}
};

}  // namespace brelvik
