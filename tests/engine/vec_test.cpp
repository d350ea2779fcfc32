// Vec<T>: elements survive growth whichever way they move, and every element built is destroyed once.
#include "syntax/vec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "syntax/token.h"

namespace qv {
namespace {

/// Counts live instances; owns a heap block so that a bytewise move or a double destroy shows.
struct Tracked {
  static inline int live = 0;
  std::string name;
  Tracked() : Tracked("default") {}
  explicit Tracked(std::string n) : name(std::move(n)) { ++live; }
  Tracked(const Tracked& o) : name(o.name) { ++live; }
  Tracked(Tracked&& o) noexcept : name(std::move(o.name)) { ++live; }
  Tracked& operator=(const Tracked&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --live; }
  bool operator==(const Tracked& o) const { return name == o.name; }
};

/// Short strings live inside the std::string (moving them by bytes would leave a pointer to the
/// old storage), long ones on the heap.
std::string text(int i) { return i % 2 == 0 ? std::to_string(i) : std::string(40, 'a') + std::to_string(i); }

template <class V>
std::string joined(const V& v) {
  std::string out;
  for (const auto& x : v) out += x.name + ",";
  return out;
}

TEST(Vec, GrowthKeepsElementsOfEitherKind) {
  Vec<Tracked> owned;
  Vec<std::uint32_t> plain;
  for (int i = 0; i < 1000; ++i) {
    if (i % 3 == 0) {
      owned.emplace_back(text(i));
    } else {
      owned.push_back(Tracked(text(i)));
    }
    plain.push_back(static_cast<std::uint32_t>(i * 7));
  }
  ASSERT_EQ(owned.size(), 1000u);
  ASSERT_EQ(plain.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(owned[i].name, text(i));
    EXPECT_EQ(plain[i], static_cast<std::uint32_t>(i * 7));
  }
  EXPECT_EQ(Tracked::live, 1000);
  owned = {};
  EXPECT_EQ(Tracked::live, 0);

  // Past 16 KiB, bytewise growth reallocates in place where it can: the bytes still follow.
  for (std::uint32_t i = 1000; i < 20000; ++i) plain.push_back(i * 7);
  const Vec<std::uint32_t> copy = plain;
  bool kept = true;
  for (std::uint32_t i = 0; i < 20000; ++i) kept = kept && plain[i] == i * 7 && copy[i] == i * 7;
  EXPECT_TRUE(kept);
}

TEST(Vec, AppendingItsOwnElementWhileFull) {
  Vec<Tracked> v;
  v.emplace_back(text(1));
  int while_full = 0;  // pushes that move the storage their argument is in
  for (int i = 0; i < 100; ++i) {
    while_full += v.size() == v.capacity();
    if (i % 2 == 0) {
      v.push_back(v.back());
    } else {
      v.emplace_back(v[0]);
    }
  }
  EXPECT_GE(while_full, 4);
  for (const Tracked& t : v) EXPECT_EQ(t.name, text(1));
  Vec<Token> tokens{Token{}};
  tokens[0].extent = 5;
  for (int i = 0; i < 5; ++i) tokens.push_back(tokens.back());
  for (const Token& t : tokens) EXPECT_EQ(t.extent, 5u);
}

TEST(Vec, ResizeAndAssign) {
  Vec<Tracked> v(3);
  EXPECT_EQ(joined(v), "default,default,default,");
  v.resize(1);
  v.resize(3, Tracked("x"));
  EXPECT_EQ(joined(v), "default,x,x,");
  v.assign(2, v[1]);
  EXPECT_EQ(joined(v), "x,x,");
  v.resize(40, v[0]);  // grows past the storage the value is in
  EXPECT_EQ(v.size(), 40u);
  EXPECT_EQ(v[39].name, "x");
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(Tracked::live, 0);

  Vec<bool> flags(4, true);
  flags.resize(1);
  flags.resize(3);  // value-initialised, not what was there before
  EXPECT_TRUE((flags == Vec<bool>{true, false, false}));
}

TEST(Vec, InsertRanges) {
  struct Row {
    const char* name;
    std::size_t at;
    Vec<std::uint32_t> expected;
  };
  const Row rows[] = {
      {"at the end", 3, {1, 2, 3, 7, 8}},
      {"at the start", 0, {7, 8, 1, 2, 3}},
      {"in the middle", 1, {1, 7, 8, 2, 3}},
  };
  const Vec<std::uint32_t> extra{7, 8};
  for (const Row& row : rows) {
    Vec<std::uint32_t> v{1, 2, 3};
    const std::uint32_t* at = v.insert(v.begin() + row.at, extra.begin(), extra.end());
    EXPECT_EQ(*at, 7u) << row.name;
    EXPECT_TRUE(v == row.expected) << row.name;
  }
  const Vec<std::uint32_t> empty;
  Vec<std::uint32_t> none;  // neither has storage: their pointers are null
  none.insert(none.begin(), empty.begin(), empty.end());
  EXPECT_TRUE(none.empty());
  for (const Row& row : rows) {  // the same, element by element
    Vec<Tracked> v{Tracked("1"), Tracked("2"), Tracked("3")};
    const Vec<Tracked> more{Tracked("7"), Tracked("8")};
    v.insert(v.begin() + row.at, more.begin(), more.end());
    std::string expected;
    for (std::uint32_t x : row.expected) expected += std::to_string(x) + ",";
    EXPECT_EQ(joined(v), expected) << row.name;
  }
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Vec, Erase) {
  Vec<Tracked> v{Tracked("a"), Tracked("b"), Tracked("c")};
  EXPECT_EQ(v.erase(v.begin() + 1)->name, "c");
  EXPECT_EQ(joined(v), "a,c,");
  v.erase(v.end() - 1);
  v.erase(v.begin());
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(Tracked::live, 0);
}

TEST(Vec, CopiesAreIndependentAndMovesEmptyTheSource) {
  Vec<Tracked> a;
  for (int i = 0; i < 5; ++i) a.emplace_back(text(i));
  Vec<Tracked> b = a;
  b[0].name = "changed";
  EXPECT_EQ(a[0].name, text(0));
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  const Vec<Tracked>& same = b;
  b = same;  // self-assignment keeps the elements
  EXPECT_EQ(joined(b), joined(a));

  Vec<Tracked> c = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move): a moved-from Vec is empty
  EXPECT_TRUE(c == b);
  b = std::move(c);
  EXPECT_EQ(b.size(), 5u);
  b.pop_back();
  b.shrink_to_fit();
  EXPECT_EQ(b.capacity(), 4u);
  EXPECT_EQ(b.back().name, text(3));
  EXPECT_EQ(Tracked::live, 4);
}

TEST(Vec, ReadsAsASpan) {
  const Vec<std::uint32_t> v{4, 5, 6};
  const Span<std::uint32_t> s(v);
  EXPECT_EQ(s.subspan(1, 2)[1], 6u);
  EXPECT_EQ(s.subspan(1, 2).size(), 2u);
  std::uint32_t sum = 0;
  for (std::uint32_t x : v) sum += x;
  EXPECT_EQ(sum, 15u);
}

}  // namespace
}  // namespace qv
