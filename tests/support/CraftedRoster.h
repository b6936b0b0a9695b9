#pragma once
// Roster texts (without the store's "00" header) for measuring the roster's lookups: ordinary ones,
// and crafted ones whose keys all fall into one bucket of an unseeded hash table reserved for them
// (the standard library's identity hash of integers, with the bucket count that reserve picks):
// the worst case a file can hand such an index.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unordered_set>

namespace CraftedRoster {

// The bucket count of an unseeded standard hash table reserved for n keys.
inline std::uint64_t BucketsFor(std::size_t n) {
  std::unordered_set<std::uint64_t> table;
  table.reserve(n);
  return table.bucket_count();
}

inline std::string PlayerLine(std::int64_t id) {
  return "1\t" + std::to_string(id) + "\t選手" + std::to_string(id) + "\t1\r";
}

// The header and n players. Crafted: every ID a multiple of the bucket count, so that a table of
// IDs puts all of them into bucket 0.
inline std::string Players(int n, bool crafted) {
  const std::uint64_t step = crafted ? BucketsFor(n) : 1;
  if (step * n > INT_MAX) std::abort();  // IDs beyond the file's range would read as others
  std::string text = "0\t1\t0\r1\t0\t権兵衛\t0\r";
  for (int k = 1; k <= n; ++k) text += PlayerLine(static_cast<std::int64_t>(step * k));
  return text;
}

// The header and n records of distinct pairings of game type 0. Crafted: every pairing's key
// ID0 * 2^32 + ID1 is a multiple of the bucket count.
inline std::string Records(int n, bool crafted) {
  std::string text = "0\t1\t0\r";
  auto record = [&text](std::int64_t id0, std::int64_t id1) {
    text += "2\t" + std::to_string(id0) + "\t" + std::to_string(id1) + "\t0\t1\t2\t3\r";
  };
  if (!crafted) {
    for (int i = 0; i < n; ++i) record(1 + i / 1000, 1 + i % 1000);
    return text;
  }
  const std::uint64_t buckets = BucketsFor(n);
  const std::uint64_t high = (std::uint64_t{1} << 32) % buckets;
  int made = 0;
  for (std::uint64_t id0 = 1; made < n; ++id0) {
    for (std::uint64_t id1 = (buckets - id0 * high % buckets) % buckets; id1 <= INT_MAX && made < n;
         id1 += buckets, ++made)
      record(static_cast<std::int64_t>(id0), static_cast<std::int64_t>(id1));
  }
  return text;
}

}  // namespace CraftedRoster
