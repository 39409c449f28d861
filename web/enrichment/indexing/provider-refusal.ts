// The stored mark of a provider refusal. While it stands, items waiting to be indexed or
// embedded are not sent again (a change of the item count scans again); it is cleared when a
// window starts, when a key checks out and after any later successful provider call. A quota
// refusal is cured by credit, not by a new key, so a success clears it as well.
export const PROVIDER_REFUSED_KEY = "quarn.ai-provider-refused";

export interface ProviderRefusal {
  isParked(): boolean;
  park(): void;
  clear(): void;
}

export function providerRefusal(storage: () => Storage | undefined = () => globalThis.localStorage): ProviderRefusal {
  // Held here as well, so that storage that cannot be written still parks this page.
  let parkedHere = false;
  const write = (value: boolean) => {
    parkedHere = value;
    try {
      if (value) storage()?.setItem(PROVIDER_REFUSED_KEY, "1");
      else storage()?.removeItem(PROVIDER_REFUSED_KEY);
    } catch {
      // Unwritable storage keeps the mark for this page only.
    }
  };
  return {
    isParked() {
      try {
        const stored = storage();
        if (stored) return stored.getItem(PROVIDER_REFUSED_KEY) === "1";
      } catch {
        // Fall back to this page's own mark.
      }
      return parkedHere;
    },
    park: () => write(true),
    clear: () => write(false),
  };
}
