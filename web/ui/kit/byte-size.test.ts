import { describe, expect, test } from "vitest";
import { dataUrlByteSize, formatByteSize, isByteSize, isLargerByteSize, jsonByteSize } from "./byte-size";

const SIZE_ERROR = "Byte sizes must be nonnegative safe integers.";

describe("formatByteSize", () => {
  test.each([
    [0, "0 B"],
    [1, "1 B"],
    [999, "999 B"],
    [1000, "1 KB"],
    [1500, "1.5 KB"],
    [1234567, "1.23 MB"],
    [999999, "1 MB"],
    [999_994_999, "999.99 MB"],
    [999_995_000, "1 GB"],
    [1_230_000_000_000, "1.23 TB"],
    [Number.MAX_SAFE_INTEGER, "9.01 PB"],
  ])("%d bytes is %s", (bytes, text) => {
    expect(formatByteSize(bytes)).toBe(text);
  });

  test.each([-1, 1.5, Number.NaN, Infinity, 2 ** 53, "10", 10n, null])("%s is refused", (value) => {
    expect(() => formatByteSize(value as number)).toThrow(new RangeError(SIZE_ERROR));
  });
});

describe("isByteSize and isLargerByteSize", () => {
  test.each([
    [0, true],
    [Number.MAX_SAFE_INTEGER, true],
    [2 ** 53, false],
    [-1, false],
    [1.5, false],
    [10n, false],
    ["1", false],
  ])("isByteSize(%s) is %s", (value, expected) => {
    expect(isByteSize(value)).toBe(expected);
  });

  test("compares byte sizes and refuses anything else", () => {
    expect(isLargerByteSize(2, 1)).toBe(true);
    expect(isLargerByteSize(1, 1)).toBe(false);
    expect(() => isLargerByteSize(1, -1)).toThrow(SIZE_ERROR);
    expect(() => isLargerByteSize(0.5, 1)).toThrow(RangeError);
  });
});

describe("jsonByteSize", () => {
  test.each([
    [{ a: 1 }, 7],
    ["é", 4],
    ["😀", 6],
    [[1, null], 8],
    [null, 4],
  ])("%j is %d bytes of JSON", (value, size) => {
    expect(jsonByteSize(value)).toBe(size);
  });

  test.each([undefined, () => 1, Symbol("s"), 10n])("%s has no JSON form", (value) => {
    expect(() => jsonByteSize(value)).toThrow(new TypeError("The value must be JSON serializable."));
  });

  test("a circular value has no JSON form", () => {
    const value: Record<string, unknown> = {};
    value.self = value;
    expect(() => jsonByteSize(value)).toThrow(TypeError);
  });
});

describe("dataUrlByteSize", () => {
  test.each<[string, number | undefined]>([
    ["data:image/png;base64,", 0],
    ["data:image/png;base64,AAAA", 3],
    ["data:image/png;base64,AAA=", 2],
    ["data:image/png;base64,AA==", 1],
    ["data:application/vnd.ms-excel;base64,aGVsbG8gd29ybGQ=", 11],
    ["data:image/svg+xml;base64,PHN2Zy8+", 6],
    ["data:image/png;base64,AAA", undefined],
    ["data:image/png;base64,A===", undefined],
    ["data:image/png;base64,AA=A", undefined],
    ["data:image/png;base64,AA AA", undefined],
    ["data:image/png,AAAA", undefined],
    ["data:png;base64,AAAA", undefined],
    ["data:;base64,AAAA", undefined],
    ["DATA:image/png;base64,AAAA", undefined],
    ["image/png;base64,AAAA", undefined],
    ["data:image/png;charset=utf-8;base64,AAAA", undefined],
    ["", undefined],
  ])("%s is %s", (text, size) => {
    expect(dataUrlByteSize(text)).toBe(size);
  });
});
