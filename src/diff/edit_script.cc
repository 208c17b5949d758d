#include "diff/edit_script.h"

#include <algorithm>
#include <unordered_map>

namespace callsift::diff {

namespace {

class Matcher {
 public:
  Matcher(std::span<const uint64_t> old_keys, std::span<const uint64_t> new_keys,
          const KeysMatch& same)
      : old_(old_keys), new_(new_keys), same_(same) {}
  bool operator()(size_t i, size_t j) const { return old_[i] == new_[j] && same_(i, j); }

 private:
  std::span<const uint64_t> old_;
  std::span<const uint64_t> new_;
  const KeysMatch& same_;
};

}  // namespace

std::optional<std::vector<Edit>> ShortestEditScript(std::span<const uint64_t> old_keys,
                                                    std::span<const uint64_t> new_keys,
                                                    size_t max_cost, const KeysMatch& same) {
  const Matcher match(old_keys, new_keys, same);
  const int64_t n = static_cast<int64_t>(old_keys.size());
  const int64_t m = static_cast<int64_t>(new_keys.size());
  const int64_t limit = std::min<int64_t>(n + m, static_cast<int64_t>(max_cost));

  // v[k + limit + 1]: the furthest old position reached on diagonal k
  // (old - new). trace[d] keeps v over diagonals -d..d after step d.
  std::vector<int64_t> v(static_cast<size_t>(2 * limit + 3), 0);
  const int64_t base = limit + 1;
  std::vector<std::vector<int32_t>> trace;
  int64_t cost = -1;
  for (int64_t d = 0; d <= limit && cost < 0; ++d) {
    for (int64_t k = -d; k <= d; k += 2) {
      int64_t x = (k == -d || (k != d && v[base + k - 1] < v[base + k + 1])) ? v[base + k + 1]
                                                                             : v[base + k - 1] + 1;
      int64_t y = x - k;
      while (x < n && y < m && match(static_cast<size_t>(x), static_cast<size_t>(y))) {
        ++x;
        ++y;
      }
      v[base + k] = x;
      if (x >= n && y >= m) cost = d;
    }
    std::vector<int32_t> row(static_cast<size_t>(2 * d + 1));
    for (int64_t k = -d; k <= d; ++k)
      row[static_cast<size_t>(k + d)] = static_cast<int32_t>(v[base + k]);
    trace.push_back(std::move(row));
  }
  if (cost < 0) return std::nullopt;

  // Back from the end: each step undoes a snake and the edit before it.
  std::vector<Edit> script;
  script.reserve(static_cast<size_t>(std::max(n, m) + cost));
  int64_t x = n;
  int64_t y = m;
  for (int64_t d = cost; d > 0; --d) {
    const std::vector<int32_t>& before = trace[static_cast<size_t>(d - 1)];
    auto at = [&](int64_t k) { return int64_t{before[static_cast<size_t>(k + d - 1)]}; };
    const int64_t k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const int64_t previous_k = down ? k + 1 : k - 1;
    const int64_t previous_x = at(previous_k);
    const int64_t previous_y = previous_x - previous_k;
    while (x > previous_x + (down ? 0 : 1) && y > previous_y + (down ? 1 : 0)) {
      --x;
      --y;
      script.push_back({EditKind::kEqual, static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
    }
    if (down) {
      script.push_back({EditKind::kInsert, static_cast<uint32_t>(previous_x),
                        static_cast<uint32_t>(previous_y)});
    } else {
      script.push_back({EditKind::kDelete, static_cast<uint32_t>(previous_x),
                        static_cast<uint32_t>(previous_y)});
    }
    x = previous_x;
    y = previous_y;
  }
  while (x > 0 && y > 0) {
    --x;
    --y;
    script.push_back({EditKind::kEqual, static_cast<uint32_t>(x), static_cast<uint32_t>(y)});
  }
  std::reverse(script.begin(), script.end());
  return script;
}

std::optional<StepPoint> FindNextMatchingRun(std::span<const uint64_t> old_keys,
                                             std::span<const uint64_t> new_keys, size_t run,
                                             const KeysMatch& same) {
  const Matcher match(old_keys, new_keys, same);
  if (run == 0) run = 1;
  // A run must hold `run` keys, or reach the end of both sequences together.
  auto runs_from = [&](size_t i, size_t j) {
    size_t length = 0;
    while (length < run && i + length < old_keys.size() && j + length < new_keys.size() &&
           match(i + length, j + length)) {
      ++length;
    }
    return length == run ||
           (length > 0 && i + length == old_keys.size() && j + length == new_keys.size());
  };
  std::unordered_multimap<uint64_t, size_t> new_at;
  new_at.reserve(new_keys.size());
  for (size_t j = 0; j < new_keys.size(); ++j) new_at.emplace(new_keys[j], j);
  std::optional<StepPoint> best;
  for (size_t i = 0; i < old_keys.size(); ++i) {
    if (best && i >= best->old_index + best->new_index) break;
    const auto [first, last] = new_at.equal_range(old_keys[i]);
    for (auto it = first; it != last; ++it) {
      const size_t j = it->second;
      if (best && i + j >= best->old_index + best->new_index) continue;
      if (runs_from(i, j)) best = StepPoint{i, j};
    }
  }
  return best;
}

}  // namespace callsift::diff
