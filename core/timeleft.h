#pragma once
// How long work has left, worked out from how far it has come: fed how much of the work was
// done at which moment, it answers with the seconds left, or with nothing while the figures say
// too little. Plain C++, no Qt: the progress window shows what it answers.
//
// The rate is taken over the last few seconds only, so that a slow start (a cold disk cache, the
// buffer's pages being mapped) does not weigh on the rest, and from the first figures on, so
// that the wait before them counts for nothing. No estimate is given before two seconds and a
// tenth of the work: the first moments say little about the rest. Once given, the estimate
// counts down with the clock and moves off that count by a bounded factor per second, so that a
// stall makes it grow and a faster stretch makes it shrink, both without a jump.

#include <deque>
#include <optional>

namespace Tallyforge {

class TimeLeftEstimate {
public:
    // No estimate before the work has run this long, and is this far.
    static constexpr double kFirstAfterSeconds = 2.0;
    static constexpr double kFirstAfterShare = 0.1;
    // The rate is measured over about this many seconds, and over at least the shorter span.
    static constexpr double kRateSeconds = 3.0;
    static constexpr double kShortestRateSeconds = 1.0;
    // An estimate moves off its count down by a bounded rate: it grows at most by the factor
    // e^kGrowth per second (or by kGrowth seconds per second while it is under a second), and
    // shrinks at most by the factor e^-kShrink per second. Growing is the slower: a stall often
    // ends by itself.
    static constexpr double kGrowth = 0.4;
    static constexpr double kShrink = 0.7;

    // The work is `share` done (0 to 1) `elapsed` seconds after it started. Samples come in the
    // order of time; a share smaller than one before counts as that one (the work never goes
    // back), a sample earlier than the last is ignored.
    void Add(double elapsed, double share);
    // The seconds left; empty while there is no steady estimate yet.
    std::optional<double> SecondsLeft() const { return shown_; }

private:
    struct Sample {
        double elapsed;
        double share;
    };
    // From the first sample with some work done on, as far back as the rate is measured.
    std::deque<Sample> recent_;
    double lastElapsed_ = 0;
    double lastShare_ = 0;
    std::optional<double> shown_;
    double shownAt_ = 0;
};

} // namespace Tallyforge
