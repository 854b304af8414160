#pragma once
// The memory model of a question: FSRS-6, the published Free Spaced Repetition Scheduler model,
// with its default parameters and a desired retention of 0.9. A question's memory is its
// stability (the days after which the chance of recalling it falls to 90 %) and its difficulty
// (1 to 10); the chance of recalling it after t days is the power forgetting curve
// R(t, S) = (1 + f · t / S)^(-w20), f = 0.9^(-1 / w20) - 1, so that R(S, S) = 0.9.
// A right answer counts as the rating Good, a wrong one as Again.

#include <array>
#include <optional>

namespace Fsrs {

// The 21 default weights of FSRS-6 (w0…w20), as the open-spaced-repetition projects publish them.
inline constexpr std::array<double, 21> DefaultWeights = {
    0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194, 0.001,  1.8722, 0.1666, 0.796,
    1.4835, 0.0614, 0.2629, 1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542,
};
inline constexpr double DesiredRetention = 0.9;
inline constexpr double MinStability = 0.001;
inline constexpr double MinDifficulty = 1.0;
inline constexpr double MaxDifficulty = 10.0;
inline constexpr int MaxIntervalDays = 36500;

enum class TRating { Again = 1, Hard = 2, Good = 3, Easy = 4 };

struct TMemory {
    double Stability = 0;
    double Difficulty = 0;
};

// The chance of recall elapsedDays after the last review.
double Retrievability(double elapsedDays, double stability);

// The memory after a review: the first (memory empty) gives the initial stability and
// difficulty of the rating; a review on the same day (elapsedDays < 1) the short-term
// stability; a later one the stability after a recall or after a lapse, with the chance of
// recall at that time. Whole days elapsed, as the reference counts them.
TMemory Review(const std::optional<TMemory> &before, TRating rating, int elapsedDays);

// The whole days until the chance of recall falls to the desired retention (at least 1).
int NextIntervalDays(double stability);

// The parts, for the table test.
double InitialStability(TRating rating);
double InitialDifficulty(TRating rating, bool clamp);
double NextDifficulty(double difficulty, TRating rating);
double ShortTermStability(double stability, TRating rating);
double RecallStability(double difficulty, double stability, double retrievability, TRating rating);
double ForgetStability(double difficulty, double stability, double retrievability);

} // namespace Fsrs
