// @vitest-environment happy-dom
import { act, cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { AppUpdate, type UpdaterOperations } from "../../updates/app-update";
import { resetPageAppUpdate } from "../../updates/use-app-update";
import { TooltipProvider } from "../kit/tooltip-provider";
import { UpdateBanner } from "./update-banner";

const inSidebar = (collapsed: boolean) => (
  <TooltipProvider>
    <UpdateBanner collapsed={collapsed} />
  </TooltipProvider>
);

afterEach(() => {
  cleanup();
  resetPageAppUpdate();
});

const release = { id: 7, version: "1.0.9", currentVersion: "1.0.8", notes: "", pubDate: "" };
const quiet = { info: () => undefined, error: () => undefined };
const banner = () => document.querySelector<HTMLButtonElement>("[data-update-banner]");

function pending<T = void>() {
  let settle!: (value: T) => void;
  const promise = new Promise<T>((done) => (settle = done));
  return { promise, settle };
}

test("the button shows only once the release is downloaded; pressing it shows Installing…, disabled and without the dot, then restarts", async () => {
  const download = pending();
  const install = pending();
  const operations: UpdaterOperations = {
    check: vi.fn(async () => release),
    download: vi.fn(() => download.promise),
    install: vi.fn(() => install.promise),
    restart: vi.fn(async () => undefined),
  };
  resetPageAppUpdate(new AppUpdate({ operations, log: quiet }));
  const { container } = render(inSidebar(false));

  // Watching looks at mount; while the release downloads nothing shows.
  await vi.waitFor(() => expect(operations.download).toHaveBeenCalledTimes(1));
  expect(banner()).toBeNull();

  await act(async () => download.settle());
  await vi.waitFor(() => expect(banner()?.textContent).toBe("Update to 1.0.9"));
  expect(banner()!.disabled).toBe(false);
  expect(banner()!.getAttribute("aria-label")).toBe("Update to 1.0.9");
  expect(container.querySelector("span.bg-tint-blue")).not.toBeNull();

  await act(async () => fireEvent.click(banner()!));
  expect(banner()!.textContent).toBe("Installing…");
  expect(banner()!.disabled).toBe(true);
  expect(container.querySelector("span.bg-tint-blue")).toBeNull();
  expect(operations.restart).not.toHaveBeenCalled();

  await act(async () => install.settle());
  expect(operations.install).toHaveBeenCalledWith(release);
  expect(operations.restart).toHaveBeenCalledTimes(1);
});

test("a failed look shows no button, and the collapsed sidebar shows the icon alone", async () => {
  const failing: UpdaterOperations = {
    check: vi.fn(async () => Promise.reject(new Error("offline"))),
    download: vi.fn(),
    install: vi.fn(),
    restart: vi.fn(),
  };
  const update = new AppUpdate({ operations: failing, log: quiet });
  resetPageAppUpdate(update);
  render(inSidebar(true));
  await vi.waitFor(() => expect(update.snapshot().stage).toBe("failed"));
  expect(banner()).toBeNull();

  const ready = new AppUpdate({ operations: { ...failing, check: async () => release, download: async () => undefined }, log: quiet });
  cleanup();
  resetPageAppUpdate(ready);
  render(inSidebar(true));
  await vi.waitFor(() => expect(banner()).not.toBeNull());
  expect(banner()!.textContent).toBe("");
  expect(banner()!.getAttribute("aria-label")).toBe("Update to 1.0.9");
});
