// StrView and Str: the engine's texts. <string> and <string_view> cost each translation unit that
// includes them more to parse than all of the engine's own headers; these two keep to the few
// operations the engine calls, with their allocation out of line.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace qv {

namespace str_detail {

/// Types that are text by their data() and size(): the standard library's strings among them,
/// which the engine's callers (its tests and tools) pass in.
template <class S>
concept TextLike = requires(const S& s) {
  static_cast<const char*>(s.data());
  static_cast<std::size_t>(s.size());
};

/// The standard library's strings and views (they name their traits), which the texts here
/// convert to for the engine's callers. Only those: a conversion to any type that takes a pointer
/// and a length would compete with that type's own constructors.
template <class S>
concept StdText = requires(const char* p, std::size_t n) {
  typename S::traits_type;
  S(p, n);
};

constexpr std::size_t length_of(const char* s) {
  if (std::is_constant_evaluated()) {
    std::size_t n = 0;
    while (s[n] != '\0') ++n;
    return n;
  }
  return std::strlen(s);
}

}  // namespace str_detail

/// A view of text that the caller keeps alive, read with the names std::string_view uses.
class StrView {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  constexpr StrView() = default;
  constexpr StrView(const char* s) : data_(s), size_(str_detail::length_of(s)) {}  // NOLINT: as string_view
  constexpr StrView(const char* s, std::size_t n) : data_(s), size_(n) {}
  template <str_detail::TextLike S>
    requires(!std::is_same_v<S, StrView>)
  constexpr StrView(const S& s) : data_(s.data()), size_(s.size()) {}  // NOLINT: any text reads as a view
  /// Converts to the standard library's strings, for the engine's callers.
  template <str_detail::StdText S>
  constexpr operator S() const {  // NOLINT: reads like one
    return S(data_, size_);
  }

  constexpr const char* data() const { return data_; }
  constexpr std::size_t size() const { return size_; }
  constexpr std::size_t length() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr const char* begin() const { return data_; }
  constexpr const char* end() const { return data_ + size_; }
  constexpr char operator[](std::size_t i) const { return data_[i]; }
  constexpr char front() const { return data_[0]; }
  constexpr char back() const { return data_[size_ - 1]; }

  constexpr StrView substr(std::size_t pos, std::size_t n = npos) const {
    return {data_ + pos, n < size_ - pos ? n : size_ - pos};
  }
  constexpr void remove_prefix(std::size_t n) {
    data_ += n;
    size_ -= n;
  }
  constexpr void remove_suffix(std::size_t n) { size_ -= n; }
  constexpr bool starts_with(StrView s) const { return size_ >= s.size_ && substr(0, s.size_).equals(s); }
  constexpr bool starts_with(char c) const { return size_ != 0 && data_[0] == c; }
  constexpr bool ends_with(StrView s) const { return size_ >= s.size_ && substr(size_ - s.size_).equals(s); }
  constexpr bool contains(char c) const { return find(c) != npos; }

  constexpr std::size_t find(char c, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i)
      if (data_[i] == c) return i;
    return npos;
  }
  constexpr std::size_t find(StrView s, std::size_t pos = 0) const {
    for (std::size_t i = pos; s.size_ <= size_ && i <= size_ - s.size_; ++i)
      if (substr(i, s.size_).equals(s)) return i;
    return npos;
  }
  constexpr std::size_t rfind(char c, std::size_t pos = npos) const {
    for (std::size_t i = pos < size_ ? pos + 1 : size_; i-- > 0;)
      if (data_[i] == c) return i;
    return npos;
  }
  constexpr std::size_t rfind(StrView s, std::size_t pos = npos) const {
    if (s.size_ > size_) return npos;
    for (std::size_t i = pos < size_ - s.size_ ? pos + 1 : size_ - s.size_ + 1; i-- > 0;)
      if (substr(i, s.size_).equals(s)) return i;
    return npos;
  }
  constexpr std::size_t find_first_of(StrView set, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i)
      if (set.contains(data_[i])) return i;
    return npos;
  }
  constexpr std::size_t find_first_not_of(StrView set, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i)
      if (!set.contains(data_[i])) return i;
    return npos;
  }
  constexpr std::size_t find_first_not_of(char c, std::size_t pos = 0) const {
    for (std::size_t i = pos; i < size_; ++i)
      if (data_[i] != c) return i;
    return npos;
  }
  [[gnu::always_inline]] constexpr bool equals(StrView s) const {
    if (size_ != s.size_) return false;
    if (std::is_constant_evaluated()) return compare(s) == 0;
    return size_ == 0 || std::memcmp(data_, s.data_, size_) == 0;
  }
  /// Negative, zero or positive as this text sorts before, with or after `s`, byte by byte.
  constexpr int compare(StrView s) const {
    const std::size_t common = size_ < s.size_ ? size_ : s.size_;
    for (std::size_t i = 0; i < common; ++i) {
      const auto a = static_cast<unsigned char>(data_[i]), b = static_cast<unsigned char>(s.data_[i]);
      if (a != b) return a < b ? -1 : 1;
    }
    return size_ == s.size_ ? 0 : size_ < s.size_ ? -1 : 1;
  }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

