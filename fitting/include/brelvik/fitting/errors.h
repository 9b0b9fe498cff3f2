#pragma once

// The fitting library's errors. A DataError is a brelvik::Error, so that one
// catch serves a program; Interrupted is not an error of the data but the
// user's stop, and stays apart so that it is never mistaken for one.

#include <stdexcept>
#include <string>

#include "brelvik/errors.h"
#include "brelvik/quoted_text.h"  // Quoted, for the messages that show a cell

namespace brelvik::fitting {

// Bad data: the message names the file and, where there is one, the line and
// the column ("data.csv line 4, column 2 (width): 'x' is not a number").
// The message says where already, so Detail() is the message too.
class DataError : public Error {
public:
    explicit DataError(const std::string& message) : Error(message, message) {}
};

// Reading stopped because ReadOptions::interrupted said so.
class Interrupted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace brelvik::fitting
