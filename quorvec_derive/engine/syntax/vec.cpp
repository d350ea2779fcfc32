// The storage of Vec<T>, shared by every element type.
#include "syntax/vec.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qv::vec_storage {

namespace {

std::size_t bytes_for(std::size_t count, std::size_t size) {
  if (count > SIZE_MAX / size) throw std::bad_alloc();
  return count * size;
}

void* checked(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

void* allocate(std::size_t count, std::size_t size) { return checked(std::malloc(bytes_for(count, size))); }

void* reallocate(void* block, std::size_t used, std::size_t count, std::size_t size) {
  // realloc costs three times a malloc and a copy on the small blocks most vectors are, and
  // pays only for large ones, which it can often grow in place.
  constexpr std::size_t kInPlaceFrom = 16 * 1024;
  const std::size_t bytes = bytes_for(count, size);
  if (bytes >= kInPlaceFrom) return checked(std::realloc(block, bytes));
  void* moved = allocate(count, size);
  if (used != 0) std::memcpy(moved, block, used * size);
  std::free(block);
  return moved;
}

void release(void* block) noexcept { std::free(block); }

std::size_t grown(std::size_t capacity, std::size_t needed, std::size_t size) {
  constexpr std::size_t kFirstBytes = 256;
  const std::size_t first = size < kFirstBytes ? kFirstBytes / size : 1;
  const std::size_t doubled = capacity == 0 ? first : capacity > SIZE_MAX / 2 ? SIZE_MAX : capacity * 2;
  return doubled > needed ? doubled : needed;
}

}  // namespace qv::vec_storage