/// Equal texts. Inlined even at -Og, where the engine builds, so that the usual answer, a length
/// mismatch, costs no call: texts are compared on every identifier the parser looks at. At
/// namespace scope, so that lookup finds them for Str and for the standard strings alike.
[[gnu::always_inline]] constexpr bool operator==(StrView a, StrView b) { return a.equals(b); }
constexpr std::strong_ordering operator<=>(StrView a, StrView b) { return a.compare(b) <=> 0; }

/// Text the engine owns, read and written with the names std::string uses. Always followed by a
/// NUL, as std::string is.
class Str {
 public:
  static constexpr std::size_t npos = StrView::npos;

  Str() = default;
  Str(StrView s);                          // NOLINT: any text converts, as std::string's callers expect
  Str(const char* s) : Str(StrView(s)) {}  // NOLINT: as std::string
  Str(const char* s, std::size_t n) : Str(StrView(s, n)) {}
  Str(std::size_t n, char c) { append(n, c); }
  /// From any other text: a TokenText, or the standard library's strings that the engine's callers pass.
  template <str_detail::TextLike S>
    requires(!std::is_same_v<S, Str> && !std::is_same_v<S, StrView>)
  Str(const S& s) : Str(StrView(s.data(), s.size())) {}  // NOLINT: as above
  Str(const Str& o) : Str(o.view()) {}
  Str(Str&& o) noexcept
      : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), cap_(std::exchange(o.cap_, 0)) {}
  Str& operator=(const Str& o) {
    if (this != &o) assign(o.view());
    return *this;
  }
  Str& operator=(Str&& o) noexcept {
    if (this != &o) {
      release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
      cap_ = std::exchange(o.cap_, 0);
    }
    return *this;
  }
  Str& operator=(StrView s) { return assign(s); }
  Str& operator=(const char* s) { return assign(StrView(s)); }
  ~Str() { release(); }

  /// Converts to the standard library's strings, for the engine's callers.
  template <str_detail::StdText S>
  operator S() const {  // NOLINT: reads like one
    return S(data(), size_);
  }

  const char* data() const { return data_ != nullptr ? data_ : ""; }
  const char* c_str() const { return data(); }
  std::size_t size() const { return size_; }
  std::size_t length() const { return size_; }
  std::size_t capacity() const { return cap_; }
  bool empty() const { return size_ == 0; }
  StrView view() const { return {data(), size_}; }
  const char* begin() const { return data(); }
  const char* end() const { return data() + size_; }
  char operator[](std::size_t i) const { return data_[i]; }
  char& operator[](std::size_t i) { return data_[i]; }
  char front() const { return data_[0]; }
  char back() const { return data_[size_ - 1]; }
  char& back() { return data_[size_ - 1]; }

  Str& append(StrView s) {
    const std::size_t n = s.size();
    if (n == 0) return *this;
    if (data_ == nullptr || cap_ - size_ < n) return append_grown(s);
    std::memcpy(data_ + size_, s.data(), n);
    return terminate_at(size_ + n);
  }
  Str& append(const char* s, std::size_t n) { return append(StrView(s, n)); }
  Str& append(std::size_t n, char c);
  void push_back(char c) {
    if (size_ == cap_) grow_for(1);
    data_[size_] = c;
    terminate_at(size_ + 1);
  }
  void pop_back() { terminate_at(size_ - 1); }
  Str& operator+=(StrView s) { return append(s); }
  Str& operator+=(const char* s) { return append(StrView(s)); }
  Str& operator+=(const Str& s) { return append(s.view()); }
  Str& operator+=(char c) {
    push_back(c);
    return *this;
  }
  Str& assign(StrView s);
  Str& insert(std::size_t pos, StrView s) { return replace(pos, 0, s); }
  Str& insert(std::size_t pos, std::size_t n, char c) { return replace(pos, 0, Str(n, c).view()); }
  /// The `n` bytes at `pos` replaced by `s`.
  Str& replace(std::size_t pos, std::size_t n, StrView s);
  void reserve(std::size_t n) {
    if (n > cap_) grow_for(n - size_);
  }
  void resize(std::size_t n, char c = '\0') {
    if (n > size_) append(n - size_, c);
    else if (data_ != nullptr) terminate_at(n);  // a text never grown has no block to end
  }
  void clear() {
    if (data_ != nullptr) terminate_at(0);
  }

  StrView substr(std::size_t pos, std::size_t n = npos) const { return view().substr(pos, n); }
  bool starts_with(StrView s) const { return view().starts_with(s); }
  bool starts_with(char c) const { return view().starts_with(c); }
  bool ends_with(StrView s) const { return view().ends_with(s); }
  std::size_t find(char c, std::size_t pos = 0) const { return view().find(c, pos); }
  std::size_t find(StrView s, std::size_t pos = 0) const { return view().find(s, pos); }
  std::size_t rfind(char c, std::size_t pos = npos) const { return view().rfind(c, pos); }
  std::size_t rfind(StrView s, std::size_t pos = npos) const { return view().rfind(s, pos); }
  std::size_t find_first_of(StrView set, std::size_t pos = 0) const { return view().find_first_of(set, pos); }
  std::size_t find_first_not_of(char c, std::size_t pos = 0) const { return view().find_first_not_of(c, pos); }
  int compare(StrView s) const { return view().compare(s); }

 private:
  /// Moves the text to a block with room for `extra` more bytes and returns the old block, for the
  /// caller to free once it has read what it appends, which may lie in the old block.
  char* regrow(std::size_t extra);
  void grow_for(std::size_t extra);
  Str& append_grown(StrView s);
  Str& terminate_at(std::size_t n) {
    size_ = n;
    data_[n] = '\0';
    return *this;
  }
  void release() noexcept;

  char* data_ = nullptr;  // cap_ + 1 bytes, for the NUL
  std::size_t size_ = 0;
  std::size_t cap_ = 0;
};

