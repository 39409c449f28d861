// @vitest-environment happy-dom
// The sheet viewer over a stand-in preview service: nothing framed for the first 340 ms, then
// the chosen sheet in a frame that runs no script; tabs for several sheets, the cut note, and
// the fallback when the service fails.
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { cleanup, fireEvent, render, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, expect, test, vi } from "vitest";

const calls = vi.hoisted(() => [] as { command: string; args: unknown }[]);
const answer = vi.hoisted(() => ({ current: (): Promise<unknown> => Promise.resolve([]) }));
vi.mock("../../pages/shell", () => ({
  invoke: (command: string, args: unknown) => {
    calls.push({ command, args });
    return answer.current();
  },
}));

import { SheetViewer } from "./sheet-viewer";

afterEach(() => {
  cleanup();
  calls.length = 0;
});

function withQueries(node: ReactNode) {
  return <QueryClientProvider client={new QueryClient()}>{node}</QueryClientProvider>;
}

test("the sheets come framed without scripts after 340 ms, with tabs and the cut note", async () => {
  answer.current = async () => [
    { name: "Towns", html: "<table><tr><td>Oslo</td></tr></table>", isCut: true },
    { name: "Weather", html: "<table><tr><td>Rain</td></tr></table>", isCut: false },
  ];
  const opened = vi.fn();
  const started = Date.now();
  const view = render(withQueries(<SheetViewer path="items/a/files/original.xlsx" onOpenFile={opened} fallback={<p>fallback</p>} />));
  expect(view.container.textContent).toContain("Opening…");
  const frame = await waitFor(() => {
    const found = view.container.querySelector("iframe");
    expect(found).not.toBeNull();
    return found!;
  });
  expect(Date.now() - started).toBeGreaterThanOrEqual(330);
  expect(calls).toEqual([{ command: "preview_document", args: { path: "items/a/files/original.xlsx" } }]);
  expect(frame.getAttribute("sandbox")).toBe("");
  expect(frame.getAttribute("srcdoc")).toContain("Oslo");
  expect(view.getByRole("tablist").getAttribute("aria-label")).toBe("Sheets");
  expect(view.container.textContent).toContain("First 4,096 rows");
  fireEvent.click(view.getByText("Open in another app"));
  expect(opened).toHaveBeenCalledTimes(1);

  fireEvent.click(view.getByRole("tab", { name: "Weather" }));
  await waitFor(() => expect(view.container.querySelector("iframe")?.getAttribute("srcdoc")).toContain("Rain"));
  expect(view.container.textContent).not.toContain("First 4,096 rows");
});

test("a single uncut sheet shows no tabs; a failed preview shows the fallback without a retry", async () => {
  answer.current = async () => [{ name: "", html: "<table></table>", isCut: false }];
  const single = render(withQueries(<SheetViewer path="p.ods" onOpenFile={() => undefined} fallback={<p>fallback</p>} />));
  await waitFor(() => expect(single.container.querySelector("iframe")).not.toBeNull());
  expect(single.queryByRole("tablist")).toBeNull();
  single.unmount();

  calls.length = 0;
  answer.current = () => Promise.reject(new Error("Couldn't read the document's preview."));
  const failed = render(withQueries(<SheetViewer path="q.xlsx" onOpenFile={() => undefined} fallback={<p>fallback</p>} />));
  await waitFor(() => expect(failed.container.textContent).toBe("fallback"));
  expect(calls).toHaveLength(1);
});
