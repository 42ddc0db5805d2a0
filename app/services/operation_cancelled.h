#pragma once
// The one failure every cancelled service operation ends with, whichever engine stage it was in
// (waiting for its worker, converting, downloading): callers tell a stop they asked for from a
// real failure by this type alone.

#include <stdexcept>

namespace qv::app {

class OperationCancelled : public std::runtime_error {
  public:
    OperationCancelled() : std::runtime_error("Operation cancelled.") {}
};

}  // namespace qv::app
