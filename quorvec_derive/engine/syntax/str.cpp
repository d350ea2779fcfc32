// Str's storage, concatenation and decimal digits, out of line so that each caller stays a call.
#include "syntax/str.h"

#include <cstdint>
#include <cstdlib>
#include <new>

namespace qv {

Str::Str(StrView s) { append(s); }

char* Str::regrow(std::size_t extra) {
  if (extra > SIZE_MAX / 2 - size_) throw std::bad_alloc();
  const std::size_t needed = size_ + extra;
  // Doubling, so that a run of appends copies each byte a constant number of times; from a few
  // words, since most texts stay short.
  constexpr std::size_t kFirst = 31;
  std::size_t cap = cap_ == 0 ? kFirst : cap_ * 2;
  if (cap < needed) cap = needed;
  auto* grown = static_cast<char*>(std::malloc(cap + 1));
  if (grown == nullptr) throw std::bad_alloc();
  if (data_ != nullptr) std::memcpy(grown, data_, size_ + 1);
  else grown[0] = '\0';
  char* old = data_;
  data_ = grown;
  cap_ = cap;
  return old;
}

void Str::grow_for(std::size_t extra) { std::free(regrow(extra)); }

Str& Str::append_grown(StrView s) {
  char* old = regrow(s.size());
  std::memcpy(data_ + size_, s.data(), s.size());
  std::free(old);
  return terminate_at(size_ + s.size());
}

void Str::release() noexcept { std::free(data_); }

Str& Str::append(std::size_t n, char c) {
  if (n == 0) return *this;
  if (cap_ - size_ < n) grow_for(n);
  std::memset(data_ + size_, c, n);
  return terminate_at(size_ + n);
}

Str& Str::assign(StrView s) {
  if (data_ != nullptr && s.size() <= cap_) {
    // Fits: moved in, which is right even when `s` is a part of this text.
    if (s.size() != 0) std::memmove(data_, s.data(), s.size());
    return terminate_at(s.size());
  }
  if (s.empty()) return *this;
  Str copy(s);
  return *this = std::move(copy);
}

Str& Str::replace(std::size_t pos, std::size_t n, StrView s) {
  Str out;
  out.reserve(size_ - n + s.size());
  out.append(StrView(data(), pos)).append(s).append(StrView(data() + pos + n, size_ - pos - n));
  return *this = std::move(out);
}

Str operator+(Str a, StrView b) { return std::move(a.append(b)); }
Str operator+(Str a, const char* b) { return std::move(a.append(StrView(b))); }
Str operator+(Str a, const Str& b) { return std::move(a.append(b.view())); }
Str operator+(Str a, char b) {
  a.push_back(b);
  return a;
}
Str operator+(StrView a, const Str& b) { return std::move(Str(a).append(b.view())); }
Str operator+(const char* a, const Str& b) { return std::move(Str(a).append(b.view())); }
Str operator+(char a, const Str& b) { return std::move(Str(1, a).append(b.view())); }

std::size_t write_decimal(std::uint64_t value, char* out) {
  char reversed[20];
  std::size_t n = 0;
  do {
    reversed[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

Str decimal(std::uint64_t value) {
  char digits[20];
  return Str(digits, write_decimal(value, digits));
}

}  // namespace qv
