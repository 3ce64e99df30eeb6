#pragma once
// The figures of one contestant over interleaved rounds (A B A B ...), so that
// whatever else the machine does hits every contestant alike: the median and
// the spread (lowest to highest).
#include <algorithm>
#include <vector>

namespace kv {

class Samples {
public:
    void Add(double value) { values.push_back(value); }
    bool Empty() const { return values.empty(); }
    size_t Count() const { return values.size(); }
    double Median() const {
        if (values.empty())
            return 0;
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double Lowest() const { return values.empty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double Highest() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }

private:
    std::vector<double> values;
};

}  // namespace kv
