// Addresses found in outside pages (subtitle files, a pin's source page, picture candidates)
// are fetched with the shell's public-addresses-only rule, so a page cannot point the reader
// at this computer or its network.
import type { FetchFunction } from "../ai-fetch";

export function publicAddressesOnly(fetch: FetchFunction): FetchFunction {
  return (input, init) => fetch(input, { ...init, publicOnly: true } as RequestInit);
}
