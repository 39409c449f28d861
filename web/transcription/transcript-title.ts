// A voice note's title made from the first words of its transcript.
const TITLE_WORDS = 7;
const TRAILING = /[\s.,;:!?…–—-]+$/u;

// Undefined when the text has no words.
export function titleFromTranscript(text: string): string | undefined {
  const words = text.trim().split(/\s+/u).filter((word) => word !== "");
  if (words.length === 0) return undefined;
  if (words.length <= TITLE_WORDS) return words.join(" ");
  return `${words.slice(0, TITLE_WORDS).join(" ").replace(TRAILING, "")}…`;
}
