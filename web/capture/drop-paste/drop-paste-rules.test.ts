// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from "vitest";
import { CaptureProblemError, captureProblem } from "../capture-problems";
import { convertFew, droppedFiles, isDialogVisible, isLeftAlone, kindValidator, pasteOverflowProblem, pastedFiles, problemOfRejections, type PendingFile, type Rejection } from "./drop-paste-rules";

const file = (name: string, type = "", size = 10): PendingFile => ({ name, type, size, open: async () => new File([new Uint8Array(1)], name, { type }) });
const rejected = (name: string, codes: string[], type = "", size = 10): Rejection => ({ file: { name, type, size }, errors: codes.map((code) => ({ code })) });

afterEach(() => {
  document.body.innerHTML = "";
});

describe("rejected drops", () => {
  test.each<[string, Rejection[], ReturnType<typeof problemOfRejections>]>([
    ["three of an unknown kind", ["a.exe", "b.exe", "c.exe"].map((n) => rejected(n, ["file-type-disabled"])), { title: "Quarn can’t add this kind of file", detail: "a.exe and 2 more" }],
    ["one too large at 150,000,001 bytes", [rejected("big.png", ["file-too-large"], "image/png", 150_000_001)], { title: "Over the 150 MB limit", detail: "big.png" }],
    ["51 acceptable files", Array.from({ length: 51 }, (_, i) => rejected(`p${i}.png`, ["too-many-files"], "image/png")), { title: "Up to 50 files at a time" }],
    ["none", [], undefined],
  ])("%s", (_case, rejections, problem) => {
    expect(problemOfRejections(rejections)).toEqual(problem);
  });

  test.each([
    ["a.exe", "", "file-type-disabled"],
    ["photo.png", "image/png", null],
    ["clip.webm", "", null],
    ["notes.md", "", null],
  ])("the validator on %s gives %s", (name, type, code) => {
    expect(kindValidator({ name, type })?.code ?? null).toBe(code);
    // A real File keeps its name and type on its prototype.
    expect(kindValidator(new File(["x"], name, { type }))?.code ?? null).toBe(code);
  });

  test("an item still being dragged, which has no name, is judged only on the drop", () => {
    expect(kindValidator({ type: "image/png" } as { name: string; type: string })).toBeNull();
  });
});

describe("pasted files", () => {
  test("150,000,000 bytes is taken and 150,000,001 reported with its name", () => {
    const { taken, problems, left } = pastedFiles([file("exact.png", "image/png", 150_000_000), file("over.png", "image/png", 150_000_001)]);
    expect(taken.map((f) => f.name)).toEqual(["exact.png"]);
    expect(problems).toEqual([{ title: "Over the 150 MB limit", detail: "over.png" }]);
    expect(left).toBe(0);
  });

  test("of 51, the first 50 are taken and the 51st is told in a notice", () => {
    const { taken, left } = pastedFiles(Array.from({ length: 51 }, (_, i) => file(`p${i}.png`, "image/png")));
    expect(taken).toHaveLength(50);
    expect(taken[49].name).toBe("p49.png");
    expect(pasteOverflowProblem(left)).toEqual({ title: "Up to 50 files at a time", detail: "1 more file wasn’t added" });
    expect(pasteOverflowProblem(3)?.detail).toBe("3 more files weren’t added");
    expect(pasteOverflowProblem(0)).toBeUndefined();
  });
});

describe("conversion", () => {
  test("runs three at a time, keeps the order and reports each failure as its file's problem", async () => {
    let running = 0;
    let most = 0;
    const files = Array.from({ length: 8 }, (_, i) => file(`f${i}.png`, "image/png"));
    const { inputs, problems } = await convertFew(files, async (opened) => {
      running += 1;
      most = Math.max(most, running);
      await new Promise((resolve) => setTimeout(resolve, 5 + Math.random() * 10));
      running -= 1;
      if (opened.name === "f2.png") throw new Error("broken");
      if (opened.name === "f5.png") throw new CaptureProblemError(captureProblem("imageUnopenable", "f5.png"));
      return opened.name;
    });
    expect(most).toBe(3);
    expect(inputs).toEqual(["f0.png", "f1.png", "f3.png", "f4.png", "f6.png", "f7.png"]);
    expect(problems).toEqual([
      { title: "Couldn’t read this file", detail: "f2.png" },
      { title: "Couldn’t open this image", detail: "f5.png" },
    ]);
  });

  test("a file's bytes are read only when its turn comes", async () => {
    const opened: string[] = [];
    const lazy = (name: string): PendingFile => ({ name, type: "image/png", size: 1, open: async () => (opened.push(name), new File([], name)) });
    let release!: () => void;
    const gate = new Promise<void>((resolve) => (release = resolve));
    const done = convertFew([lazy("a"), lazy("b"), lazy("c"), lazy("d")], async (f) => (await gate, f.name));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(opened).toEqual(["a", "b", "c"]);
    release();
    await done;
    expect(opened).toEqual(["a", "b", "c", "d"]);
  });
});

describe("where drops and pastes are left alone", () => {
  const box = (element: HTMLElement) => {
    element.getClientRects = () => [{ width: 10, height: 10 }] as unknown as DOMRectList;
    document.body.append(element);
    return element;
  };

  test.each([
    ["an input", () => box(document.createElement("input")), true],
    ["inside a textbox role", () => { const outer = box(document.createElement("div")); outer.setAttribute("role", "textbox"); const inner = document.createElement("span"); outer.append(inner); return inner; }, true],
    ["a plain element", () => box(document.createElement("div")), false],
  ])("%s", (_case, make, alone) => {
    expect(isLeftAlone(make())).toBe(alone);
  });

  test("a dialog on screen counts; a closed or boxless one does not", () => {
    const dialog = box(document.createElement("div"));
    dialog.setAttribute("role", "dialog");
    expect(isDialogVisible()).toBe(true);
    dialog.setAttribute("data-state", "closed");
    expect(isDialogVisible()).toBe(false);
    dialog.removeAttribute("data-state");
    dialog.getClientRects = () => [] as unknown as DOMRectList;
    expect(isDialogVisible()).toBe(false);
  });
});

describe("files dropped from a file manager", () => {
  test.each<[string, PendingFile[], number, string[], ReturnType<typeof problemOfRejections>]>([
    ["two acceptable files", [file("a.png", "image/png"), file("b.txt", "text/plain")], 0, ["a.png", "b.txt"], undefined],
    ["one of an unknown kind beside one taken", [file("a.exe"), file("b.txt", "text/plain")], 0, ["b.txt"], { title: "Quarn can’t add this kind of file", detail: "a.exe" }],
    ["one over the limit", [file("big.png", "image/png", 150_000_001)], 0, [], { title: "Over the 150 MB limit", detail: "big.png" }],
    ["50 listed and more beyond", Array.from({ length: 50 }, (_, i) => file(`p${i}.png`, "image/png")), 1, [], { title: "Up to 50 files at a time" }],
  ])("%s", (_case, files, more, taken, problem) => {
    const dropped = droppedFiles(files, more);
    expect(dropped.taken.map((f) => f.name)).toEqual(taken);
    expect(dropped.problem).toEqual(problem);
  });
});
