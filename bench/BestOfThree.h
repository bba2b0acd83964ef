#pragma once
// The timing of the bench programs that are no Google benchmarks.

#include <chrono>
#include <functional>

// The seconds one run of action takes.
inline double Seconds(const std::function<void()>& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The best of three runs of action, in seconds.
inline double BestOfThree(const std::function<void()>& action) {
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const double took = Seconds(action);
    if (run == 0 || took < best) best = took;
  }
  return best;
}
