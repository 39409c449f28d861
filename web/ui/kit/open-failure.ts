// The latest failed open of this page (an address, a file, the file manager), for a window
// that has no notices of its own to show it in.
import { useEffect, useState } from "react";
import { onOpenFailure } from "../../pages/shell/opener";

export const OPEN_FAILURE_SHOWN_MS = 6000;

export function useOpenFailure(shownMs = OPEN_FAILURE_SHOWN_MS): [string | null, () => void] {
  const [sentence, setSentence] = useState<string | null>(null);
  useEffect(() => onOpenFailure(setSentence), []);
  useEffect(() => {
    if (!sentence) return;
    const timer = setTimeout(() => setSentence(null), shownMs);
    return () => clearTimeout(timer);
  }, [sentence, shownMs]);
  return [sentence, () => setSentence(null)];
}
