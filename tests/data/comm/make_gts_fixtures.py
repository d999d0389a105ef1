#!/usr/bin/env python3
# Writes the GTS fixtures: records laid out field by field at their widths, framed in
# blocks of 136 bytes (one leading byte, 128 bytes of records, 7 trailing bytes).
# Run from this folder; the expected rows beside them are typed by hand.

def field(value, width):
    b = value.encode("gbk") if isinstance(value, str) else value
    assert len(b) == width, (value, width)
    return b

def frame(payload):
    payload += b" " * (-len(payload) % 128)
    out = b""
    for i in range(0, len(payload), 128):
        out += b"\x02" + payload[i:i + 128] + b"0123\x03\r\n"
    return out

def meas():
    r = b"HEADER"
    # station
    r += "_+站1_(PT)01.550".encode("gbk")
    # angles, narrow, unit d
    r += b"_+P1_ <" + field("0873015", 7) + field("+1234530", 8) + field("+012", 4) + b"d" + field("-034", 4) + b"abc" + b"*TREE_,1.500"
    # angles, wide, unit g; SAY has no value
    r += b"_+P2_ '" + field("01001234", 8) + field("+12345678", 9) + field("+12", 3) + b"g" + field("***", 3) + b"xyz" + b"*_,01.6000"
    # slope distance, narrow, unit D
    r += (b"_+P3_ ?" + field("00123456", 8) + b"m" + field("0901234", 7) + field("+0450000", 8) + b"D" + field("00100000", 8)
          + b"t" + b"99" + field("012", 3) + field("-30", 3) + b"   " + b"*WALL_,1.200")
    # slope distance, wide, unit m
    r += (b"_+P4_ (" + field("001234567", 9) + b"f" + field("01600000", 8) + field("+32000000", 9) + b"m" + field("000500000", 9)
          + b"*" + b"88" + field("+0123", 5) + field("-300", 4) + b"   " + b"*C4_,02.0000")
    # horizontal distance, narrow, unit d
    r += (b"_+P5_ R" + field("00200000", 8) + b"m" + field("0850000", 7) + field("-0100203", 8) + b"d" + field("+00012345", 9)
          + b"x" + b"77" + field("000", 3) + field("000", 3) + b"   " + b"*_,1.300")
    # horizontal distance, wide, unit d (angles cut to the narrow width); no code
    r += (b"_+P6_ *" + field("002000000", 9) + b"m" + field("08500005", 8) + field("+12345309", 9) + b"d" + field("-000123456", 10)
          + b"t" + b"66" + field("-0005", 5) + field("+000", 4) + b"   " + b",1.40000")
    # standard coordinates
    r += (b"_+P7_ [/" + field("+000012345678", 13) + field("-000000001000", 13) + field("+000000500000", 13) + b"m"
          + field("+12345678", 9) + b"D" + b"abc" + "*界桩_,1.500".encode("gbk"))
    # coordinates with observations
    r += (b"_+P8_ [W " + field("000100000", 9) + b"m" + field("01000000", 8) + field("+02000000", 9) + b"g"
          + field("+000020000000", 13) + field("+000030000000", 13) + field("-000000100000", 13) + b"t" + b"55"
          + field("12345", 5) + field("6789", 4) + b"   " + b"*K1_,1.60000")
    # an unknown marker: no row
    r += b"_+P9_ Z0000000000"
    # angles, narrow, unit D; SAX has no value, SAY stays as sent
    r += b"_+P10_ <" + field("0900000", 7) + field("+0000000", 8) + field("****", 4) + b"D" + field("+001", 4) + b"   " + b",1.500"
    return frame(r)

def coor():
    def rec(name, n, e, z):
        return b"_+" + field(name, 10) + b",  " + field(n, 12) + b",  " + field(e, 12) + b",  " + field(z, 12)
    r = rec("PT1       ", "+00001234567", "-00000012345", "+00000000500")
    r += rec("界桩1     ", "000000001000", "+00000002000", "-00000000001")
    r += rec("A B       ", "+00000000000", "+00000000000", "+99999999999")
    return frame(r)

def code():
    r = b"_:" + b"017" + field("TREE          ", 14)
    r += b"_:" + b"018" + field("界桩 X        ", 14)
    r += b"_:" + b"019" + field("ABCDEFGHIJKLMN", 14)
    return frame(r)

open("gts_meas.bin", "wb").write(meas())
open("gts_coor.bin", "wb").write(coor())
open("gts_code.bin", "wb").write(code())
