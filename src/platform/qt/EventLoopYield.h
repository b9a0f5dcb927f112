#pragma once

namespace velmar {

// Lets Yield() run the Qt event loop, so windows stay responsive in long loops.
class EventLoopYield {
 public:
  // Events are processed at most every kIntervalMs, which keeps a loop of many
  // small items from spending its time in the event loop.
  static constexpr int kIntervalMs = 20;

  static void install();
};

}  // namespace velmar
