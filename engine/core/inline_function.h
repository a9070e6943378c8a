/*
 * Holds a callable in a fixed buffer and reaches it through a static table of four functions
 * generated for its type. The constructor builds the callable and then points ops_ at that table;
 * calls, copies, moves and destruction all go through ops_. A null ops_ means the buffer holds
 * nothing.
 */
#pragma once
// A callable kept inside the object, never on the heap: for callbacks made during play (an event
// handing a lambda to a pooled object), where std::function would allocate for any capture larger
// than two pointers. A callable that does not fit is a compile error, not a silent allocation.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace sr {

// With 8-byte pointers the default is 32 bytes: a lambda capturing four pointers fits, one
// capturing five does not compile.
template <class Signature, std::size_t Capacity = 4 * sizeof(void*)>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
public:
    InlineFunction() = default;
    InlineFunction(std::nullptr_t) {}
    // Leaving out InlineFunction itself lets a copy from a non-const one reach the copy
    // constructor instead of being wrapped as a callable.
    template <class F, class D = std::decay_t<F>,
              class = std::enable_if_t<!std::is_same_v<D, InlineFunction> && std::is_invocable_r_v<R, D&, Args...>>>
    InlineFunction(F&& f) {
        static_assert(sizeof(D) <= Capacity, "the callable's captures do not fit; capture less or raise Capacity");
        static_assert(alignof(D) <= alignof(std::max_align_t), "the callable is over-aligned");
        // The move constructor and move assignment are noexcept, so a throw from D's move would
        // end the program.
        static_assert(std::is_nothrow_move_constructible_v<D>, "the callable must move without throwing");
        ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
        ops_ = &opsFor<D>;
    }
    InlineFunction(const InlineFunction& o) { copyFrom(o); }
    InlineFunction(InlineFunction&& o) noexcept { moveFrom(o); }
    InlineFunction& operator=(const InlineFunction& o) {
        if (this != &o) {
            reset();
            copyFrom(o);
        }
        return *this;
    }
    InlineFunction& operator=(InlineFunction&& o) noexcept {
        if (this != &o) {
            reset();
            moveFrom(o);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) {
        reset();
        return *this;
    }
    ~InlineFunction() { reset(); }

    explicit operator bool() const { return ops_ != nullptr; }
    // Must not be called while empty: ops_ is dereferenced without a check.
    R operator()(Args... args) const { return ops_->call(storage_, std::forward<Args>(args)...); }

private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void (*copy)(void* to, const void* from);
        void (*move)(void* to, void* from);  // moves and destroys the source
        void (*destroy)(void*);
    };
    template <class D>
    static constexpr Ops opsFor = {
        [](void* p, Args&&... a) -> R { return (*static_cast<D*>(p))(std::forward<Args>(a)...); },
        [](void* to, const void* from) { ::new (to) D(*static_cast<const D*>(from)); },
        [](void* to, void* from) {
            ::new (to) D(std::move(*static_cast<D*>(from)));
            static_cast<D*>(from)->~D();
        },
        [](void* p) { static_cast<D*>(p)->~D(); },
    };

    void reset() {
        if (ops_) ops_->destroy(storage_);
        ops_ = nullptr;
    }
    void copyFrom(const InlineFunction& o) {
        if (o.ops_) o.ops_->copy(storage_, o.storage_);
        // Set only after the copy succeeds: if D's copy constructor throws, ops_ is still null and
        // nothing unbuilt gets destroyed.
        ops_ = o.ops_;
    }
    void moveFrom(InlineFunction& o) {
        if (o.ops_) o.ops_->move(storage_, o.storage_);
        ops_ = o.ops_;
        // The move has already destroyed the source's callable; clearing ops_ keeps o's destructor
        // from destroying it again.
        o.ops_ = nullptr;
    }

    // Mutable so that the const call operator can run a callable that changes its own captures.
    alignas(std::max_align_t) mutable unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
};

}  // namespace sr
