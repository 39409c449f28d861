// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger, MenuFormPanel, closeAllMenus } from "./glass-menu";
import { IconButton } from "./icon-button";
import { icons } from "./icons/icon-set";
import { SegmentedControl } from "./segmented-control";
import { segmentedKeyTarget } from "./segmented-keys";
import { Sidebar, SidebarItem, SidebarSection } from "./sidebar";
import { spinnerBars } from "./spinner";
import { TooltipProvider } from "./tooltip-provider";
import { RoundCheckbox } from "./round-checkbox";

afterEach(() => cleanup());

describe("segmented keys", () => {
  test.each([
    ["ArrowRight", 0, 3, 1],
    ["ArrowDown", 1, 3, 2],
    ["ArrowRight", 2, 3, 0],
    ["ArrowLeft", 0, 3, 2],
    ["ArrowUp", 2, 3, 1],
    ["ArrowLeft", 1, 3, 0],
    ["Home", 1, 3, undefined],
    ["a", 1, 3, undefined],
    ["ArrowRight", 0, 1, 0],
  ])("%s from item %d of %d goes to %s", (key, index, count, target) => {
    expect(segmentedKeyTarget(key, index, count)).toBe(target);
  });
});

function Segments() {
  const [value, setValue] = useState<"grid" | "list" | "table">("grid");
  return (
    <SegmentedControl
      label="Layout"
      value={value}
      onChange={setValue}
      items={[
        { value: "grid", label: "Grid" },
        { value: "list", label: "List" },
        { value: "table", label: "Table" },
      ]}
    />
  );
}

describe("SegmentedControl", () => {
  test("only the chosen item is in the Tab order; Left on the first selects the last and focuses it", () => {
    render(<Segments />);
    const radios = screen.getAllByRole("radio");
    expect(radios.map((r) => r.tabIndex)).toEqual([0, -1, -1]);
    radios[0].focus();
    fireEvent.keyDown(radios[0], { key: "ArrowLeft" });
    const after = screen.getAllByRole("radio");
    expect(after.map((r) => r.getAttribute("aria-checked"))).toEqual(["false", "false", "true"]);
    expect(after.map((r) => r.tabIndex)).toEqual([-1, -1, 0]);
    expect(document.activeElement).toBe(after[2]);
    fireEvent.keyDown(after[2], { key: "ArrowRight" });
    expect(screen.getAllByRole("radio")[0].getAttribute("aria-checked")).toBe("true");
  });
});

describe("IconButton", () => {
  test("its label is its accessible name; keyboard focus does not open its tooltip, hovering does", async () => {
    render(
      <TooltipProvider>
        <IconButton label="Share">
          <svg />
        </IconButton>
      </TooltipProvider>,
    );
    const button = screen.getByRole("button", { name: "Share" });
    act(() => button.focus());
    fireEvent.focus(button);
    expect(screen.queryByRole("tooltip")).toBeNull();
    fireEvent.pointerMove(button, { pointerType: "mouse" });
    expect((await screen.findByRole("tooltip")).textContent).toBe("Share");
  });
});

describe("tooltip delays", () => {
  afterEach(() => vi.useRealTimers());

  test.each([
    ["the window's delay", 450, false],
    ["a collapsed sidebar item's own delay", 300, true],
  ])("%s: %d ms", async (_, delay, sidebar) => {
    vi.useFakeTimers();
    render(
      <TooltipProvider delayDuration={450}>
        {sidebar ? (
          <Sidebar collapsed>
            <SidebarItem label="Inbox" />
          </Sidebar>
        ) : (
          <IconButton label="Inbox">
            <svg />
          </IconButton>
        )}
      </TooltipProvider>,
    );
    const trigger = sidebar ? document.querySelector("[data-active]")! : screen.getByRole("button", { name: "Inbox" });
    fireEvent.pointerMove(trigger, { pointerType: "mouse" });
    act(() => void vi.advanceTimersByTime(delay - 1));
    expect(screen.queryByRole("tooltip")).toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.getByRole("tooltip").textContent).toBe("Inbox");
  });

  test("without a window's delay a tooltip opens at once", async () => {
    render(
      <TooltipProvider>
        <IconButton label="Share">
          <svg />
        </IconButton>
      </TooltipProvider>,
    );
    fireEvent.pointerMove(screen.getByRole("button", { name: "Share" }), { pointerType: "mouse" });
    expect((await screen.findByRole("tooltip", {}, { timeout: 50 })).textContent).toBe("Share");
  });
});

describe("glass menus", () => {
  function Menu({ onKey }: { onKey?: (key: string) => void }) {
    return (
      <DropdownMenu defaultOpen>
        <DropdownMenuTrigger>Open</DropdownMenuTrigger>
        <DropdownMenuContent onKeyDown={(e) => onKey?.(e.key)}>
          <DropdownMenuItem label="Rename" trailing="⌘R" icon={icons.edit} />
          <DropdownMenuItem label="Delete" destructive />
          <MenuFormPanel>
            <input aria-label="Name" />
          </MenuFormPanel>
        </DropdownMenuContent>
      </DropdownMenu>
    );
  }

  test("closeAllMenus closes an open menu", async () => {
    render(<Menu />);
    expect(await screen.findByRole("menu")).toBeTruthy();
    act(() => closeAllMenus());
    expect(screen.queryByRole("menu")).toBeNull();
  });

  test("inside the form panel every key but Escape and Tab stays with the form", async () => {
    const keys: string[] = [];
    render(<Menu onKey={(k) => keys.push(k)} />);
    const input = await screen.findByRole("textbox", { name: "Name" });
    for (const key of ["r", "ArrowDown", "Enter", " ", "Tab", "Escape"]) fireEvent.keyDown(input, { key });
    expect(keys).toEqual(["Tab", "Escape"]);
  });

  test("a destructive row is marked, a row's trailing text is shown", async () => {
    render(<Menu />);
    const rows = await screen.findAllByRole("menuitem");
    expect(rows.map((r) => r.getAttribute("data-destructive"))).toEqual(["false", "true"]);
    expect(rows[0].textContent).toBe("Rename⌘R");
  });
});

