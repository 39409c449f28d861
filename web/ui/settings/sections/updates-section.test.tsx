// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { AppUpdate, type UpdaterOperations } from "../../../updates/app-update";
import { resetPageAppUpdate } from "../../../updates/use-app-update";
import { UpdatesSection } from "./updates-section";

vi.mock("../../../pages/shell", async (original) => ({
  ...(await original<typeof import("../../../pages/shell")>()),
  invoke: vi.fn(async (command: string) => (command === "shell:app.version" ? "1.0.8" : null)),
}));

afterEach(() => {
  cleanup();
  resetPageAppUpdate();
});

function renderSection(operations: UpdaterOperations) {
  resetPageAppUpdate(new AppUpdate({ operations, log: { info: () => undefined, error: () => undefined } }));
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  return render(
    <QueryClientProvider client={client}>
      <UpdatesSection />
    </QueryClientProvider>,
  );
}

const text = (attribute: string) => document.querySelector(`[${attribute}]`)?.textContent;

test("showing the section checks once; a release is offered with Update now, which installs and restarts", async () => {
  const operations: UpdaterOperations = {
    check: vi.fn(async () => ({ id: 3, version: "1.0.9", currentVersion: "1.0.8", notes: "", pubDate: "" })),
    download: vi.fn(async () => undefined),
    install: vi.fn(async () => undefined),
    restart: vi.fn(async () => undefined),
  };
  renderSection(operations);
  await vi.waitFor(() => expect(text("data-update-row-title")).toBe("Update available"));
  expect(text("data-update-row-detail")).toBe("1.0.8 → 1.0.9");
  expect(operations.check).toHaveBeenCalledTimes(1);
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Update now" })));
  expect(operations.install).toHaveBeenCalledTimes(1);
  expect(operations.restart).toHaveBeenCalledTimes(1);
});

test("a failed check shows the problem and Try again, which checks afresh", async () => {
  const check = vi.fn<UpdaterOperations["check"]>().mockRejectedValueOnce(new Error("offline")).mockResolvedValue(null);
  renderSection({ check, download: vi.fn(), install: vi.fn(), restart: vi.fn() });
  await vi.waitFor(() => expect(text("data-update-row-detail")).toBe("Quarn couldn’t reach the update server."));
  expect(text("data-update-row-title")).toBe("Quarn 1.0.8");
  await act(async () => fireEvent.click(screen.getByRole("button", { name: "Try again" })));
  await vi.waitFor(() => expect(text("data-update-row-detail")).toBe("Up to date"));
  expect(check).toHaveBeenCalledTimes(2);
  expect(screen.getByRole("button", { name: "Check for updates" })).toBeTruthy();
});
