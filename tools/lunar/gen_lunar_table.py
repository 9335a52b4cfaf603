#!/usr/bin/env python3
"""Compute the Korean lunar calendar and write it as a C++ table.

    python3 tools/lunar/gen_lunar_table.py [--first 1899] [--last 2050]
        [--out FILE (default src/calendar/lunar_table.cpp; "-" for stdout)] [--report]

Standard library only. The calendar is computed, not copied:

* New moons: the true-phase series of Meeus, "Astronomical Algorithms"
  (2nd ed.), chapter 49, with the fourteen planetary arguments (error a few
  seconds of time against ELP-2000/82).
* The sun's apparent longitude: the truncated VSOP87 series of Meeus
  appendix III (chapter 32), converted to FK5, plus nutation in longitude
  (chapter 22, four terms) and aberration (-20.4898"/R). Error about one
  second of arc, i.e. about half a minute of time at a solar term.
* Dynamical time to universal time: delta T from yearly values (observed up
  to 2025, a gentle extrapolation after that).

The day boundary is Korean civil time, except before 1912, where the
official Korean tables reckon the calendar at UTC+8 (the meridian of the
Chinese calendar the country still followed), not at the civil time of the
day (Seoul mean time, then UTC+8:30 from 1908-04-01):
  before 1912-01-01          UTC+8
  1912-01-01 .. 1954-03-20   UTC+9
  1954-03-21 .. 1961-08-09   UTC+8:30
  from 1961-08-10            UTC+9
Summer time is ignored (the calendar is reckoned in standard time).

Rules: a month begins on the civil day of its new moon. The month that holds
the winter solstice is the 11th. When the winter solstice of a year comes
13 new moons after the one before, the first month from that 11th month on
that holds no principal term (zhongqi: sun's longitude a multiple of 30deg)
is a leap month and takes the number of the month before it.

--report prints the new moons and principal terms that fall within
30 minutes of midnight: those are the days a small error could move.
"""

import argparse
import math
import os
import sys

# --------------------------------------------------------------------------
# Julian days and civil dates


def jdn_from_civil(y, m, d):
    """Julian day number (noon) of a Gregorian date."""
    a = (14 - m) // 12
    yy = y + 4800 - a
    mm = m + 12 * a - 3
    return d + (153 * mm + 2) // 5 + 365 * yy + yy // 4 - yy // 100 + yy // 400 - 32045


