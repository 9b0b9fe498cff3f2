#pragma once

#include <stdexcept>
#include <string>

namespace brelvik {

// Base of every error the library raises; what() is the message a user sees.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A checked 32-bit integer product overflowed (block sizes of a network).
class IntegerOverflow : public Error {
public:
    IntegerOverflow() : Error("Integer-Überlauf") {}
};

// A size or an index lies outside the range it may take.
class RangeError : public Error {
public:
    RangeError() : Error("Bereichsüberschreitung") {}
};

// A block of memory could not be obtained.
class OutOfMemory : public Error {
public:
    OutOfMemory() : Error("Speicher reicht nicht aus") {}
};

// A floating-point result exceeded the range of its format.
class FloatOverflow : public Error {
public:
    FloatOverflow() : Error("Überlauf bei Fließkommaoperation") {}
};

// A saved network could not be read; the message says what and where.
class LoadError : public Error {
public:
    using Error::Error;
};

}  // namespace brelvik
