#include "core/timeleft.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Tallyforge {

void TimeLeftEstimate::Add(double elapsed, double share) {
    if (elapsed < lastElapsed_) {
        return;
    }
    share = std::clamp(share, lastShare_, 1.0);
    lastElapsed_ = elapsed;
    lastShare_ = share;
    if (share <= 0) {
        return; // nothing done yet: the wait before the first figures says nothing of the rate
    }
    recent_.push_back({elapsed, share});
    // One sample at or before the start of the span stays as its base.
    while (recent_.size() > 2 && recent_[1].elapsed <= elapsed - kRateSeconds) {
        recent_.pop_front();
    }
    const Sample& base = recent_.front();
    const double span = elapsed - base.elapsed;
    if (span < kShortestRateSeconds) {
        return;
    }
    const double rate = (share - base.share) / span;
    const double measured = share >= 1 ? 0
                            : rate > 0 ? (1 - share) / rate
                                       : std::numeric_limits<double>::infinity();
    if (!shown_) {
        if (elapsed >= kFirstAfterSeconds && share >= kFirstAfterShare && rate > 0) {
            shown_ = measured;
            shownAt_ = elapsed;
        }
        return;
    }
    const double passed = elapsed - shownAt_;
    const double counted = std::max(*shown_ - passed, 0.0);
    const double least = counted * std::exp(-kShrink * passed);
    const double most = std::max(counted * std::exp(kGrowth * passed), counted + kGrowth * passed);
    shown_ = std::clamp(measured, least, most);
    shownAt_ = elapsed;
}

} // namespace Tallyforge
