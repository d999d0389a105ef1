#!/usr/bin/python3
# Writes the expected export files of tests/exchange from the file layouts alone
# (printf formats applied to GBK bytes, CR LF line ends). The points are those that
# test_export.cpp stores: (ID, SN, NCOOR, ECOOR, ZCOOR, CODE) as held in the table.
import os

HERE = os.path.dirname(os.path.abspath(__file__))
POINTS = [
    ("1", "P1", "3512345.678", "512345.123", "45.600", "TREE"),
    ("2", "控制点A", "100", "200", "10.5", ""),
    ("5", "K3", "abc", "", "7", " WALL "),
]


def g(s):
    return s.encode("gbk")


def put(name, lines):
    """Each line ends with LF in text mode: CR LF on disk."""
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(b"".join(l + b"\r\n" for l in lines))


def num(s):
    try:
        return float(s)
    except ValueError:
        return 0.0


# The list shows the table's texts trimmed: position 0 ID, 2 SN, 3 N, 4 E, 5 Z, 6 code.
rows = [{"SN": p[0], "PT": p[1], "N": p[2], "E": p[3], "Z": p[4], "C": p[5].strip()} for p in POINTS]
layouts = [
    ["PT", "N", "E", "Z", "C"], ["PT", "E", "N", "Z", "C"], ["PT", "C", "N", "E", "Z"], ["PT", "C", "E", "N", "Z"],
    ["SN", "PT", "C", "N", "E", "Z"], ["SN", "PT", "C", "E", "N", "Z"], ["SN", "PT", "N", "E", "Z", "C"],
    ["SN", "PT", "E", "N", "Z", "C"],
]
for i, fields in enumerate(layouts):
    put("layout%d.txt" % i, [g(",".join(r[f] for f in fields)) for r in rows])
put("layout0_tab.txt", [g("\t".join(r[f] for f in layouts[0])) for r in rows])

# CASS: SN,CODE,E,N,Z; Corvid: ID,SN,CODE,E,N,Z (code trimmed).
put("points_cass.dat", [g("%s,%s,%s,%s,%s" % (p[1], p[5].strip(), p[3], p[2], p[4])) for p in POINTS])
put("points_corvid.dat", [g("%s,%s,%s,%s,%s,%s" % (p[0], p[1], p[5].strip(), p[3], p[2], p[4])) for p in POINTS])

# DXF: the HEADER section naming an R12 drawing (AC1009) in the GBK code page
# ANSI_936, the ENTITIES section with one block per point, trailer without a final line
# end; entity names upper case; an empty or non-numeric coordinate group written as 0.
BLOCK = ("CIRCLE\n8\nMAVO\n10\n%s\n20\n%s\n30\n%s\n40\n0.07\n0\nCIRCLE\n8\nMAVO\n10\n%s\n20\n%s\n30\n%s\n40\n1\n0\n"
         "TEXT\n8\nMAVO_NO\n10\n%.3f\n20\n%.3f\n30\n%s\n40\n1\n1\n %s\n50\n0\n0\n"
         "TEXT\n8\nMAVO_H\n10\n%.3f\n20\n%.3f\n30\n%s\n40\n1\n1\n %s\n50\n45\n0\n")


def grp(s):
    try:
        float(s)
        return s
    except ValueError:
        return "0"


text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n9\n$DWGCODEPAGE\n3\nANSI_936\n0\nENDSEC\n"
text += "0\nSECTION\n2\nENTITIES\n0\n"
for _, sn, n, e, z, code in POINTS:
    E, N, Z = grp(e), grp(n), grp(z)
    text += BLOCK % (E, N, Z, E, N, Z, num(e) + 1, num(n) - 1, Z, sn, num(e) + 1, num(n) + 1, Z, z)
text += "ENDSEC\n0\nEOF"
with open(os.path.join(HERE, "points.dxf"), "wb") as f:
    f.write(g(text).replace(b"\n", b"\r\n"))

# SD card, edition 0, JOB3 (index 2).
n = len(POINTS)
data = [b"%-126s" % (b" %s,%4d,%4d,%2d,%7.6f,%1d,%1d,%1d,%1d,%1d,%4f,%4.1f," % (b"JOB3", n, n, 2, 1.0, 1, 1, 1, 1, 1, 23.0, 1023.0))]
for _, sn, nn, e, z, code in POINTS:
    data.append(b"%-254s" % (b"%c,%-14s,%.4f,%.4f,%.4f," % (ord("A"), g(sn), num(nn), num(e), num(z))))
put("JOB3.DAT", data)
put("JOB3.INX", [b"%-18s" % (b" %4d,%4d,%2d," % (n, n, 2))] + [b"A %-14s" % g(p[1]) for p in POINTS])

# Edition 1, typed name "  survey_points  ", saved on 5 March 2008 at 09:07:03.
head = b"%-126s" % (b" survey_points,------,------,------,%d,%d,%2d,%02d,%02d,%02d,%02d,%02d" % (n, n, 2008 % 100, 3, 5, 9, 7, 3))
put("survey_p.DAT", [head] + [b"%-126s" % (b"C,%s,%s,%s,%s,%s," % (g(sn), g(nn), g(e), g(z), g(code) if code.strip() else b"------"))
                            for _, sn, nn, e, z, code in POINTS])
put("survey_p.INX", [head] + [b"C %-16s" % g(p[1]) for p in POINTS])

# Edition 2, name K1, unit 2 (code 4), precision 0 (code 1): each point two lines
# padded together to 125 characters.
body = [b"%-126s" % (b" K1,%d,       ,       ,MAVO OPT,m,d,1.000000,1.000000,     0,15450624,101300000," % n)]
for _, sn, nn, e, z, code in POINTS:
    rec = b"%-125s" % (b"%s,%s,%s,%s,%s,\n%s,%s,1,0" % (g(sn), g(e), g(nn), g(z), g(code), b"4", b"1"))
    body.extend(rec.split(b"\n"))
put("CORD_K1.TXT", body)
put("CINDEX_K1.TXT", [b"%-18s" % (b" %d" % n)] + [b"%-10s" % g(p[1]) for p in POINTS])
