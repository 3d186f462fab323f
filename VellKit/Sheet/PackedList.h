#pragma once

// A list held by each unit of a sheet, most often empty or of one item: one pointer wide, its items and
// its size together on the heap when there are any. The little of std::vector the sheet's units use.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace vell {

template <typename T>
class PackedList {
public:
    PackedList() = default;
    PackedList(std::vector<T>&& items) {
        reserve(items.size());
        for (T& item : items)
            emplace_back(std::move(item));
    }
    PackedList(const PackedList& other) {
        reserve(other.size());
        for (const T& item : other)
            emplace_back(item);
    }
    PackedList(PackedList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
    PackedList& operator=(PackedList other) noexcept {
        std::swap(block_, other.block_);
        return *this;
    }
    ~PackedList() { release(); }

    T* begin() { return data(); }
    T* end() { return data() + size(); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    T* data() { return block_ ? block_->items() : nullptr; }
    const T* data() const { return block_ ? block_->items() : nullptr; }
    std::size_t size() const { return block_ ? block_->size : 0; }
    bool empty() const { return size() == 0; }
    T& operator[](std::size_t index) { return data()[index]; }
    const T& operator[](std::size_t index) const { return data()[index]; }
    T& front() { return data()[0]; }
    const T& front() const { return data()[0]; }
    T& back() { return data()[size() - 1]; }
    const T& back() const { return data()[size() - 1]; }

    void reserve(std::size_t count) {
        if (count <= capacity()) return;
        Block* grown = Block::make(count);
        for (std::size_t i = 0; i < size(); ++i) {
            new (grown->items() + i) T(std::move(block_->items()[i]));
            ++grown->size;
        }
        release();
        block_ = grown;
    }
    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (size() == capacity()) reserve(capacity() == 0 ? 1 : 2 * capacity());
        T* item = new (data() + size()) T(std::forward<Args>(args)...);
        ++block_->size;
        return *item;
    }
    void push_back(T item) { emplace_back(std::move(item)); }
    // Removes [first, last), keeping the order of the rest.
    T* erase(T* first, T* last) {
        T* const stop = end();
        T* to = std::move(last, stop, first);
        for (T* item = to; item != stop; ++item)
            item->~T();
        if (block_) block_->size -= static_cast<std::size_t>(stop - to);
        return first;
    }
    void clear() { erase(begin(), end()); }
    template <typename Predicate>
    void eraseIf(Predicate&& predicate) {
        erase(std::remove_if(begin(), end(), std::forward<Predicate>(predicate)), end());
    }

private:
    struct Block {
        std::size_t size = 0;
        std::size_t capacity = 0;
        T* items() { return reinterpret_cast<T*>(this + 1); }
        static Block* make(std::size_t capacity) {
            static_assert(alignof(T) <= alignof(Block));
            void* memory = ::operator new(sizeof(Block) + capacity * sizeof(T));
            Block* block = new (memory) Block;
            block->capacity = capacity;
            return block;
        }
    };

    std::size_t capacity() const { return block_ ? block_->capacity : 0; }
    void release() {
        if (!block_) return;
        std::destroy(begin(), end());
        block_->~Block();
        ::operator delete(block_);
        block_ = nullptr;
    }

    Block* block_ = nullptr;
};

} // namespace vell
