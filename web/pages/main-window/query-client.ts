// The page's shared query cache: a failed query is tried once more, and queries refresh when
// the window regains focus. Queries run whether or not the page is online unless they ask
// to wait for the network (`networkQuery`): the library lives on this computer.
import { focusManager, QueryClient } from "@tanstack/react-query";

export const networkQuery = { networkMode: "online" } as const;

export function createWindowQueryClient(): QueryClient {
  return new QueryClient({
    defaultOptions: {
      queries: { retry: 1, refetchOnWindowFocus: true, networkMode: "always" },
      mutations: { networkMode: "always" },
    },
  });
}

// The query cache hears of the window regaining focus, not only of it becoming visible.
export function followWindowFocus(target: Pick<Window, "addEventListener" | "removeEventListener"> | undefined = globalThis.window): void {
  if (!target) return;
  focusManager.setEventListener((onFocus) => {
    const listener = () => onFocus();
    target.addEventListener("focus", listener, false);
    target.addEventListener("visibilitychange", listener, false);
    return () => {
      target.removeEventListener("focus", listener);
      target.removeEventListener("visibilitychange", listener);
    };
  });
}
