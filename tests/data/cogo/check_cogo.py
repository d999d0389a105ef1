#!/usr/bin/env python3
# Independent computation of the numbers that tests/cogo expects. The cases are not
# taken from a book: they were worked by hand and every figure was checked with this
# script, written apart from the program's code and with other formulas where there is
# a choice: the intersection by the cotangent formula (the program uses the sine rule
# along azimuths), the resection by constructing the directions from a chosen station
# (the program solves with Tienstra's weights), the area by sums over E (the program
# sums over N). The measurement files forward_*.txt are worked examples of the batch
# forward computation: station S1 (1000, 2000, 50), instrument height 1.5, backsight
# B1 (1100, 2173.205); zenith angles; target heights per shot.
# Run: python3 check_cogo.py
import math

def dms(text):
    """D.MMSS text (seconds may have decimals after the fourth digit) to degrees."""
    neg = text.startswith('-')
    d, _, f = text.lstrip('+-').partition('.')
    f = (f + '0000')
    v = int(d) + int(f[0:2]) / 60 + float(f[2:4] + '.' + (f[4:] or '0')) / 3600
    return -v if neg else v

def az(n1, e1, n2, e2):
    return math.degrees(math.atan2(e2 - e1, n2 - n1)) % 360

def to_dms(deg, dec=1):
    s = round(deg * 3600, dec)
    d = int(s // 3600); m = int((s - d * 3600) // 60); sec = s - d * 3600 - m * 60
    return f"{d}°{m:02d}′{sec:0{dec + 3}.{dec}f}″"

print("# inverse: N1 E1 N2 E2 -> distance, azimuth")
for c in [(1000, 1000, 1100, 1173.205), (3512345.678, 512345.678, 3512000.000, 512800.000),
          (2000, 2000, 1500.5, 1500.25), (500, 800, 700.123, 650.456), (0, 0, 0, -10)]:
    print(c, f"{math.hypot(c[2]-c[0], c[3]-c[1]):.4f}", to_dms(az(*c)))

print("# forward: N E azimuth(D.MMSS) distance -> N E")
for n, e, a, d in [(1000, 1000, "45.0000", 141.4213562), (3512345.678, 512345.678, "127.3045", 345.678),
                   (100, 100, "301.1509", 88.888)]:
    r = math.radians(dms(a))
    print((n, e, a, d), f"{n + d*math.cos(r):.4f}", f"{e + d*math.sin(r):.4f}")

print("# intersection (A, B, P counterclockwise), cotangent formula")
for xa, ya, xb, yb, a, b in [(0, 0, 0, 100, "45.0000", "45.0000"),
                             (3646.35, 1054.54, 3873.96, 1772.68, "64.0312", "59.4630")]:
    ca = 1 / math.tan(math.radians(dms(a))); cb = 1 / math.tan(math.radians(dms(b)))
    xp = (xa * cb + xb * ca + (yb - ya)) / (ca + cb)
    yp = (ya * cb + yb * ca + (xa - xb)) / (ca + cb)
    print((xa, ya, xb, yb, a, b), f"{xp:.4f}", f"{yp:.4f}")

print("# resection: directions seen from a chosen station P, orientation 12°34′56″")
A, B, C = (1000.0, 1000.0), (1500.0, 2000.0), (400.0, 1800.0)
for P in [(900.0, 1600.0), (2000.0, 500.0)]:
    dirs = []
    for X in (A, B, C):
        d = (az(P[0], P[1], X[0], X[1]) - (12 + 34/60 + 56/3600)) % 360
        s = round(d * 3600, 4)  # D.MMSS with four digits of fractions of a second
        dd = int(s // 3600); mm = int((s - dd * 3600) // 60); ss = s - dd * 3600 - mm * 60
        dirs.append(f"{dd}.{mm:02d}{int(ss):02d}{round((ss - int(ss)) * 10000):04d}")
    print(P, dirs)

print("# polygon: area by sums over E, perimeter")
for pts in [[(0, 0), (0, 100), (50, 100), (50, 0)],
            [(3512001.25, 512010.5), (3512050.75, 512003.25), (3512061.0, 512060.0), (3512012.5, 512071.75), (3511990.0, 512040.0)]]:
    n = len(pts)
    area = abs(sum(pts[i][1] * (pts[i-1][0] - pts[(i+1) % n][0]) for i in range(n))) / 2
    per = sum(math.dist(pts[i], pts[(i+1) % n]) for i in range(n))
    print(len(pts), f"{area:.4f}", f"{per:.4f}", f"{area/10000*15:.4f}")

print("# batch forward: station, orientation, side shots (zenith angles)")
def shot(st, ih, omega, ha, va, sd=None, hd=None, ph=0.0):
    a = math.radians(dms(ha) + omega); z = math.radians(dms(va))
    if sd is not None:
        h, dz = sd * math.sin(z), sd * math.cos(z)
    else:
        h, dz = hd, hd / math.tan(z)
    return f"{st[0] + h*math.cos(a):.6f},{st[1] + h*math.sin(a):.6f},{st[2] + ih + dz - ph:.6f}"
S1 = (1000.0, 2000.0, 50.0); B1 = (1100.0, 2173.205)
w = az(S1[0], S1[1], *B1)
print("sss P1", shot(S1, 1.5, w - 30, "75.3015", "87.3015", sd=123.456, ph=1.7))
print("sss P2", shot(S1, 1.5, w - 30, "190.0000", "92.1530", hd=100.0, ph=1.8))
print("birch P1 (circle set to the azimuth)", shot(S1, 1.5, 0, "75.3015", "87.3015", sd=123.456, ph=1.7))
print("alder P1", shot(S1, 1.5, w - 30, "105.3015", "87.3015", sd=123.456, ph=1.7))
print("alder P2", shot(S1, 1.5, w - 30, "220.0000", "92.1530", hd=100.0, ph=1.8))