describe("sidebar frame", () => {
  test("248 px open, 68 px collapsed; collapsed items are named by their label and count shows above 0", () => {
    const { rerender, container } = render(
      <TooltipProvider>
        <Sidebar>
          <SidebarSection title="Library">
            <SidebarItem label="Inbox" count={3} active />
            <SidebarItem label="Trash" count={0} />
          </SidebarSection>
        </Sidebar>
      </TooltipProvider>,
    );
    const aside = container.querySelector("aside")!;
    expect(aside.style.width).toBe("248px");
    expect(container.querySelectorAll("[data-sidebar-count]")).toHaveLength(1);
    expect(screen.getByText("Library").tagName).toBe("H4");
    rerender(
      <TooltipProvider>
        <Sidebar collapsed>
          <SidebarSection title="Library">
            <SidebarItem label="Inbox" count={3} active />
          </SidebarSection>
        </Sidebar>
      </TooltipProvider>,
    );
    expect(aside.style.width).toBe("68px");
    expect(screen.getByRole("button", { name: "Inbox" }).getAttribute("aria-current")).toBe("page");
    expect(container.querySelector("[data-sidebar-section-line]")).not.toBeNull();
  });
});

describe("RoundCheckbox", () => {
  test("toggles on click; read-only it is an image with a hidden disabled checkbox", () => {
    const change = vi.fn();
    const { rerender } = render(<RoundCheckbox checked={false} onCheckedChange={change} label="Done" />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Done" }));
    expect(change).toHaveBeenCalledWith(true);
    rerender(<RoundCheckbox checked readOnly label="Done" />);
    const box = screen.getByRole("checkbox", { name: "Done" }) as HTMLInputElement;
    expect(box.tagName).toBe("INPUT");
    expect(box.disabled).toBe(true);
    expect(box.checked).toBe(true);
  });
});

describe("spinner bars", () => {
  test("nine bars, 40 degrees apart, fading round the circle", () => {
    const bars = spinnerBars(18, 1000);
    expect(bars).toHaveLength(9);
    expect(bars[0]).toMatchObject({ width: 1.08, length: 6.84, rotation: 0, opacity: 1, delayMs: -1000 });
    expect(bars[8].rotation).toBe(320);
    expect(bars[8].opacity).toBeCloseTo(1 - (0.82 * 8) / 9);
    expect(bars[8].delayMs).toBeCloseTo(-1000 / 9);
    expect(spinnerBars(10, 1000)[0]).toMatchObject({ width: 1, length: 5 });
  });
});

describe("ConfirmSheet", () => {
  test("cancel is quiet and says Cancel by default; confirm runs the action", async () => {
    const { ConfirmSheet } = await import("./confirm-sheet");
    const confirm = vi.fn();
    render(<ConfirmSheet open title="Delete 3 items?" description="They can’t be brought back." confirmLabel="Delete" onConfirm={confirm} />);
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.textContent).toContain("Delete 3 items?");
    const [cancel, ok] = Array.from(dialog.querySelectorAll("button"));
    expect(cancel.textContent).toBe("Cancel");
    expect(cancel.className).toContain("bg-ink/8");
    expect(ok.className).toContain("bg-destructive");
    fireEvent.click(ok);
    expect(confirm).toHaveBeenCalledTimes(1);
  });

  test("a primary sheet has a primary confirm button and a neutral icon tile", async () => {
    const { ConfirmSheet } = await import("./confirm-sheet");
    render(<ConfirmSheet open tone="primary" title="Restore?" confirmLabel="Restore" cancelLabel="Not now" onConfirm={() => {}} />);
    const dialog = screen.getByRole("alertdialog");
    const [cancel, ok] = Array.from(dialog.querySelectorAll("button"));
    expect(cancel.textContent).toBe("Not now");
    expect(ok.className).toContain("bg-ink");
    expect(dialog.querySelector("[data-confirm-icon]")!.className).toContain("bg-ink/8");
  });
});

describe("Spinner", () => {
  test("has the status role and its label unless hidden", async () => {
    const { Spinner } = await import("./spinner");
    const { rerender, container } = render(<Spinner />);
    expect(screen.getByRole("status").getAttribute("aria-label")).toBe("Loading");
    expect(container.querySelectorAll(".animate-activity-bar-fade")).toHaveLength(9);
    rerender(<Spinner hidden label="Saving" size="lg" />);
    expect(screen.queryByRole("status")).toBeNull();
    expect((container.firstChild as HTMLElement).style.width).toBe("24px");
  });
});
