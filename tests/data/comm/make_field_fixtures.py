#!/usr/bin/env python3
# Writes the fixtures of GTS jobs as field instruments write them: signed distances,
# stations opened by "_'", gon angles; saved without framing, or framed in blocks whose
# line end is LF alone or missing. Run from this folder; the expected rows beside them
# are typed by hand.

def field(value, width):
    b = value.encode("ascii")
    assert len(b) == width, (value, width)
    return b

def frame(payload, line_end):
    payload += b" " * (-len(payload) % 128)
    out = b""
    for i in range(0, len(payload), 128):
        out += b"\x02" + payload[i:i + 128] + b"7A3F\x03" + line_end
    return out

# Narrow records, unit d, one record a line.
FIELD = [
    # station opened by "_'": code and height each closed by "_"
    b"_'110_(PT_)1.390_",
    # slope distance, signed SD and HD
    b"_+201_ ?" + field("+00052347", 9) + b"m" + field("0891545", 7) + field("+0450730", 8) + b"d" + field("+00052341", 9)
    + b"t" + b"60" + field("+00", 3) + field("+00", 3) + b"103" + b"_*FENCE_,1.650_",
    # horizontal distance, signed HD; the height difference is signed as always
    b"_+202_ R" + field("+00031500", 9) + b"m" + field("0923010", 7) + field("-1201505", 8) + b"d" + field("-00001274", 9)
    + b"x" + b"60" + field("+00", 3) + field("-30", 3) + b"103" + b"_*_,1.500_",
    b"_'120_(CP_)1.455_",
    # slope distance without signs: the widths as ever
    b"_+121_ ?" + field("00012345", 8) + b"m" + field("0900000", 7) + field("+0000000", 8) + b"d" + field("00012345", 8)
    + b"t" + b"60" + field("+00", 3) + field("+00", 3) + b"103" + b"_*BM_,1.500_",
]

# Gon (and one mil) records in the layout of the framed transfers.
GON = [
    b"_+S1_(CTRL)1.500",
    b"_+A1_ <" + field("1023456", 7) + field("+3875000", 8) + field("+012", 4) + b"g" + field("-034", 4) + b"abc" + b"*_,1.500",
    b"_+A2_ ?" + field("00025000", 8) + b"m" + field("0995000", 7) + field("+2000000", 8) + b"g" + field("00024999", 8)
    + b"t" + b"60" + field("+00", 3) + field("+00", 3) + b"   " + b"*WALL_,1.600",
    b"_+A3_ '" + field("01000000", 8) + field("+39999999", 9) + field("+12", 3) + b"g" + field("***", 3) + b"xyz" + b"*_,1.6000",
    b"_+A4_ <" + field("1600000", 7) + field("+3200000", 8) + field("+012", 4) + b"m" + field("-034", 4) + b"abc" + b"*_,1.500",
]

open("gts_field_unframed.txt", "wb").write(b"\n".join(FIELD) + b"\n")
open("gts_field_lf.bin", "wb").write(frame(b"".join(FIELD), b"\n"))
open("gts_gon.bin", "wb").write(frame(b"".join(GON), b""))
