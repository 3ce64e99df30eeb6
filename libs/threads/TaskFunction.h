/*
 * Stores any callable of up to 384 bytes inside the task itself and handles it through three
 * function pointers that the constructor makes for its exact type: run, move into new storage, and
 * destroy. Moves go through TakeFrom, which relocates the callable and empties the source. Reset
 * is the single path to destruction, shared by the destructor and move assignment.
 */
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace kv {

// One queued task: a callable held in place (no heap block per task) with the
// three operations the queues need. An empty task has no invoke operation and
// is never run, moved or destroyed.
class TaskFunction {
public:
    static constexpr size_t StorageSize = 384;
    static constexpr size_t StorageAlignment = 16;

    TaskFunction() = default;

    // Excluded for TaskFunction itself, so moving a task uses the move constructor instead of
    // wrapping one task inside another.
    template <class Callable, class = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, TaskFunction>>>
    explicit TaskFunction(Callable&& callable) {
        using Stored = std::decay_t<Callable>;
        static_assert(sizeof(Stored) <= StorageSize, "task does not fit in its inline storage");
        static_assert(alignof(Stored) <= StorageAlignment, "task needs a stronger alignment");
        // The move has to be noexcept because the relocation function and both move operations are
        // declared noexcept.
        static_assert(std::is_nothrow_move_constructible_v<Stored>, "task must move without throwing");
        new (storage) Stored(std::forward<Callable>(callable));
        invoke = [](void* self) { (*static_cast<Stored*>(self))(); };
        // Relocation destroys the source object, so after TakeFrom the other task's storage holds
        // nothing left to destroy.
        move = [](void* from, void* to) noexcept {
            new (to) Stored(std::move(*static_cast<Stored*>(from)));
            static_cast<Stored*>(from)->~Stored();
        };
        destroy = [](void* self) noexcept { static_cast<Stored*>(self)->~Stored(); };
    }

    TaskFunction(TaskFunction&& other) noexcept { TakeFrom(other); }
    TaskFunction& operator=(TaskFunction&& other) noexcept {
        // Without this guard a self-move would destroy the callable and then relocate from the
        // destroyed storage.
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    TaskFunction(const TaskFunction&) = delete;
    TaskFunction& operator=(const TaskFunction&) = delete;
    ~TaskFunction() { Reset(); }

    bool Empty() const { return invoke == nullptr; }
    void Invoke() {
        if (invoke)
            invoke(storage);
    }
    // Destroys the callable and leaves the task empty.
    void Reset() noexcept {
        if (invoke)
            destroy(storage);
        invoke = nullptr;
        move = nullptr;
        destroy = nullptr;
    }

private:
    void TakeFrom(TaskFunction& other) noexcept {
        if (other.Empty())
            return;
        other.move(other.storage, storage);
        invoke = other.invoke;
        move = other.move;
        destroy = other.destroy;
        other.invoke = nullptr;
        other.move = nullptr;
        other.destroy = nullptr;
    }

    alignas(StorageAlignment) unsigned char storage[StorageSize];
    void (*invoke)(void*) = nullptr;
    void (*move)(void* from, void* to) noexcept = nullptr;
    void (*destroy)(void*) noexcept = nullptr;
};

}  // namespace kv
