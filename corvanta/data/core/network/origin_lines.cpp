/*
 * Looks up or creates an origin's line and frees a running slot, marking the origin ready for
 * fillFreeSlots when transfers wait in its line.
 */
#include "corvanta/data/core/network/origin_lines.h"

#include <algorithm>

namespace corvanta::curl_transport {

OriginLines::Line& OriginLines::lineOf(const std::string& origin) {
  auto found = lines_.find(origin);
  if (found != lines_.end()) return found->second;
  if (lines_.size() >= kKeptLines) {
    // Drops only idle lines; when every line is busy, the map grows past kKeptLines.
    std::erase_if(lines_, [](const auto& entry) { return entry.second.waiting.empty() && entry.second.running == 0; });
  }
  return lines_.try_emplace(origin).first->second;
}

void OriginLines::release(const std::string& origin) {
  auto found = lines_.find(origin);
  if (found == lines_.end()) return;
  --found->second.running;
  if (!found->second.waiting.empty() && std::find(ready_.begin(), ready_.end(), origin) == ready_.end()) {
    ready_.push_back(origin);
  }
}

}  // namespace corvanta::curl_transport
