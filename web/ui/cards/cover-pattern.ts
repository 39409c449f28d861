// The cover pattern behind link-like cards without a picture: the same host always gets the same one.
import { fnv1a32 } from "../../library/display/seeded-random";

export const COVER_PATTERNS = ["/cards/covers/survey.webp", "/cards/covers/halftone.webp", "/cards/covers/currents.webp"] as const;

export function coverPatternKey(address: string): string {
  try {
    return new URL(address).hostname.replace(/^www\./, "");
  } catch {
    return address;
  }
}

export function coverPattern(address: string): string {
  return COVER_PATTERNS[fnv1a32(coverPatternKey(address)) % COVER_PATTERNS.length];
}