def civil_from_jdn(j):
    a = j + 32044
    b = (4 * a + 3) // 146097
    c = a - 146097 * b // 4
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    day = e - (153 * m + 2) // 5 + 1
    month = m + 3 - 12 * (m // 10)
    year = 100 * b + d - 4800 + m // 10
    return year, month, day


def fmt_jd(jd_ut, offset_h):
    """Civil date and time of an instant at a given offset, as text."""
    x = jd_ut + 0.5 + offset_h / 24.0
    j = math.floor(x)
    frac = x - j
    y, m, d = civil_from_jdn(j)
    secs = int(round(frac * 86400))
    if secs >= 86400:
        secs -= 86400
        y, m, d = civil_from_jdn(j + 1)
    return "%04d-%02d-%02d %02d:%02d:%02d" % (y, m, d, secs // 3600, secs // 60 % 60, secs % 60)


# --------------------------------------------------------------------------
# Delta T = TT - UT, in seconds

# Values at the start of each year (seconds).
_DT_TABLE = [
    (1890, -6.1), (1895, -6.5), (1900, -2.7), (1905, 3.9), (1910, 10.5), (1915, 17.2),
    (1920, 21.2), (1925, 23.6), (1930, 24.0), (1935, 23.9), (1940, 24.3),
    (1945, 26.8), (1950, 29.2), (1955, 31.1), (1960, 33.2), (1965, 35.7),
    (1970, 40.2), (1975, 45.5), (1980, 50.5), (1985, 54.3), (1990, 56.9),
    (1995, 60.8), (2000, 63.8), (2005, 64.7), (2010, 66.1), (2015, 67.6),
    (2020, 69.4), (2025, 69.2),
]


def delta_t(year_frac):
    t = _DT_TABLE
    if year_frac <= t[0][0]:
        return t[0][1]
    if year_frac >= t[-1][0]:
        # Extrapolation: the rate of the long-term trend, kept small since
        # the earth's rotation has been speeding up lately.
        return t[-1][1] + 0.25 * (year_frac - t[-1][0])
    for (y0, v0), (y1, v1) in zip(t, t[1:]):
        if y0 <= year_frac <= y1:
            return v0 + (v1 - v0) * (year_frac - y0) / (y1 - y0)
    raise AssertionError


def tt_to_ut(jde):
    year = 2000.0 + (jde - 2451545.0) / 365.25
    return jde - delta_t(year) / 86400.0


# --------------------------------------------------------------------------
# The sun: truncated VSOP87 (heliocentric earth), Meeus appendix III

L0 = [
    (175347046, 0, 0), (3341656, 4.6692568, 6283.0758500), (34894, 4.62610, 12566.15170),
    (3497, 2.7441, 5753.3849), (3418, 2.8289, 3.5231), (3136, 3.6277, 77713.7715),
    (2676, 4.4181, 7860.4194), (2343, 6.1352, 3930.2097), (1324, 0.7425, 11506.7698),
    (1273, 2.0371, 529.6910), (1199, 1.1096, 1577.3435), (990, 5.233, 5884.927),
    (902, 2.045, 26.298), (857, 3.508, 398.149), (780, 1.179, 5223.694),
    (753, 2.533, 5507.553), (505, 4.583, 18849.228), (492, 4.205, 775.523),
    (357, 2.920, 0.067), (317, 5.849, 11790.629), (284, 1.899, 796.298),
    (271, 0.315, 10977.079), (243, 0.345, 5486.778), (206, 4.806, 2544.314),
    (205, 1.869, 5573.143), (202, 2.458, 6069.777), (156, 0.833, 213.299),
    (132, 3.411, 2942.463), (126, 1.083, 20.775), (115, 0.645, 0.980),
    (103, 0.636, 4694.003), (102, 0.976, 15720.839), (102, 4.267, 7.114),
    (99, 6.21, 2146.17), (98, 0.68, 155.42), (86, 5.98, 161000.69),
    (85, 1.30, 6275.96), (85, 3.67, 71430.70), (80, 1.81, 17260.15),
    (79, 3.04, 12036.46), (75, 1.76, 5088.63), (74, 3.50, 3154.69),
    (74, 4.68, 801.82), (70, 0.83, 9437.76), (62, 3.98, 8827.39),
    (61, 1.82, 7084.90), (57, 2.78, 6286.60), (56, 4.39, 14143.50),
    (56, 3.47, 6279.55), (52, 0.19, 12139.55), (52, 1.33, 1748.02),
    (51, 0.28, 5856.48), (49, 0.49, 1194.45), (41, 5.37, 8429.24),
    (41, 2.40, 19651.05), (39, 6.17, 10447.39), (37, 6.04, 10213.29),
    (37, 2.57, 1059.38), (36, 1.71, 2352.87), (36, 1.78, 6812.77),
    (33, 0.59, 17789.85), (30, 0.44, 83996.85), (30, 2.74, 1349.87),
    (25, 3.16, 4690.48),
]
L1 = [
    (628331966747, 0, 0), (206059, 2.678235, 6283.075850), (4303, 2.6351, 12566.1517),
    (425, 1.590, 3.523), (119, 5.796, 26.298), (109, 2.966, 1577.344),
    (93, 2.59, 18849.23), (72, 1.14, 529.69), (68, 1.87, 398.15),
    (67, 4.41, 5507.55), (59, 2.89, 5223.69), (56, 2.17, 155.42),
    (45, 0.40, 796.30), (36, 0.47, 775.52), (29, 2.65, 7.11),
    (21, 5.34, 0.98), (19, 1.85, 5486.78), (19, 4.97, 213.30),
    (17, 2.99, 6275.96), (16, 0.03, 2544.31), (16, 1.43, 2146.17),
    (15, 1.21, 10977.08), (12, 2.83, 1748.02), (12, 3.26, 5088.63),
    (12, 5.27, 1194.45), (12, 2.08, 4694.00), (11, 0.77, 553.57),
    (10, 1.30, 6286.60), (10, 4.24, 1349.87), (9, 2.70, 242.73),
    (9, 5.64, 951.72), (8, 5.30, 2352.87), (6, 2.65, 9437.76),
    (6, 4.67, 4690.48),
]
L2 = [
    (52919, 0, 0), (8720, 1.0721, 6283.0758), (309, 0.867, 12566.152),
    (27, 0.05, 3.52), (16, 5.19, 26.30), (16, 3.68, 155.42),
    (10, 0.76, 18849.23), (9, 2.06, 77713.77), (7, 0.83, 775.52),
    (5, 4.66, 1577.34), (4, 1.03, 7.11), (4, 3.44, 5573.14),
    (3, 5.14, 796.30), (3, 6.05, 5507.55), (3, 1.19, 242.73),
    (3, 6.12, 529.69), (3, 0.31, 398.15), (3, 2.28, 553.57),
    (2, 4.38, 5223.69), (2, 3.75, 0.98),
]
L3 = [
    (289, 5.844, 6283.076), (35, 0, 0), (17, 5.49, 12566.15),
    (3, 5.20, 155.42), (1, 4.72, 3.52), (1, 5.30, 18849.23), (1, 5.97, 242.73),
]
L4 = [(114, 3.142, 0), (8, 4.13, 6283.08), (1, 3.84, 12566.15)]
L5 = [(1, 3.14, 0)]
B0 = [
    (280, 3.199, 84334.662), (102, 5.422, 5507.553), (80, 3.88, 5223.69),
    (44, 3.70, 2352.87), (32, 4.00, 1577.34),
]
B1 = [(9, 3.90, 5507.55), (6, 1.73, 5223.69)]
R0 = [
    (100013989, 0, 0), (1670700, 3.0984635, 6283.0758500), (13956, 3.05525, 12566.15170),
    (3084, 5.1985, 77713.7715), (1628, 1.1739, 5753.3849), (1576, 2.8469, 7860.4194),
    (925, 5.453, 11506.770), (542, 4.564, 3930.210), (472, 3.661, 5884.927),
    (346, 0.964, 5507.553), (329, 5.900, 5223.694), (307, 0.299, 5573.143),
    (243, 4.273, 11790.629), (212, 5.847, 1577.344), (186, 5.022, 10977.079),
    (175, 3.012, 18849.228), (110, 5.055, 5486.778), (98, 0.89, 6069.78),
    (86, 5.69, 15720.84), (86, 1.27, 161000.69), (65, 0.27, 17260.15),
    (63, 0.92, 529.69), (57, 2.01, 83996.85), (56, 5.24, 71430.70),
    (49, 3.25, 2544.31), (47, 2.58, 775.52), (45, 5.54, 9437.76),
    (43, 6.01, 6275.96), (39, 5.36, 4694.00), (38, 2.39, 8827.39),
    (37, 0.83, 19651.05), (37, 4.90, 12139.55), (36, 1.67, 12036.46),
    (35, 1.84, 2942.46), (33, 0.24, 7084.90), (32, 0.18, 5088.63),
    (32, 1.78, 398.15), (28, 1.21, 6286.60), (28, 1.90, 6279.55),
    (26, 4.59, 10447.39),
]
R1 = [
    (103019, 1.107490, 6283.075850), (1721, 1.0644, 12566.1517), (702, 3.142, 0),
    (32, 1.02, 18849.23), (31, 2.84, 5507.55), (25, 1.32, 5223.69),
    (18, 1.42, 1577.34), (10, 5.91, 10977.08), (9, 1.42, 6275.96), (9, 0.27, 5486.78),
]
R2 = [
    (4359, 5.7846, 6283.0758), (124, 5.579, 12566.152), (12, 3.14, 0),
    (9, 3.63, 77713.77), (6, 1.87, 5573.14), (3, 5.47, 18849.23),
]
R3 = [(145, 4.273, 6283.076), (7, 3.92, 12566.15)]
R4 = [(4, 2.56, 6283.08)]


def _series(terms, tau):
    return sum(a * math.cos(b + c * tau) for a, b, c in terms)


def _poly(series_list, tau):
    total = 0.0
    for i, terms in enumerate(series_list):
        total += _series(terms, tau) * tau ** i
    return total / 1e8


def sun_apparent_longitude(jde):
    """Apparent geocentric longitude of the sun, degrees, for a JDE (TT)."""
    tau = (jde - 2451545.0) / 365250.0
    L = _poly([L0, L1, L2, L3, L4, L5], tau)
    B = _poly([B0, B1], tau)
    R = _poly([R0, R1, R2, R3, R4], tau)
    theta = math.degrees(L) + 180.0          # geocentric, mean equinox of date
    beta = -math.degrees(B)
    T = 10.0 * tau
    # to FK5
    lp = math.radians(theta - 1.397 * T - 0.00031 * T * T)
    theta += -0.09033 / 3600.0
    beta += 0.03916 / 3600.0 * (math.cos(lp) - math.sin(lp))
    # nutation in longitude
    omega = math.radians(125.04452 - 1934.136261 * T)
    ls = math.radians(280.4665 + 36000.7698 * T)
    lm = math.radians(218.3165 + 481267.8813 * T)
    dpsi = (-17.20 * math.sin(omega) - 1.32 * math.sin(2 * ls)
            - 0.23 * math.sin(2 * lm) + 0.21 * math.sin(2 * omega))
    # aberration
    aberr = -20.4898 / R
    lam = theta + (dpsi + aberr) / 3600.0
    return lam % 360.0


def solar_term(year, target_deg):
    """JDE (TT) when the sun's apparent longitude reaches target_deg in year."""
    # mean sun: longitude 280.46 at J2000.0, 360/365.2422 deg per day
    jde = 2451545.0 + (year - 2000) * 365.2422 + ((target_deg - 280.46) % 360.0) * 365.2422 / 360.0
    for _ in range(50):
        diff = (target_deg - sun_apparent_longitude(jde) + 180.0) % 360.0 - 180.0
        step = diff * 365.2422 / 360.0
        jde += step
        if abs(step) < 1e-8:
            break
    return jde


# --------------------------------------------------------------------------
# New moons, Meeus chapter 49


def new_moon(k):
    """JDE (TT) of the new moon of integer lunation k (k = 0: 2000 Jan 6)."""
    T = k / 1236.85
    jde = (2451550.09766 + 29.530588861 * k + 0.00015437 * T ** 2
           - 0.000000150 * T ** 3 + 0.00000000073 * T ** 4)
    E = 1 - 0.002516 * T - 0.0000074 * T ** 2
    r = math.radians
    M = r(2.5534 + 29.10535670 * k - 0.0000014 * T ** 2 - 0.00000011 * T ** 3)
    Mp = r(201.5643 + 385.81693528 * k + 0.0107582 * T ** 2 + 0.00001238 * T ** 3
           - 0.000000058 * T ** 4)
    F = r(160.7108 + 390.67050284 * k - 0.0016118 * T ** 2 - 0.00000227 * T ** 3
          + 0.000000011 * T ** 4)
    Om = r(124.7746 - 1.56375588 * k + 0.0020672 * T ** 2 + 0.00000215 * T ** 3)
    s = math.sin
    corr = (-0.40720 * s(Mp)
            + 0.17241 * E * s(M)
            + 0.01608 * s(2 * Mp)
            + 0.01039 * s(2 * F)
            + 0.00739 * E * s(Mp - M)
            - 0.00514 * E * s(Mp + M)
            + 0.00208 * E * E * s(2 * M)
            - 0.00111 * s(Mp - 2 * F)
            - 0.00057 * s(Mp + 2 * F)
            + 0.00056 * E * s(2 * Mp + M)
            - 0.00042 * s(3 * Mp)
            + 0.00042 * E * s(M + 2 * F)
            + 0.00038 * E * s(M - 2 * F)
            - 0.00024 * E * s(2 * Mp - M)
            - 0.00017 * s(Om)
            - 0.00007 * s(Mp + 2 * M)
            + 0.00004 * s(2 * Mp - 2 * F)
            + 0.00004 * s(3 * M)
            + 0.00003 * s(Mp + M - 2 * F)
            + 0.00003 * s(2 * Mp + 2 * F)
            - 0.00003 * s(Mp + M + 2 * F)
            + 0.00003 * s(Mp - M + 2 * F)
            - 0.00002 * s(Mp - M - 2 * F)
            - 0.00002 * s(3 * Mp + M)
            + 0.00002 * s(4 * Mp))
    A = [
        (299.77, 0.107408, -0.009173, 0.000325),
        (251.88, 0.016321, 0, 0.000165),
        (251.83, 26.651886, 0, 0.000164),
        (349.42, 36.412478, 0, 0.000126),
        (84.66, 18.206239, 0, 0.000110),
        (141.74, 53.303771, 0, 0.000062),
        (207.14, 2.453732, 0, 0.000060),
        (154.84, 7.306860, 0, 0.000056),
        (34.52, 27.261239, 0, 0.000047),
        (207.19, 0.121824, 0, 0.000042),
        (291.34, 1.844379, 0, 0.000040),
        (161.72, 24.198154, 0, 0.000037),
        (239.56, 25.513099, 0, 0.000035),
        (331.55, 3.592518, 0, 0.000023),
    ]
    extra = sum(c * math.sin(r(a + b * k + t2 * T * T)) for a, b, t2, c in A)
    return jde + corr + extra


# --------------------------------------------------------------------------
# Korean civil time


def _jdn(y, m, d):
    return jdn_from_civil(y, m, d)


FIRST_OFFSET = 8.0  # hours, the calendar's meridian before 1912
_ZONES = [  # (first civil day of the zone, offset in hours)
    (_jdn(1912, 1, 1), 9.0),
    (_jdn(1954, 3, 21), 8.5),
    (_jdn(1961, 8, 10), 9.0),
]


def korea_offset(jd_ut):
    off = FIRST_OFFSET
    for first_day, zone in _ZONES:
        # the zone starts at local midnight of first_day, reckoned in the old zone
        start_ut = first_day - 0.5 - off / 24.0
        if jd_ut >= start_ut:
            off = zone
    return off


def korea_day(jd_ut):
    """Civil day number (JDN) in Korea of a UT instant, and its offset."""
    off = korea_offset(jd_ut)
    return math.floor(jd_ut + 0.5 + off / 24.0), off


def minutes_to_midnight(jd_ut, off):
    x = jd_ut + 0.5 + off / 24.0
    frac = x - math.floor(x)
    return min(frac, 1 - frac) * 1440.0


# --------------------------------------------------------------------------
# The calendar


def build(first_year, last_year):
    """Lunar years first_year..last_year as rows
    (year, new-year JDN, [12 month lengths], leap month, leap length)."""
    # principal terms and new moons covering the range generously
    terms = []   # (civil day, longitude, jd_ut)
    for y in range(first_year - 2, last_year + 3):
        for deg in range(0, 360, 30):
            jd = tt_to_ut(solar_term(y, deg))
            terms.append((korea_day(jd)[0], deg, jd))
    terms.sort()
    solstices = [t for t in terms if t[1] == 270]

    k0 = math.floor((first_year - 2 - 2000) * 12.3685)
    k1 = math.ceil((last_year + 3 - 2000) * 12.3685)
    moons = []   # (civil day, jd_ut)
    for k in range(k0, k1 + 1):
        jd = tt_to_ut(new_moon(k))
        moons.append((korea_day(jd)[0], jd))
    starts = [m[0] for m in moons]

    def month_index(day):
        """Index into starts of the month holding a civil day."""
        lo, hi = 0, len(starts) - 1
        assert starts[lo] <= day < starts[hi]
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if starts[mid] <= day:
                lo = mid
            else:
                hi = mid
        return lo

    has_term = set(month_index(t[0]) for t in terms if starts[0] <= t[0] < starts[-1])

    # number the months: (start index) -> (number, leap)
    label = {}
    for ws0, ws1 in zip(solstices, solstices[1:]):
        i0 = month_index(ws0[0])
        i1 = month_index(ws1[0])
        count = i1 - i0
        assert count in (12, 13), count
        leap_at = None
        if count == 13:
            for i in range(i0 + 1, i1):
                if i not in has_term:
                    leap_at = i
                    break
            assert leap_at is not None
        number = 11
        for i in range(i0, i1):
            if i == leap_at:
                label[i] = (number, True)
            else:
                if i != i0:
                    number = number % 12 + 1
                label[i] = (number, False)

    rows = []
    indices = sorted(label)
    year_of = {}
    # lunar year of each month: the year advances at each regular 1st month
    first_jan = next(i for i in indices if label[i] == (1, False))
    y0 = civil_from_jdn(starts[first_jan])[0]
    year = y0 - 1
    for i in indices:
        if i < first_jan:
            continue
        if label[i] == (1, False):
            year += 1
        year_of[i] = year
    for y in range(first_year, last_year + 1):
        months = [i for i in indices if year_of.get(i) == y]
        assert months, y
        lengths = [0] * 12
        leap_month, leap_len = 0, 0
        for i in months:
            n, leap = label[i]
            length = starts[i + 1] - starts[i]
            assert length in (29, 30), (y, n, length)
            if leap:
                leap_month, leap_len = n, length
            else:
                lengths[n - 1] = length
        assert all(lengths), (y, lengths)
        rows.append((y, starts[months[0]], lengths, leap_month, leap_len))
    # the next year's start closes the last row
    nxt = [i for i in indices if year_of.get(i) == last_year + 1]
    assert nxt
    return rows, starts[nxt[0]], terms, moons


CPP_HEAD = """\
// Korean lunar years, computed by tools/lunar/gen_lunar_table.py
// (astronomical new moons and solar terms, Korean civil day boundary).
// Do not edit by hand: run the script and commit its output.
#include "calendar/lunar_table.h"

namespace qd::lunar_table {

// year, solar date of the 1st day of month 1 (YYYYMMDD), lengths of the
// regular months 1..12 ('1' = 30 days, '0' = 29 days), number of the month
// that a leap month follows (0 = none), length of that leap month.
const Row kRows[] = {
"""

CPP_TAIL = """\
}};

const int kRowCount = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
// The first day after the last lunar year of the table.
const int kEndDate = {end};

}}  // namespace qd::lunar_table
"""


def write_cpp(rows, end_jdn, out):
    lines = [CPP_HEAD]
    for y, nyd, lengths, lm, ll in rows:
        yy, mm, dd = civil_from_jdn(nyd)
        bits = "".join("1" if n == 30 else "0" for n in lengths)
        lines.append('    {%d, %04d%02d%02d, "%s", %d, %d},\n' % (y, yy, mm, dd, bits, lm, ll))
    ey, em, ed = civil_from_jdn(end_jdn)
    lines.append(CPP_TAIL.format(end="%04d%02d%02d" % (ey, em, ed)))
    text = "".join(lines)
    if out == "-":
        sys.stdout.write(text)
    else:
        with open(out, "w", encoding="utf-8", newline="\n") as f:
            f.write(text)


def report(rows, terms, moons, margin_min=30.0):
    lo, hi = rows[0][1], rows[-1][1] + 400
    print("Events within %.0f minutes of Korean midnight:" % margin_min)
    for day, jd in moons:
        if lo <= day <= hi:
            off = korea_offset(jd)
            m = minutes_to_midnight(jd, off)
            if m < margin_min:
                print("  new moon   %s (UTC%+.2f)  %.1f min" % (fmt_jd(jd, off), off, m))
    for day, deg, jd in terms:
        if lo <= day <= hi:
            off = korea_offset(jd)
            m = minutes_to_midnight(jd, off)
            if m < margin_min:
                print("  term %3d   %s (UTC%+.2f)  %.1f min" % (deg, fmt_jd(jd, off), off, m))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--first", type=int, default=1899)
    ap.add_argument("--last", type=int, default=2050)
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "src", "calendar",
                                                  "lunar_table.cpp"))
    ap.add_argument("--report", action="store_true")
    a = ap.parse_args()
    rows, end_jdn, terms, moons = build(a.first, a.last)
    write_cpp(rows, end_jdn, a.out)
    if a.report:
        report(rows, terms, moons)


if __name__ == "__main__":
    main()
