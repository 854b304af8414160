#include "records/Fsrs.h"

#include <algorithm>
#include <cmath>

namespace Fsrs {
namespace {
const auto &w = DefaultWeights;

double Decay()
{
    return -w[20];
}

double Factor()
{
    return std::pow(0.9, 1.0 / Decay()) - 1.0;
}

double ClampDifficulty(double d)
{
    return std::clamp(d, MinDifficulty, MaxDifficulty);
}

double ClampStability(double s)
{
    return std::max(s, MinStability);
}

double R(TRating rating)
{
    return static_cast<double>(static_cast<int>(rating));
}
} // namespace

double Retrievability(double elapsedDays, double stability)
{
    return std::pow(1.0 + Factor() * std::max(0.0, elapsedDays) / ClampStability(stability), Decay());
}

double InitialStability(TRating rating)
{
    return ClampStability(w[static_cast<int>(rating) - 1]);
}

double InitialDifficulty(TRating rating, bool clamp)
{
    const double d = w[4] - std::exp(w[5] * (R(rating) - 1.0)) + 1.0;
    return clamp ? ClampDifficulty(d) : d;
}

double NextDifficulty(double difficulty, TRating rating)
{
    // The change of the rating, damped as the difficulty nears 10, then pulled a little
    // towards the initial difficulty of Easy as its formula gives it, not held within 1 to 10
    // (as the reference has it since its version 6.2, with these weights).
    const double delta = -w[6] * (R(rating) - 3.0);
    const double damped = difficulty + (10.0 - difficulty) * delta / 9.0;
    return ClampDifficulty(w[7] * InitialDifficulty(TRating::Easy, false) + (1.0 - w[7]) * damped);
}

double ShortTermStability(double stability, TRating rating)
{
    double increase = std::exp(w[17] * (R(rating) - 3.0 + w[18])) * std::pow(stability, -w[19]);
    if (rating == TRating::Good || rating == TRating::Easy)
        increase = std::max(increase, 1.0);
    return ClampStability(stability * increase);
}

double RecallStability(double difficulty, double stability, double retrievability, TRating rating)
{
    const double hard = rating == TRating::Hard ? w[15] : 1.0;
    const double easy = rating == TRating::Easy ? w[16] : 1.0;
    return stability
        * (1.0 + std::exp(w[8]) * (11.0 - difficulty) * std::pow(stability, -w[9])
               * (std::exp((1.0 - retrievability) * w[10]) - 1.0) * hard * easy);
}

double ForgetStability(double difficulty, double stability, double retrievability)
{
    const double longTerm = w[11] * std::pow(difficulty, -w[12]) * (std::pow(stability + 1.0, w[13]) - 1.0)
        * std::exp((1.0 - retrievability) * w[14]);
    const double shortTerm = stability / std::exp(w[17] * w[18]);
    return std::min(longTerm, shortTerm);
}

TMemory Review(const std::optional<TMemory> &before, TRating rating, int elapsedDays)
{
    if (!before)
        return TMemory{InitialStability(rating), InitialDifficulty(rating, true)};
    TMemory after;
    if (elapsedDays < 1) {
        after.Stability = ShortTermStability(before->Stability, rating);
    } else {
        const double r = Retrievability(elapsedDays, before->Stability);
        after.Stability = ClampStability(rating == TRating::Again
                                             ? ForgetStability(before->Difficulty, before->Stability, r)
                                             : RecallStability(before->Difficulty, before->Stability, r, rating));
    }
    after.Difficulty = NextDifficulty(before->Difficulty, rating);
    return after;
}

int NextIntervalDays(double stability)
{
    const double days = ClampStability(stability) / Factor() * (std::pow(DesiredRetention, 1.0 / Decay()) - 1.0);
    return std::clamp(static_cast<int>(std::lround(days)), 1, MaxIntervalDays);
}

} // namespace Fsrs
