# Reads the field book written from tests/data/level/wren_book.txt with openpyxl and
# checks it against values worked out by hand from the level readings.
# Usage: /usr/bin/python3 check_fieldbook.py BOOK.xlsx   (exit 0 when everything holds)
import sys

import openpyxl

failures = []


def check(what, got, want):
    if isinstance(want, float):
        ok = isinstance(got, (int, float)) and abs(got - want) < 1e-9
    else:
        ok = got == want
    if not ok:
        failures.append("%s: got %r, want %r" % (what, got, want))


def cells(ws, table):
    # table: {"A6": value or (value, number_format)}
    for ref, want in table.items():
        c = ws[ref]
        if isinstance(want, tuple):
            check("%s!%s" % (ws.title, ref), c.value, want[0])
            check("%s!%s format" % (ws.title, ref), c.number_format, want[1])
        else:
            check("%s!%s" % (ws.title, ref), c.value, want)


wb = openpyxl.load_workbook(sys.argv[1])
# Two forward and two return runs of line 5, then line 8 started plainly.
check("sheet names", wb.sheetnames, ["5_往测2", "5_返测2", "5_往测3", "5_返测3", "82"])

four = wb["5_往测2"]
check("merged ranges", sorted(str(r) for r in four.merged_cells.ranges),
      sorted(["A1:J1", "A2:A5", "G2:G5", "H2:H5", "I2:I5", "J2:J5", "C2:D2", "E2:F2",
              "A12:A15", "C12:D12", "C13:D13", "H12:J15"]))
cells(four, {
    "A1": "电子水准测量记录手簿",
    "A2": "测站", "B2": "视准点", "C2": "视距读数", "E2": "标尺读数", "G2": "读数差\n(mm)",
    "H2": "高差(m)", "I2": "距离(m)", "J2": "备注",
    "B3": "后视", "C3": "后距1", "D3": "后距2", "E3": "后尺读数1", "F3": "后尺读数2",
    "B4": "前视", "C4": "前距1", "D4": "前距2", "E4": "前尺读数1", "F4": "前尺读数2",
    "C5": "视距差(m)", "D5": "累积差(m)", "E5": "高差(m)", "F5": "高差(m)",
    # Station 1, BFFB: back 1.50000/20.000 and 1.50020/20.000, fore 1.20000/21.000 and 1.20010/21.000.
    "A6": 1, "B6": "A", "C6": (20.0, "0.000"), "D6": 20.0, "E6": (1.5, "0.00000"), "F6": 1.5002,
    "G6": (-0.2, "0.00"),                      # (1.50000 - 1.50020) x 1000
    "B7": "B", "C7": 21.0, "D7": 21.0, "E7": 1.2, "F7": 1.2001, "G7": (-0.1, "0.00"),
    "C8": (1.0, "0.000"),                      # fore distance 1 - back distance 1
    "D8": (1.0, "0.000"),                      # running sum
    "E8": (0.3, "0.00000"), "F8": (0.3001, "0.00000"),
    "G8": (-0.1, "0.00"),                      # (E - F) x 1000
    "H8": (0.30005, "0.00000"),                # (E + F) / 2
    "I8": (41.0, "0.000"),                     # the elevation record's distance
    # Station 2: both back readings equal, so G of the backsight row is 0.00.
    "A9": 2, "G9": (0.0, "0.00"), "C11": -1.0, "D11": 0.0, "H11": 0.3, "I11": 59.0,
    # Segment block.
    "A12": "测段\n计算", "B12": "测段起点", "C12": "A", "B13": "测段终点", "C13": "C",
    "B14": "累计后距", "C14": (0.05, "0.0000"), "D14": "km",
    "B15": "累计前距", "C15": (0.05, "0.0000"), "D15": "km",
    "E12": "线路平差", "F12": "已平差",
    "E13": "累计视距差", "F13": (0.0, "0.00000"), "G13": "m",
    "E14": "累计高差", "F14": (0.60005, "0.00000"), "G14": "m",
    "E15": "累计距离", "F15": (0.1, "0.00000"), "G15": "km",
    "A17": "测量责任人:", "E17": "复核:", "H17": "日期:",
})
for ref in ("A2", "G9", "C14"):
    c = four[ref]
    check("%s borders" % ref, (c.border.left.style, c.border.top.style, c.border.bottom.style,
                               c.border.right.style), ("thin",) * 4)
check("header wraps", four["G2"].alignment.wrap_text, True)
check("centred", four["C6"].alignment.horizontal, "center")
check("title bold", four["A1"].font.b, True)
# Column widths follow the widest text, a Chinese character counting two.
check("column E fits 累计视距差", four.column_dimensions["E"].width >= 10, True)

ret = wb["5_返测2"]
cells(ret, {
    "B6": "C", "B7": "A", "H8": (-0.60005, "0.00000"), "I8": 50.0,
    "A13": "往返\n测量\n结果", "B13": "闭合差", "C13": (0.0, "0.00000"), "D13": "m",
    "E13": "水准等级", "F13": "2",
    "A15": "测量责任人:",
})
check("return sheet adjustment", ret["F9"].value, "已平差")
check("second forward adjustment", wb["5_往测3"]["F9"].value, "未平差")

two = wb["82"]
check("two-reading merges", sorted(str(r) for r in two.merged_cells.ranges),
      sorted(["A1:H1", "A2:A5", "E2:E5", "F2:F5", "G2:G5", "H2:H5",
              "A12:A15", "C12:D12", "C13:D13", "H12:H15"]))
cells(two, {
    "A1": "电子水准测量记录手簿",
    "A2": "测站", "B2": "视准点", "B3": "后视", "B4": "前视", "C2": "视距读数", "C3": "后距", "C4": "前距",
    "C5": "视距差(m)", "D2": "标尺读数", "D3": "后尺读数", "D4": "前尺读数", "D5": "高差(m)",
    "E2": "读数差\n(mm)", "F2": "高差(m)", "G2": "距离(m)", "H2": "备注",
    # BF: back 1.60000/15.000, fore 1.10000/16.000
    "A6": 1, "B6": "P", "C6": 15.0, "D6": (1.6, "0.00000"), "B7": "Q", "C7": 16.0, "D7": 1.1,
    "C8": (1.0, "0.000"), "D8": (0.5, "0.00000"), "F8": (0.5, "0.00000"), "G8": (31.0, "0.000"),
    "A9": 2, "B9": "Q", "B10": "R", "C11": -2.0, "D11": -0.3, "F11": -0.3, "G11": 38.0,
    "C12": "P", "C13": "R", "C14": (0.035, "0.0000"), "C15": (0.034, "0.0000"),
    "F12": "未平差", "F13": (-1.0, "0.00000"), "F14": (0.2, "0.00000"), "F15": (0.069, "0.00000"),
    "G15": "km",
    "A17": "测量责任人:", "D17": "复核:", "F17": "日期:",
})

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("ok")
