// A channel through time, as a graph draws it from either kind of data: the
// place of each point along the horizontal axis, its value, and the record or
// stored frame it comes from. WOD records and capture frames both give one,
// and the graph reads nothing else of them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <vector>

namespace pindaro {

struct TimeSeries {
  // Point k lies at x[k]; with no places kept, at k itself (records, one
  // apart, with nothing to store).
  std::vector<double> x;  // none smaller than the one before
  std::vector<double> y;  // finite, as drawn
  // The record or stored frame (from 0) of point k; with none kept, k itself.
  std::vector<std::int64_t> item;
  // Consecutive points further apart than this are not joined.
  double breakGap = std::numeric_limits<double>::infinity();

  std::size_t size() const { return y.size(); }
  bool empty() const { return y.empty(); }
  double Place(std::size_t k) const { return x.empty() ? static_cast<double>(k) : x[k]; }
  std::int64_t Item(std::size_t k) const { return item.empty() ? static_cast<std::int64_t>(k) : item[k]; }
  // The first point at or after `place`, and the first after it.
  std::size_t LowerBound(double place) const {
    if (!x.empty()) return static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), place) - x.begin());
    return Bound(std::ceil(place));
  }
  std::size_t UpperBound(double place) const {
    if (!x.empty()) return static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), place) - x.begin());
    return Bound(std::floor(place) + 1);
  }
  // A point at a place, from a record or frame.
  void Add(double at, double value, std::int64_t from) {
    x.push_back(at);
    y.push_back(value);
    item.push_back(from);
  }
  // Adds `more` (in order itself) after the points held: a merge only where
  // it reaches back, so a series growing in time order costs its new points.
  void Append(const TimeSeries& more) {
    const auto held = static_cast<std::ptrdiff_t>(x.size());
    x.insert(x.end(), more.x.begin(), more.x.end());
    y.insert(y.end(), more.y.begin(), more.y.end());
    item.insert(item.end(), more.item.begin(), more.item.end());
    if (held > 0 && !more.empty() && more.x.front() < x[static_cast<std::size_t>(held) - 1]) Sort();
  }
  // Puts the points in the order of their places, points of one place as
  // they came.
  void Sort() {
    if (std::is_sorted(x.begin(), x.end())) return;
    std::vector<std::size_t> order(x.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return x[a] < x[b]; });
    TimeSeries sorted;
    for (const std::size_t k : order) sorted.Add(x[k], y[k], item[k]);
    x.swap(sorted.x);
    y.swap(sorted.y);
    item.swap(sorted.item);
  }

 private:
  std::size_t Bound(double k) const {
    if (!(k > 0)) return 0;
    return k >= static_cast<double>(y.size()) ? y.size() : static_cast<std::size_t>(k);
  }
};

// Ten times the median of the spacings between consecutive points that are
// apart at all: a channel heard every 10 s breaks where 100 s went by without
// it. Without two points apart, nothing breaks.
inline double BreakGapOf(const std::vector<double>& x) {
  std::vector<double> spacings;
  spacings.reserve(x.size());
  for (std::size_t k = 1; k < x.size(); ++k)
    if (x[k] > x[k - 1]) spacings.push_back(x[k] - x[k - 1]);
  if (spacings.empty()) return std::numeric_limits<double>::infinity();
  const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>(spacings.size() / 2);
  std::nth_element(spacings.begin(), middle, spacings.end());
  return 10 * *middle;
}

}  // namespace pindaro
