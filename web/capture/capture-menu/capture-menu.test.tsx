// @vitest-environment happy-dom
import { waitFor } from "@testing-library/react";
import { MotionGlobalConfig } from "motion/react";
import { act, useState } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { TooltipProvider } from "../../ui/kit/tooltip-provider";
import { CaptureMenuButton } from "./capture-menu";
import type { CaptureChoiceId } from "./capture-menu-rules";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
MotionGlobalConfig.skipAnimations = true;

let container: HTMLElement;
let root: Root;
let picks: CaptureChoiceId[];

function Harness({ startOpen }: { startOpen: boolean }) {
  const [open, setOpen] = useState(startOpen);
  return (
    <TooltipProvider>
      <CaptureMenuButton open={open} onOpenChange={setOpen} onPick={(id) => picks.push(id)} />
    </TooltipProvider>
  );
}

function mount(startOpen = false) {
  act(() => root.render(<Harness startOpen={startOpen} />));
}

const button = () => container.querySelector<HTMLButtonElement>("button[aria-haspopup=dialog]")!;
const list = () => container.querySelector<HTMLElement>('[role="listbox"][aria-label="Add"]');
const activeChoice = () => container.querySelector('[role="option"][aria-selected="true"]')?.getAttribute("data-choice");
const key = (name: string) => act(() => void list()!.dispatchEvent(new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true })));

beforeEach(() => {
  vi.stubGlobal("matchMedia", (query: string) => ({ matches: query.includes("reduce"), media: query, addEventListener() {}, removeEventListener() {}, addListener() {}, removeListener() {} }));
  picks = [];
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.unstubAllGlobals();
});

test("the button names itself by the menu's state and opens a dialog named New capture whose list takes the focus", () => {
  mount();
  expect(button().getAttribute("aria-label")).toBe("New capture");
  expect(button().getAttribute("aria-expanded")).toBe("false");
  act(() => button().click());
  expect(button().getAttribute("aria-label")).toBe("Close new capture");
  expect(button().getAttribute("aria-expanded")).toBe("true");
  expect(container.querySelector('[role="dialog"]')?.getAttribute("aria-label")).toBe("New capture");
  expect(document.activeElement).toBe(list());
  expect([...container.querySelectorAll('[role="option"]')].map((option) => option.textContent?.replace("↵", ""))).toEqual([
    "Note",
    "Link",
    "Quote",
    "Code",
    "Checklist",
    "Media",
    "Voice note",
  ]);
});

async function closed() {
  expect(button().getAttribute("aria-expanded")).toBe("false");
  await waitFor(() => expect(list()).toBeNull());
}

test("Enter right after opening picks Note and closes the menu", async () => {
  mount();
  act(() => button().click());
  key("Enter");
  expect(picks).toEqual(["note"]);
  await closed();
});

test("with the last option active, Arrow Down makes the first active; Arrow Up wraps back", () => {
  mount(true);
  key("ArrowUp");
  expect(activeChoice()).toBe("voiceNote");
  key("ArrowDown");
  expect(activeChoice()).toBe("note");
  key("ArrowDown");
  key("ArrowDown");
  expect(activeChoice()).toBe("quote");
});

test("picking Voice note gives voiceNote", () => {
  mount(true);
  const voice = container.querySelector<HTMLElement>('[data-choice="voiceNote"]')!;
  act(() => void voice.dispatchEvent(new PointerEvent("pointermove", { bubbles: true })));
  expect(activeChoice()).toBe("voiceNote");
  act(() => voice.click());
  expect(picks).toEqual(["voiceNote"]);
});

test("Escape closes without a pick and gives the focus back to the button", async () => {
  mount(true);
  key("Escape");
  await closed();
  expect(picks).toEqual([]);
  expect(document.activeElement).toBe(button());
});

test("a press outside closes without a pick; a press on an option keeps the focus in the list", async () => {
  mount(true);
  const option = container.querySelector<HTMLElement>('[data-choice="code"]')!;
  const press = new PointerEvent("pointerdown", { bubbles: true, cancelable: true });
  act(() => void option.dispatchEvent(press));
  expect(press.defaultPrevented).toBe(true);
  expect(list()).not.toBeNull();
  act(() => void document.body.dispatchEvent(new PointerEvent("pointerdown", { bubbles: true })));
  await closed();
  expect(picks).toEqual([]);
});

test("reopening starts on the first option again", () => {
  mount();
  act(() => button().click());
  key("ArrowDown");
  key("ArrowDown");
  act(() => button().click());
  act(() => button().click());
  expect(activeChoice()).toBe("note");
});
