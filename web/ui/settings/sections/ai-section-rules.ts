// The AI section's texts and figures: the key row, the link count, the progress of the links
// being improved, and the MCP setup. Framework-free.
import { aiProviderNames, type AiProvider } from "../../../enrichment/ai-key";
import type { LinkEnrichmentState } from "../../../enrichment/links/link-enrichment-queue";

export type AiKeyCheckState = { state: "checking" } | { state: "failed"; problem: string } | { state: "working" } | null;

// The start of each provider's keys, shown in the empty key field.
export const AI_KEY_PREFIXES: Record<AiProvider, string> = {
  openai: "sk-",
  openrouter: "sk-or-",
};

export function keyPlaceholder(provider: AiProvider): string {
  return `${AI_KEY_PREFIXES[provider]}…`;
}

export function keyFieldLabel(provider: AiProvider): string {
  return `${aiProviderNames[provider]} key`;
}

// The provider of the section: the user's pick, else the stored key's.
export function chosenProvider(picked: AiProvider | null, storedProvider: AiProvider | null): AiProvider | null {
  return picked ?? storedProvider;
}

export function shownKey(stored: { provider: AiProvider; apiKey: string } | null, provider: AiProvider | null): string | null {
  return stored && provider && stored.provider === provider ? stored.apiKey : null;
}

export interface KeyDetail {
  text: string;
  warning: boolean;
}

export function keyRowDetail(provider: AiProvider, check: AiKeyCheckState, hasShownKey: boolean): KeyDetail {
  const name = aiProviderNames[provider];
  if (check?.state === "checking") return { text: `Checking the key with ${name}…`, warning: false };
  if (check?.state === "failed") return { text: check.problem, warning: true };
  if (check?.state === "working") return { text: "Key works. Saved in your system's password store.", warning: false };
  if (hasShownKey) return { text: "Saved in your system's password store.", warning: false };
  return { text: `Paste your ${name} key. It stays on this computer.`, warning: false };
}

// Whether a commit of the key field saves: trimmed, not empty, and not the key shown now.
export function keyToSave(text: string, shown: string | null): string | null {
  const trimmed = text.trim();
  if (trimmed === "" || trimmed === shown) return null;
  return trimmed;
}

export function providerName(provider: AiProvider | null, capital: boolean): string {
  if (provider) return aiProviderNames[provider];
  return capital ? "Your provider" : "your provider";
}

export function attentionText(provider: AiProvider | null): string {
  return `${providerName(provider, true)} refused the last request. Check the key and your balance, then try again.`;
}

export function formatCount(count: number, locale?: string): string {
  return new Intl.NumberFormat(locale).format(count);
}

export function linkCountText(count: number, locale?: string): string {
  return count === 1 ? "1 link" : `${formatCount(count, locale)} links`;
}

export interface LinkProgress {
  total: number;
  improved: number;
  running: boolean;
  title: string;
  detail: string;
  button: "Pause" | "Resume" | null;
  // 0 to 1.
  fraction: number;
  warning: boolean;
}

export function linkProgress(
  queue: Pick<LinkEnrichmentState, "confirmedCount" | "pausedBy"> & { queuedCount: number },
  ready: boolean,
  provider: AiProvider | null,
  locale?: string,
): LinkProgress {
  const total = Math.max(queue.confirmedCount, queue.queuedCount);
  const improved = total - queue.queuedCount;
  const running = queue.pausedBy === null && ready;
  const name = providerName(provider, false);
  const title =
    queue.pausedBy === "provider"
      ? `Paused until ${name} accepts requests`
      : queue.pausedBy === "person"
        ? "Paused"
        : ready
          ? `Improving links with ${name}`
          : "Waiting for AI to be turned on with a key";
  return {
    total,
    improved,
    running,
    title,
    detail: `${formatCount(improved, locale)} of ${formatCount(total, locale)} improved. Links stay usable while they wait.`,
    button: running ? "Pause" : queue.pausedBy === "person" ? "Resume" : null,
    fraction: total === 0 ? 0 : improved / total,
    warning: queue.pausedBy === "provider",
  };
}

export function improveCheckedLabel(checked: number, locale?: string): string {
  return checked === 0 ? "Improve links" : `Improve ${linkCountText(checked, locale)}`;
}

export function offerQuestion(count: number, provider: AiProvider | null, locale?: string): string {
  return `Improve ${linkCountText(count, locale)} with ${providerName(provider, false)}?`;
}

export function improveAllLabel(count: number, locale?: string): string {
  return count === 1 ? "Improve it" : `Improve all ${formatCount(count, locale)}`;
}

export const OFFER_DETAIL =
  "They were saved without AI. It can turn articles, recipes, products and books into their own views, and posts that show a dish into its recipe.";

export function eligibleDetail(ready: boolean): string {
  return ready
    ? "Links and posts saved without AI, which it can still improve."
    : "Links and posts saved without AI. Turn on AI and add a key to improve them.";
}

// The text "Copy setup" puts on the clipboard.
export function mcpSetupText(serverPath: string, libraryFolder: string): string {
  return JSON.stringify({ mcpServers: { quarn: { command: serverPath, args: [libraryFolder] } } }, null, 2);
}
