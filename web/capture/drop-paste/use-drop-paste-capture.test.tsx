// @vitest-environment happy-dom
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, describe, expect, test, vi } from "vitest";
import { newItem } from "../../library/repositories/new-items";
import type { FileCaptureInput } from "../item-from-file";
import { useDropPasteCapture, type DropPasteCaptureOptions } from "./use-drop-paste-capture";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | undefined;
afterEach(() => {
  act(() => root?.unmount());
  document.body.innerHTML = "";
});

const context = { createId: () => Math.random().toString(36).slice(2), now: () => new Date() };

function mount(overrides: Partial<DropPasteCaptureOptions> = {}) {
  const calls = { files: [] as FileCaptureInput[][], texts: [] as string[], errors: [] as unknown[], notices: [] as unknown[] };
  let finish!: () => void;
  const finished = new Promise<void>((resolve) => (finish = resolve));
  const options: DropPasteCaptureOptions = {
    enabled: true,
    collectionId: "col1",
    onText: (text) => void calls.texts.push(text),
    onFiles: async (inputs) => void calls.files.push(inputs),
    onError: (problem) => void calls.errors.push(problem),
    onNotice: (problem) => {
      calls.notices.push(problem);
      finish();
    },
    convert: async (file) => ({
      item: newItem({ title: file.name, content: { kind: "document", name: file.name, extension: "txt", size: "1 B", byteSize: 1, url: "files/original.txt" }, appearance: { dominantColor: "#000000" } }, context),
      files: [],
      name: file.name,
    }),
    ...overrides,
  };
  function Probe() {
    const { rootProps } = useDropPasteCapture(options);
    return <div {...rootProps} data-probe />;
  }
  const container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  act(() => root!.render(<Probe />));
  return { calls, finished };
}

function paste(target: EventTarget, fill: (data: DataTransfer) => void): ClipboardEvent {
  const data = new DataTransfer();
  fill(data);
  const event = new ClipboardEvent("paste", { bubbles: true, cancelable: true, clipboardData: data });
  target.dispatchEvent(event);
  return event;
}

async function drop(count: number, name = (i: number) => `p${i}.png`, type = "image/png", on?: Element) {
  const data = new DataTransfer();
  for (let i = 0; i < count; i++) data.items.add(new File(["x"], name(i), { type }));
  // Browsers list dragged files under the type "Files"; this DOM lists their media types.
  Object.defineProperty(data, "types", { value: ["Files"] });
  const target = on ?? document.querySelector("[data-probe]")!;
  await act(async () => {
    target.dispatchEvent(Object.assign(new Event("drop", { bubbles: true, cancelable: true }), { dataTransfer: data }));
    await new Promise((resolve) => setTimeout(resolve, 50));
  });
}

describe("drop", () => {
  test("51 acceptable files are all refused with one problem and nothing is saved", async () => {
    const { calls } = mount();
    await drop(51);
    expect(calls.errors).toEqual([{ title: "Up to 50 files at a time" }]);
    expect(calls.files).toEqual([]);
  });

  test("50 files are saved together", async () => {
    const { calls } = mount();
    await drop(50);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(calls.errors).toEqual([]);
    expect(calls.files).toHaveLength(1);
    expect(calls.files[0]).toHaveLength(50);
  });

  test("three files of an unknown kind give one problem naming the first", async () => {
    const { calls } = mount();
    await drop(3, (i) => `${"abc"[i]}.exe`, "x-unknown/program");
    expect(calls.errors).toEqual([{ title: "Quarn can’t add this kind of file", detail: "a.exe and 2 more" }]);
    expect(calls.files).toEqual([]);
  });

  test("a drop on a text field is left to it", async () => {
    const { calls } = mount();
    const field = document.createElement("input");
    document.querySelector("[data-probe]")!.append(field);
    await drop(1, undefined, undefined, field);
    expect(calls.files).toEqual([]);
    expect(calls.errors).toEqual([]);
  });

  test("a drop elsewhere is taken while a text field has the focus", async () => {
    const { calls } = mount();
    const field = document.createElement("input");
    document.querySelector("[data-probe]")!.append(field);
    field.focus();
    await drop(1);
    expect(calls.files).toHaveLength(1);
  });
});

describe("paste", () => {
  test("51 pasted files: the first 50 are saved together in the viewed collection, then a notice tells of the 51st", async () => {
    const { calls, finished } = mount();
    const event = paste(document.body, (data) => {
      for (let i = 0; i < 51; i++) data.items.add(new File(["x"], `f${i}.txt`, { type: "text/plain" }));
    });
    expect(event.defaultPrevented).toBe(true);
    await finished;
    expect(calls.files).toHaveLength(1);
    expect(calls.files[0]).toHaveLength(50);
    expect(calls.files[0].every((input) => input.item.collectionIds.join() === "col1")).toBe(true);
    expect(calls.notices).toEqual([{ title: "Up to 50 files at a time", detail: "1 more file wasn’t added" }]);
    expect(calls.errors).toEqual([]);
  });

  test("text goes to the text capture, trimmed", () => {
    const { calls } = mount();
    const event = paste(document.body, (data) => data.setData("text/plain", "  https://a.example/  "));
    expect(event.defaultPrevented).toBe(true);
    expect(calls.texts).toEqual(["https://a.example/"]);
  });

  test.each([
    ["in a text field", () => document.body.appendChild(document.createElement("textarea")), true],
    ["while disabled", () => document.body, false],
  ])("is left alone %s", (_case, target, enabled) => {
    const { calls } = mount({ enabled: !enabled ? false : true });
    const event = paste(target(), (data) => data.setData("text/plain", "hello"));
    expect(event.defaultPrevented).toBe(false);
    expect(calls.texts).toEqual([]);
  });
});
