#pragma once

#include <string>

namespace zeltor {

// The operating system's text for an errno value, followed by its code: "No such file (os error 2)".
std::string os_error_text(int error_number);

}  // namespace zeltor
