/*
 * Hands out random fractions, taking queued values first and drawing from the generator once the
 * queue is empty. Both live in function-local statics, made on first use.
 */
#include "core/random.h"

#include <chrono>
#include <deque>
#include <random>

namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}
std::deque<double>& Script() {
  static std::deque<double> script;
  return script;
}
}  // namespace

double Rnd() {
  if (!Script().empty()) {
    const double v = Script().front();
    Script().pop_front();
    return v;
  }
  return std::uniform_real_distribution<double>(0.0, 1.0)(Engine());
}

void Randomize() {
  // Reseeding leaves the script alone, so queued values still come first.
  Engine().seed(
      static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

// Replaces whatever was left of an earlier script.
void ScriptRandom(std::vector<double> values) { Script().assign(values.begin(), values.end()); }

void ClearRandomScript() { Script().clear(); }
