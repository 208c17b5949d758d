#include "diff/edit_script.h"

#include <algorithm>
#include <utility>

namespace callsift::diff {

namespace {

// The first reach of the search for a run of matches.
constexpr size_t kFirstReach = 64;

// The hash of each run of `run` keys that starts before `end`, with where it
// starts, in order of the start.
void RunHashes(std::span<const uint64_t> keys, size_t run, size_t end,
               std::vector<std::pair<uint64_t, size_t>>& out) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  out.clear();
  if (keys.size() < run) return;
  end = std::min(end, keys.size() - run + 1);
  uint64_t leaving = 1;  // kMultiplier to the power run - 1
  for (size_t t = 1; t < run; ++t) leaving *= kMultiplier;
  uint64_t hash = 0;
  for (size_t t = 0; t < run; ++t) hash = hash * kMultiplier + keys[t];
  for (size_t start = 0; start < end; ++start) {
    if (start > 0) hash = (hash - keys[start - 1] * leaving) * kMultiplier + keys[start + run - 1];
    out.emplace_back(hash, start);
  }
}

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

namespace {

// The keys that occur once in `keys`, with their places, by key.
std::vector<std::pair<uint64_t, size_t>> UniqueKeys(std::span<const uint64_t> keys) {
  std::vector<std::pair<uint64_t, size_t>> sorted;
  sorted.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) sorted.emplace_back(keys[i], i);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::pair<uint64_t, size_t>> unique;
  for (size_t i = 0; i < sorted.size();) {
    size_t end = i + 1;
    while (end < sorted.size() && sorted[end].first == sorted[i].first) ++end;
    if (end == i + 1) unique.push_back(sorted[i]);
    i = end;
  }
  return unique;
}

}  // namespace

std::optional<std::vector<Edit>> UniqueAnchoredScript(std::span<const uint64_t> old_keys,
                                                      std::span<const uint64_t> new_keys,
                                                      size_t max_cost, const KeysMatch& same) {
  const Matcher match(old_keys, new_keys, same);
  // The pairs of places of keys unique on both sides, in OLD's order.
  const auto old_unique = UniqueKeys(old_keys);
  const auto new_unique = UniqueKeys(new_keys);
  std::vector<std::pair<size_t, size_t>> pairs;
  for (size_t a = 0, b = 0; a < old_unique.size() && b < new_unique.size();) {
    if (old_unique[a].first < new_unique[b].first) {
      ++a;
    } else if (new_unique[b].first < old_unique[a].first) {
      ++b;
    } else {
      if (match(old_unique[a].second, new_unique[b].second)) {
        pairs.emplace_back(old_unique[a].second, new_unique[b].second);
      }
      ++a;
      ++b;
    }
  }
  std::sort(pairs.begin(), pairs.end());
  // The longest run of pairs whose NEW places rise too, by patience: the
  // smallest last NEW place of a run of each length, and each pair's
  // predecessor.
  std::vector<size_t> tails;  // indices into pairs
  std::vector<size_t> before(pairs.size(), SIZE_MAX);
  for (size_t p = 0; p < pairs.size(); ++p) {
    const auto at = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                     [&](size_t t, size_t j) { return pairs[t].second < j; });
    if (at != tails.begin()) before[p] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(p);
    } else {
      *at = p;
    }
  }
  std::vector<std::pair<size_t, size_t>> anchors;
  for (size_t p = tails.empty() ? SIZE_MAX : tails.back(); p != SIZE_MAX; p = before[p]) {
    anchors.push_back(pairs[p]);
  }
  std::reverse(anchors.begin(), anchors.end());
  anchors.emplace_back(old_keys.size(), new_keys.size());  // the end, as a last stop

  std::vector<Edit> script;
  size_t i = 0;
  size_t j = 0;
  for (const auto& [anchor_i, anchor_j] : anchors) {
    const auto stretch =
        ShortestEditScript(old_keys.subspan(i, anchor_i - i), new_keys.subspan(j, anchor_j - j),
                           max_cost, [&](size_t a, size_t b) { return same(i + a, j + b); });
    if (!stretch) return std::nullopt;
    for (const Edit& edit : *stretch) {
      script.push_back({edit.kind, static_cast<uint32_t>(edit.old_index + i),
                        static_cast<uint32_t>(edit.new_index + j)});
    }
    if (anchor_i < old_keys.size()) {
      script.push_back(
          {EditKind::kEqual, static_cast<uint32_t>(anchor_i), static_cast<uint32_t>(anchor_j)});
    }
    i = anchor_i + 1;
    j = anchor_j + 1;
  }
  return script;
}

std::optional<StepPoint> FindNextMatchingRun(std::span<const uint64_t> old_keys,
                                             std::span<const uint64_t> new_keys, size_t run,
                                             const KeysMatch& same) {
  const Matcher match(old_keys, new_keys, same);
  if (run == 0) run = 1;
  const size_t n = old_keys.size();
  const size_t m = new_keys.size();
  auto runs_from = [&](size_t i, size_t j) {
    for (size_t t = 0; t < run; ++t) {
      if (!match(i + t, j + t)) return false;
    }
    return true;
  };
  // Fewer keys passed on both sides together; among as few, fewer on the
  // old side.
  auto closer = [](const StepPoint& a, const std::optional<StepPoint>& b) {
    return !b || a.old_index + a.new_index < b->old_index + b->new_index ||
           (a.old_index + a.new_index == b->old_index + b->new_index && a.old_index < b->old_index);
  };
  // A run cut short by the end of both sequences at once: the longest
  // common tail shorter than a run, which is the closest of them.
  size_t tail = 0;
  while (tail + 1 < run && tail < n && tail < m && match(n - 1 - tail, m - 1 - tail)) ++tail;

  // Searched among the nearest keys first, then twice as far each time: a
  // place with fewer keys passed than the reach lies within it, so the cost
  // follows the distance to the place found, not the lengths. The runs are
  // looked up by a hash of their keys, so that keys that match often but
  // seldom run together cost no more than keys that never match.
  std::vector<std::pair<uint64_t, size_t>> new_runs;
  for (size_t reach = kFirstReach;; reach *= 2) {
    const size_t old_end = std::min(reach, n);
    const size_t new_end = std::min(reach, m);
    RunHashes(new_keys, run, new_end, new_runs);
    std::sort(new_runs.begin(), new_runs.end());
    std::optional<StepPoint> best;
    if (tail > 0 && n - tail < old_end && m - tail < new_end) best = StepPoint{n - tail, m - tail};
    std::vector<std::pair<uint64_t, size_t>> old_runs;
    RunHashes(old_keys, run, old_end, old_runs);
    for (const auto& [hash, i] : old_runs) {
      if (best && i >= best->old_index + best->new_index) break;
      auto it = std::lower_bound(new_runs.begin(), new_runs.end(), std::pair{hash, size_t{0}});
      for (; it != new_runs.end() && it->first == hash; ++it) {
        const StepPoint point{i, it->second};
        if (!closer(point, best)) break;
        if (runs_from(i, it->second)) {
          best = point;
          break;
        }
      }
    }
    if ((best && best->old_index + best->new_index < reach) || (old_end == n && new_end == m)) {
      return best;
    }
  }
}

}  // namespace callsift::diff
