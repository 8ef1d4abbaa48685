#pragma once

#include <functional>
#include <istream>
#include <string>

#include "host/command_dispatcher.h"

namespace zeltor {

// Reads one call per line, {"id": <number>, "cmd": "<name>", "args": {...}}, and writes one answer
// per line, {"id": n, "ok": true, "value": v} or {"id": n, "ok": false, "error": "text"}, in the
// order the bodies finish. A line that is no such call gets an error answer (id null when it has
// none). Returns at the end of input once every call in flight is answered.
void serve_call_lines(std::istream& in, const std::function<void(const std::string& line)>& write_line,
                      CommandDispatcher& dispatcher);

}  // namespace zeltor
