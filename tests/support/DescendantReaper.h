#pragma once
#include <string>

namespace kv {

// While it lives, this process adopts the orphans among its descendants (it
// is their subreaper), so that a test can end and reap a process that a
// program under test left behind on purpose once that program has gone: at its
// end it kills and reaps the process whose id pidFile holds (if any), then
// stops adopting.
class DescendantReaper {
public:
    explicit DescendantReaper(std::string pidFile);
    ~DescendantReaper();
    DescendantReaper(const DescendantReaper&) = delete;
    DescendantReaper& operator=(const DescendantReaper&) = delete;

    // False when this process could not become a subreaper.
    bool Adopting() const { return adopting; }

private:
    std::string pidFile;
    bool adopting = false;
};

}  // namespace kv
