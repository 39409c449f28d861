import { expect, test } from "vitest";
import { bubblePath, CAPTURE_CHOICES, MENU_HEIGHT, MENU_RIGHT_OVERHANG, menuKey, POINTER_TIP_X } from "./capture-menu-rules";

test("the seven choices in order", () => {
  expect(CAPTURE_CHOICES.map((c) => [c.id, c.label])).toEqual([
    ["note", "Note"],
    ["link", "Link"],
    ["quote", "Quote"],
    ["code", "Code"],
    ["checklist", "Checklist"],
    ["media", "Media"],
    ["voiceNote", "Voice note"],
  ]);
  expect(CAPTURE_CHOICES[6].tint).toBe("text-capture-voice");
});

test("geometry: overhang 20, tip at 212, height 330", () => {
  expect(MENU_RIGHT_OVERHANG).toBe(20);
  expect(POINTER_TIP_X).toBe(212);
  expect(MENU_HEIGHT).toBe(330);
  expect(bubblePath()).toContain("C 205 10 207.52 0 212 0");
});

test.each([
  ["ArrowDown", 6, { active: 0 }],
  ["ArrowUp", 0, { active: 6 }],
  ["ArrowDown", 2, { active: 3 }],
  ["Enter", 0, { pick: "note" }],
  ["Enter", 6, { pick: "voiceNote" }],
  ["Escape", 3, { close: true }],
  ["a", 3, null],
])("%s with option %i active gives %j", (key, active, result) => {
  expect(menuKey(key, active)).toEqual(result);
});
