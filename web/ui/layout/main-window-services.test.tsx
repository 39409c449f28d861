// @vitest-environment happy-dom
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act } from "react";
import { createRoot } from "react-dom/client";
import { expect, test, vi } from "vitest";
import { pageJobsFor } from "../../enrichment/use-background-jobs";
import { pageSyncFor } from "../../sync/use-sync-state";
import type { LayoutActionHost } from "./layout-actions";
import { useMainWindowServices } from "./main-window-services";

function Services() {
  useMainWindowServices({ services: null, host: {} as LayoutActionHost, openItemId: null, listenTo: async () => () => {} });
  return null;
}

test("a job's request for a sync run reaches the window's sync", async () => {
  const client = new QueryClient();
  const asked = vi.spyOn(pageSyncFor(client).scheduler, "syncChanges").mockImplementation(() => {});
  const container = document.createElement("div");
  const root = createRoot(container);
  await act(async () =>
    root.render(
      <QueryClientProvider client={client}>
        <Services />
      </QueryClientProvider>,
    ),
  );
  pageJobsFor(client).app.syncChanges?.();
  expect(asked).toHaveBeenCalledTimes(1);
  await act(async () => root.unmount());
});
