// The window shell's fetch as the AI client needs it. The shell rejects a request that got no
// answer with a TypeError saying "error sending request"; the client counts a network failure
// as a retryable API-call error only when it is TypeError("fetch failed") with a cause, so the
// failure is given that shape here. An abort rejects as an AbortError. Other callers (sync)
// keep the shell fetch's own error.
export type FetchFunction = (input: string | URL | Request, init?: RequestInit) => Promise<Response>;

function abortError(signal: AbortSignal): DOMException {
  const reason: unknown = signal.reason;
  if (reason instanceof DOMException && reason.name === "AbortError") return reason;
  return new DOMException("The operation was aborted.", "AbortError");
}

export function aiClientFetch(fetch: FetchFunction): FetchFunction {
  return async (input, init) => {
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
    if (signal?.aborted) throw abortError(signal);
    try {
      return await fetch(input, init);
    } catch (error) {
      if (signal?.aborted) throw abortError(signal);
      throw new TypeError("fetch failed", { cause: error });
    }
  };
}
