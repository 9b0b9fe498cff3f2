#pragma once

#include <exception>
#include <functional>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "brelvik/errors.h"

namespace brelvik::test {

// An action expected to raise an error of exactly `type` with `message`.
struct ErrorCase {
    std::string name;
    std::function<void()> action;
    const std::type_info& type;
    std::string message;
};

// Runs the action and expects its error, caught as any standard exception
// (the library's and the data readers'), to have exactly the case's type and
// message.
inline void ExpectError(const ErrorCase& error)
{
    SCOPED_TRACE(error.name);
    try {
        error.action();
        ADD_FAILURE() << "no error raised";
    } catch (const std::exception& raised) {
        EXPECT_EQ(error.type, typeid(raised)) << typeid(raised).name();
        EXPECT_EQ(error.message, raised.what());
    }
}

}  // namespace brelvik::test
