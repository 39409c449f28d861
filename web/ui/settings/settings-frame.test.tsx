// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { collectSectionViews } from "./section-registry";
import { SettingsFrame } from "./settings-frame";
import type { SettingsSectionId } from "./settings-sections";

afterEach(() => cleanup());

function renderFrame(initialSection: SettingsSectionId = "appearance") {
  let sendSection: (section: unknown) => void = () => {};
  const listenForSection = vi.fn(async (handler: (section: unknown) => void) => {
    sendSection = handler;
    return () => {};
  });
  // Sections read through the query cache, as under the page's boot.
  const view = render(
    <QueryClientProvider client={new QueryClient()}>
      <SettingsFrame
        initialSection={initialSection}
        services={{ openLibrary: () => new Promise(() => {}), libraryFolderPath: "/home/me/Quarn" }}
        listenForSection={listenForSection}
      />
    </QueryClientProvider>,
  );
  return { ...view, sendSection: (section: unknown) => act(() => sendSection(section)) };
}

function heading(): string | null {
  return screen.getByRole("main").querySelector("h1")?.textContent ?? null;
}

function search(): HTMLInputElement {
  return screen.getByRole("searchbox", { name: "Search settings" }) as HTMLInputElement;
}

describe("settings frame", () => {
  test("a section event with a registered id switches to it; anything else is ignored", async () => {
    const { sendSection } = renderFrame();
    await act(async () => {});
    expect(heading()).toBe("Appearance");
    sendSection("shortcuts");
    expect(heading()).toBe("Shortcuts");
    for (const payload of ["nosuch", "AI", 3, null, { id: "ai" }]) {
      sendSection(payload);
      expect(heading()).toBe("Shortcuts");
    }
  });

  test("choosing a row shows its section and marks the row", () => {
    renderFrame("ai");
    fireEvent.click(screen.getByRole("button", { name: "Storage" }));
    expect(heading()).toBe("Storage");
    expect(screen.getByRole("button", { name: "Storage" }).getAttribute("aria-current")).toBe("page");
    expect(screen.getByRole("button", { name: "AI" }).getAttribute("aria-current")).toBeNull();
  });

  test("Enter in the search opens the first match and Escape clears the query", () => {
    renderFrame();
    fireEvent.change(search(), { target: { value: "stor" } });
    const nav = screen.getByRole("navigation", { name: "Settings" });
    expect(within(nav).getAllByRole("button").map((row) => row.textContent)).toEqual(["Storage"]);
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(heading()).toBe("Storage");
    const outer = vi.fn();
    document.addEventListener("keydown", outer);
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(search().value).toBe("");
    expect(outer).not.toHaveBeenCalled();
    expect(within(nav).getAllByRole("button")).toHaveLength(10);
    document.removeEventListener("keydown", outer);
  });

  test("a query that matches nothing says so", () => {
    renderFrame();
    fireEvent.change(search(), { target: { value: "zzz" } });
    expect(screen.getByText("No settings match “zzz”")).toBeTruthy();
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(heading()).toBe("Appearance");
  });
});

describe("section registry", () => {
  const View = () => null;

  test("collects the sections that modules register and skips modules without one", () => {
    const views = collectSectionViews({ "./sections/a.tsx": { settingsSection: { id: "ai", Component: View } }, "./sections/b.tsx": {} });
    expect([...views.keys()]).toEqual(["ai"]);
  });

  test("refuses an unknown id and a section registered twice", () => {
    expect(() => collectSectionViews({ "./x.tsx": { settingsSection: { id: "nosuch" as SettingsSectionId, Component: View } } })).toThrow(
      "unknown settings section",
    );
    expect(() =>
      collectSectionViews({
        "./a.tsx": { settingsSection: { id: "ai", Component: View } },
        "./b.tsx": { settingsSection: { id: "ai", Component: View } },
      }),
    ).toThrow("a second time");
  });
});