// The concatenations std::string offers (and the engine uses).
Str operator+(Str a, StrView b);
Str operator+(Str a, const char* b);
Str operator+(Str a, const Str& b);
Str operator+(Str a, char b);
Str operator+(StrView a, const Str& b);
Str operator+(const char* a, const Str& b);
Str operator+(char a, const Str& b);

/// A standard string with one of the engine's texts appended, for the engine's callers.
template <str_detail::StdText S, str_detail::TextLike T>
  requires(!str_detail::StdText<T>) && requires(S& s, const char* p, std::size_t n) { s.append(p, n); }
S operator+(S a, const T& b) {
  a.append(b.data(), b.size());
  return a;
}

/// The engine's text with a standard string appended, for the engine's callers.
template <str_detail::StdText S>
Str operator+(Str a, const S& b) {
  return std::move(a.append(StrView(b.data(), b.size())));
}

/// Writes value in decimal to out, which has room for 20 digits; returns how many it wrote.
std::size_t write_decimal(std::uint64_t value, char* out);
/// Decimal digits of `value`, as std::to_string writes them.
Str decimal(std::uint64_t value);

/// Writes text to any output stream, for the engine's callers (their tests and messages): found by
/// argument-dependent lookup, and costing nothing where no stream is used.
template <class Stream>
  requires requires(Stream& out, const char* p, long n) { out.write(p, n); }
Stream& operator<<(Stream& out, StrView s) {
  out.write(s.data(), static_cast<long>(s.size()));
  return out;
}
template <class Stream>
  requires requires(Stream& out, const char* p, long n) { out.write(p, n); }
Stream& operator<<(Stream& out, const Str& s) {
  return out << s.view();
}

}  // namespace qv
