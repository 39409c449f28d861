// Library audio and video: the web view's media player cannot read the asset scheme, so the
// shell serves item media from its loopback media server. The server's address is asked for
// once, on first use.
import { invoke } from "./invoke";
import { shellTransport } from "./transport";

const ASSET_PREFIX = "asset://localhost/";

let asked: Promise<string | null> | null = null;
let known: string | null | undefined;

// The media server's address ("http://127.0.0.1:<port>/<token>"), or null when the shell has none.
export function mediaBase(): Promise<string | null> {
  if (!asked) {
    asked =
      shellTransport().kind === "ipc"
        ? invoke<string>("shell:media.base").then(
            (base) => (known = base),
            () => (known = null),
          )
        : Promise.resolve((known = null));
  }
  return asked;
}

// The address known so far: undefined until the shell has answered.
export function knownMediaBase(): string | null | undefined {
  return known;
}

// The media server's address of an asset address; any other address unchanged.
export function mediaAddressOf(address: string, base: string | null): string {
  return base && address.startsWith(ASSET_PREFIX) ? `${base}/${address.slice(ASSET_PREFIX.length)}` : address;
}
