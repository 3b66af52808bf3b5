#pragma once
// The transport's lines, one per origin (scheme, host and port): at most maxActive transfers of
// an origin run at once, the later ones wait in its line holding no connection, no libcurl handle
// and no thread. A peer that hangs fills only its own line; other services are never queued
// behind it. Not thread-safe: the engine uses it under its lock.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corvanta/data/core/network/curl_transfer.h"

namespace corvanta::curl_transport {

class OriginLines {
 public:
  // Idle lines kept for their origins' next requests; only a host that talks to more origins
  // lets them go.
  static constexpr std::size_t kKeptLines = 64;

  explicit OriginLines(std::size_t maxActive) : maxActive_(maxActive) {}

  // Hands the transfer to `start` (which answers whether it started) when its line has a free
  // slot and nobody waits in it; otherwise it joins the line. True when it was handed on.
  template <class Start>
  bool admit(std::unique_ptr<Transfer> transfer, Start&& start) {
    Line& line = lineOf(transfer->origin);
    if (line.running < maxActive_ && line.waiting.empty()) {
      if (start(std::move(transfer))) ++line.running;
      return true;
    }
    line.waiting.push_back(std::move(transfer));
    return false;
  }

  // A running transfer of `origin` ended: its slot is free for the next in line.
  void release(const std::string& origin);

  // Whether a line with transfers waiting has a free slot.
  bool anyReady() const noexcept { return !ready_.empty(); }

  // Hands the transfers that may start now to `start`, in their lines' order.
  template <class Start>
  void fillFreeSlots(Start&& start) {
    std::vector<std::string> origins;
    origins.swap(ready_);
    for (const auto& origin : origins) {
      auto found = lines_.find(origin);
      if (found == lines_.end()) continue;
      auto& line = found->second;
      while (line.running < maxActive_ && !line.waiting.empty()) {
        auto next = std::move(line.waiting.front());
        line.waiting.pop_front();
        if (start(std::move(next))) ++line.running;
      }
    }
  }

  // Goes through the waiting transfers: those `ends` answers true for (it has settled them, or
  // they were cancelled) leave their line. True when some still wait.
  template <class Ends>
  bool sweep(Ends&& ends) {
    bool anyWaiting = false;
    for (auto& [origin, line] : lines_) {
      std::erase_if(line.waiting, [&](std::unique_ptr<Transfer>& transfer) { return ends(*transfer); });
      anyWaiting = anyWaiting || !line.waiting.empty();
    }
    return anyWaiting;
  }

  // Empties every line, handing each waiting transfer to `each`.
  template <class Each>
  void clear(Each&& each) {
    for (auto& [origin, line] : lines_) {
      for (auto& transfer : line.waiting) each(*transfer);
    }
    lines_.clear();
    ready_.clear();
  }

 private:
  struct Line {
    std::deque<std::unique_ptr<Transfer>> waiting;
    std::size_t running = 0;
  };

  Line& lineOf(const std::string& origin);

  std::size_t maxActive_;
  std::unordered_map<std::string, Line> lines_;  // by origin
  std::vector<std::string> ready_;               // origins whose line may start more
};

}  // namespace corvanta::curl_transport
