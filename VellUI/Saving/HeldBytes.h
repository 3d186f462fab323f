#pragma once

// An encoded document shared between the UI thread and the threads that write it. The last holder to let
// go frees it; when that is the UI thread and the encoding is large, it is freed on another thread, since
// giving back tens of megabytes of pages is work the thread that paints need not wait for.

#include <memory>
#include <string>

namespace vell {

std::shared_ptr<const std::string> heldBytes(std::string bytes);

} // namespace vell
