#pragma once

#include <vyr/Export.h>

#include <stdexcept>

namespace vyrStream {

/// What an archive throws when it refuses a call or cannot make sense of its input.
class VYR_EXPORT ArchiveException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vyrStream
