// Provider errors told apart: refused (the provider answered with an error status, or the
// client reported the connection as failed) and busy (such an error the client would retry,
// whose body says nothing about quota, billing or credit). Callers test busy first.
import { APICallError, RetryError } from "ai";

const NO_CREDIT = /insufficient_quota|quota|billing|credits?/i;

// The last error inside the AI client's retry error, else the error itself.
export function unwrapAiError(error: unknown): unknown {
  return RetryError.isInstance(error) ? error.lastError : error;
}

// An API-call error with an error status, or with none (the connection failed). The client
// also reports a success status whose body it cannot read as an API-call error; that is the
// provider's bad answer, not a refusal.
function isRefusal(error: unknown): error is APICallError {
  if (!APICallError.isInstance(error)) return false;
  return error.statusCode === undefined || error.statusCode >= 400;
}

export function isAiProviderFailure(error: unknown): boolean {
  return isRefusal(unwrapAiError(error));
}

export function isAiProviderBusy(error: unknown): boolean {
  const inner = unwrapAiError(error);
  if (!isRefusal(inner) || !inner.isRetryable) return false;
  return !NO_CREDIT.test(inner.responseBody ?? "");
}
