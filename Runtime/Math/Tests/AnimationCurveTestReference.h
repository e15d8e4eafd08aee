// Double-precision reference evaluation of scalar curves for the curve tests: wrap modes,
// Hermite segments and weighted Bezier segments solved by bisection.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

namespace CurveTestReference
{
struct RefKey
{
    double time;
    double value;
    double inSlope;
    double outSlope;
    int weightedMode;
    double inWeight;
    double outWeight;
};

inline double BezierTime(double s, double w1, double x2)
{
    const double r = 1.0 - s;
    return 3.0 * r * r * s * w1 + 3.0 * r * s * s * x2 + s * s * s;
}

inline double Bezier(double s, double p0, double p1, double p2, double p3)
{
    const double r = 1.0 - s;
    return r * r * r * p0 + 3.0 * s * r * r * p1 + 3.0 * s * s * r * p2 + s * s * s * p3;
}

// Bezier parameter whose time is u, for a non-decreasing time polynomial.
inline double SolveBezier(double u, double w1, double x2)
{
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        if (BezierTime(mid, w1, x2) < u)
            lo = mid;
        else
            hi = mid;
    }
    return 0.5 * (lo + hi);
}

inline double WrapTime(const std::vector<RefKey>& keys, double t, int pre, int post)
{
    const double first = keys.front().time;
    const double last = keys.back().time;
    int mode;
    if (t < first)
        mode = pre;
    else if (t > last)
        mode = post;
    else
        return t;
    const double d = last - first;
    const double s = t - first;
    if (mode == 2)
        return t < first ? first : last;
    if (mode == 0)
    {
        const double w = s - 2.0 * d * std::floor(s / (2.0 * d)) - d;
        return first + (d - std::fabs(w));
    }
    return first + (s - d * std::floor(s / d));
}

inline double EvaluateSegment(const RefKey& l, const RefKey& r, double t)
{
    const double inf = std::numeric_limits<double>::infinity();
    if (l.outSlope == inf || r.inSlope == inf)
        return l.value;
    const double dt = r.time - l.time;
    if (dt == 0.0)
        return l.value;
    const double u = (t - l.time) / dt;
    if ((l.weightedMode & 2) != 0 || (r.weightedMode & 1) != 0)
    {
        const double w1 = (l.weightedMode & 2) != 0 ? l.outWeight : 1.0 / 3.0;
        const double w2 = (r.weightedMode & 1) != 0 ? r.inWeight : 1.0 / 3.0;
        const double s = SolveBezier(u, w1, 1.0 - w2);
        return Bezier(s, l.value, l.value + dt * l.outSlope * w1, r.value - dt * r.inSlope * w2, r.value);
    }
    const double a = dt * l.outSlope;
    const double b = dt * r.inSlope;
    const double u2 = u * u, u3 = u2 * u;
    return l.value * (2 * u3 - 3 * u2 + 1) + a * (u3 - 2 * u2 + u) + b * (u3 - u2) + r.value * (3 * u2 - 2 * u3);
}

inline double Evaluate(const std::vector<RefKey>& keys, double t, int pre, int post)
{
    if (keys.empty())
        return 0.0;
    if (keys.size() == 1)
        return keys[0].value;
    t = WrapTime(keys, t, pre, post);
    size_t i = 0;
    while (i + 2 < keys.size() && t >= keys[i + 1].time)
        ++i;
    return EvaluateSegment(keys[i], keys[i + 1], t);
}
} // namespace CurveTestReference
