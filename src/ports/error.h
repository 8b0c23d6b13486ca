// The error value every fallible operation returns: a code for logic, a message for people.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace orvanta {

struct Error {
  std::string code;
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string code, std::string message) {
  return std::unexpected<Error>(Error{std::move(code), std::move(message)});
}

}  // namespace orvanta
