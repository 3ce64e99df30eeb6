#pragma once
#include <cstdio>
#include <cstdlib>

namespace kv {

// A reference bound after its holder is made. Of two parts that need each
// other, the one made first holds this, and the application binds it once the
// other exists, before anything runs; from then on it is read from any thread.
template <class T>
class Late {
public:
    void Bind(T& bound) { target = &bound; }
    T& operator*() const { return *Checked(); }
    T* operator->() const { return Checked(); }

private:
    // A use before the binding is a wiring mistake: it ends here, clearly.
    T* Checked() const {
        if (target == nullptr) {
            std::fputs("kelvane-launcher: a part was used before the part it needs was made\n", stderr);
            std::abort();
        }
        return target;
    }

    T* target = nullptr;
};

}  // namespace kv
