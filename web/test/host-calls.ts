// The calls that reach the test host, by command name, counted afresh for each test.
import { afterEach, beforeEach, vi } from "vitest";

export function useHostCalls(hostUrl: () => string) {
  const calls: string[] = [];
  beforeEach(() => {
    calls.length = 0;
    const realFetch = globalThis.fetch;
    vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
      const address = typeof input === "string" ? input : input instanceof URL ? input.href : input.url;
      if (address.startsWith(hostUrl())) calls.push(address.slice(hostUrl().length + 1));
      return realFetch(input, init);
    });
  });
  afterEach(() => vi.restoreAllMocks());
  return {
    calls,
    counted: (name: string) => calls.filter((call) => call === name).length,
    reset: () => {
      calls.length = 0;
    },
  };
}
