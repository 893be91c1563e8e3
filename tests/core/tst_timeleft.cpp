// The time left of long work, from invented runs of work: a steady rate, a wait before the first
// figures, a slow start then fast (a cold disk cache), a stall, a change of rate, figures that
// come in coarse steps. The estimator is fed the figures twenty times a second, as the progress
// window reads them.

#include "core/timeleft.h"
#include "tests/support/rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using namespace Tallyforge;

namespace {

// A stretch of work at one rate (share per second; 0 for a wait or a stall).
struct Stretch {
    double seconds;
    double rate;
};

// A piece of work: its stretches, the last one going on until the work is done.
class Work {
public:
    explicit Work(std::vector<Stretch> stretches) : stretches_(std::move(stretches)) {}

    double ShareAt(double t) const {
        double share = 0;
        double at = 0;
        for (std::size_t i = 0; i < stretches_.size(); ++i) {
            const bool last = i + 1 == stretches_.size();
            const double length = last ? t - at : std::min(stretches_[i].seconds, t - at);
            share += stretches_[i].rate * std::max(length, 0.0);
            at += stretches_[i].seconds;
            if (t <= at) {
                break;
            }
        }
        return std::min(share, 1.0);
    }
    // When the work is done.
    double End() const {
        double share = 0;
        double at = 0;
        for (std::size_t i = 0; i < stretches_.size(); ++i) {
            const Stretch& stretch = stretches_[i];
            const bool last = i + 1 == stretches_.size();
            if (last || share + stretch.rate * stretch.seconds >= 1) {
                return at + (1 - share) / stretch.rate;
            }
            share += stretch.rate * stretch.seconds;
            at += stretch.seconds;
        }
        return at;
    }

private:
    std::vector<Stretch> stretches_;
};

constexpr double kTick = 0.05;

struct Reading {
    double at;
    double share; // as reported
    double left;  // the real time left
    std::optional<double> estimate;
};

// The estimates of a piece of work, one per tick until the work is done. `step`: the work reports
// its share in steps of this size only.
std::vector<Reading> Estimates(const Work& work, double step) {
    TimeLeftEstimate estimate;
    std::vector<Reading> readings;
    const double end = work.End();
    for (int tick = 0; tick * kTick < end; ++tick) {
        const double at = tick * kTick;
        double share = work.ShareAt(at);
        if (step > 0) {
            share = std::floor(share / step) * step;
        }
        estimate.Add(at, share);
        readings.push_back({at, share, end - at, estimate.SecondsLeft()});
    }
    return readings;
}

TEST(TimeLeft, Runs) {
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        double step; // 0: every figure
        // At a steady rate: never more than three times the real time left, nor under a third.
        bool steady;
        // An estimate at every tick from then on.
        double estimateBy;
        // From then on within half as much again of the real time left, either way (never
        // once the work is within a second of its end).
        double closeFrom;
    } rows[] = {
        {"steady, from the start", {{60, 1.0 / 60}}, 0, true, 6.1, 6.1},
        {"steady after a wait for the first figures", {{1.5, 0}, {25, 0.04}}, 0, true, 4.1, 4.1},
        {"steady, figures in coarse steps", {{40, 0.025}}, 0.02, true, 4.1, 4.1},
        {"short work", {{10, 0.3}}, 0, true, 2.1, 2.1},
        {"slow start, then fast (a cold cache)", {{5, 0.01}, {10, 0.1}}, 0, false, 10.1, 10},
        {"a stall", {{5, 0.1}, {5, 0}, {5, 0.1}}, 0, false, 2.1, 13.5},
        {"slower halfway", {{6, 0.05}, {40, 0.02}}, 0, false, 2.1, 14},
        {"faster halfway", {{10, 0.02}, {10, 0.1}}, 0, false, 5.1, 15},
    };
    forEachRow(rows, [](const auto& row) {
        const std::vector<Reading> readings = Estimates(Work(row.stretches), row.step);
        ASSERT_FALSE(readings.empty());
        bool closeChecked = false;
        for (std::size_t i = 0; i < readings.size(); ++i) {
            const Reading& now = readings[i];
            SCOPED_TRACE(testing::Message() << "at " << now.at << " s, " << now.share << " done, "
                                            << now.left << " s left");
            if (now.at < TimeLeftEstimate::kFirstAfterSeconds ||
                now.share < TimeLeftEstimate::kFirstAfterShare) {
                EXPECT_FALSE(now.estimate) << "an estimate before two seconds and a tenth";
            }
            if (now.at >= row.estimateBy) {
                ASSERT_TRUE(now.estimate) << "no estimate yet";
            }
            if (!now.estimate) {
                continue;
            }
            if (row.steady) {
                // Under a second the window says "about 1 s left" whatever it is; figures in
                // steps lag the work by up to a step.
                EXPECT_LE(*now.estimate, 3 * std::max(now.left, 1.0));
                EXPECT_GE(*now.estimate, now.left / 3);
            }
            if (now.at >= row.closeFrom && now.left > 1) {
                EXPECT_LE(*now.estimate, 1.5 * now.left);
                EXPECT_GE(*now.estimate, now.left / 1.5);
                closeChecked = true;
            }
            // No jump: from one reading to the next, the estimate stays between half and twice
            // what it was less the time passed, give or take a second.
            if (i > 0 && readings[i - 1].estimate) {
                const double counted = std::max(*readings[i - 1].estimate - kTick, 0.0);
                EXPECT_GE(*now.estimate, counted / 2 - 1);
                EXPECT_LE(*now.estimate, 2 * counted + 1);
            }
        }
        EXPECT_TRUE(closeChecked) << "the run ended before the estimate was checked against it";
    });
}

// While the work stands still the estimate grows: it never counts down to nothing meanwhile.
TEST(TimeLeft, AStallMakesTheEstimateGrow) {
    const std::vector<Reading> readings = Estimates(Work({{5, 0.1}, {5, 0}, {5, 0.1}}), 0);
    const auto at = [&](double seconds) {
        const auto found = std::find_if(readings.begin(), readings.end(), [&](const Reading& r) {
            return r.at >= seconds - kTick / 2;
        });
        return found->estimate;
    };
    ASSERT_TRUE(at(5.0));
    EXPECT_NEAR(*at(5.0), 5, 0.5);
    ASSERT_TRUE(at(10.0));
    EXPECT_GT(*at(10.0), *at(5.0));
    EXPECT_GT(*at(10.0), *at(7.0));
}

// Figures that go back count as the furthest figures so far; a moment earlier than the last is
// ignored.
TEST(TimeLeft, FiguresNeverGoBack) {
    TimeLeftEstimate steady;
    TimeLeftEstimate odd;
    for (int tick = 0; tick <= 80; ++tick) {
        const double at = tick * kTick;
        steady.Add(at, at / 10);
        odd.Add(at, at / 10);
        odd.Add(at, at / 20); // went back
        odd.Add(at - 1, 0.9); // late
    }
    ASSERT_TRUE(steady.SecondsLeft());
    ASSERT_TRUE(odd.SecondsLeft());
    EXPECT_DOUBLE_EQ(*odd.SecondsLeft(), *steady.SecondsLeft());
    EXPECT_NEAR(*steady.SecondsLeft(), 6, 0.01);
}

} // namespace
