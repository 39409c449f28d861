// The AI section's key state: the stored key read once, the check and store of a pasted key
// (then AI on, the offer of existing links, and one announcement), and its removal.
import { useQuery, useQueryClient, type QueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { readAiKey, removeAiKey, saveAiKey, type AiProvider, type AiProviderKey } from "../../../enrichment/ai-key";
import { checkAiKey, type AiKeyCheck } from "../../../enrichment/ai-key-check";
import { AI_KEY_QUERY_KEY, reloadLibraryAi } from "../../../enrichment/library-ai-query";
import { libraryAiEnabledSetting } from "../../../enrichment/ai-settings";
import { pageLinkEnrichmentQueue } from "../../../enrichment/links/link-enrichment-queue";
import { fetch as shellFetch } from "../../../pages/shell";
import { sendSettingsChange } from "../../settings/settings-events";
import type { AiKeyCheckState } from "./ai-section-rules";
import { errorText } from "./use-whisper-model-rows";

// What the key state works with; the page's secret store, settings and events unless a test
// gives its own.
export interface AiKeyServices {
  readKey(): Promise<AiProviderKey | null>;
  checkKey(key: AiProviderKey): Promise<AiKeyCheck>;
  storeKey(provider: AiProvider, apiKey: string): Promise<void>;
  deleteKey(): Promise<void>;
  setAiEnabled(enabled: boolean): void;
  offerLinks(): void;
  // Reloads this window's AI service and tells the main window: one "library-ai".
  announce(client: QueryClient): Promise<void>;
}

export const pageAiKeyServices: AiKeyServices = {
  readKey: readAiKey,
  checkKey: (key) => checkAiKey(key, (input, init) => shellFetch(input, init)),
  storeKey: saveAiKey,
  deleteKey: removeAiKey,
  setAiEnabled: (enabled) => libraryAiEnabledSetting().write(enabled),
  offerLinks: () => pageLinkEnrichmentQueue().offer(),
  async announce(client) {
    await reloadLibraryAi(client);
    await sendSettingsChange({ type: "library-ai" });
  },
};

export interface AiKeyState {
  key: AiProviderKey | null;
  loading: boolean;
  keyCheck: AiKeyCheckState;
  save(provider: AiProvider, apiKey: string): Promise<void>;
  remove(): Promise<void>;
  removing: boolean;
}

function reportAnnounce(error: unknown) {
  console.error("❌ The AI change couldn't be announced.", error);
}

export function useAiKeyState(services: AiKeyServices = pageAiKeyServices): AiKeyState {
  const client = useQueryClient();
  const stored = useQuery({
    queryKey: AI_KEY_QUERY_KEY,
    queryFn: () => services.readKey(),
    networkMode: "always",
    staleTime: Infinity,
    refetchOnWindowFocus: false,
    retry: false,
  });
  const [keyCheck, setKeyCheck] = useState<AiKeyCheckState>(null);
  const [removing, setRemoving] = useState(false);

  const save = useCallback(
    async (provider: AiProvider, apiKey: string) => {
      const key = { provider, apiKey: apiKey.trim() };
      setKeyCheck({ state: "checking" });
      const check = await services.checkKey(key);
      if (!check.isWorking) {
        setKeyCheck({ state: "failed", problem: check.problem });
        return;
      }
      try {
        await services.storeKey(provider, key.apiKey);
      } catch (error) {
        setKeyCheck({ state: "failed", problem: errorText(error) });
        return;
      }
      client.setQueryData(AI_KEY_QUERY_KEY, key);
      services.setAiEnabled(true);
      services.offerLinks();
      setKeyCheck({ state: "working" });
      await services.announce(client).catch(reportAnnounce);
    },
    [client, services],
  );

  const remove = useCallback(async () => {
    setRemoving(true);
    try {
      await services.deleteKey();
      client.setQueryData(AI_KEY_QUERY_KEY, null);
      setKeyCheck(null);
      await services.announce(client).catch(reportAnnounce);
    } catch (error) {
      // The secret store's sentence shows in the key row.
      setKeyCheck({ state: "failed", problem: errorText(error) });
    } finally {
      setRemoving(false);
    }
  }, [client, services]);

  return { key: stored.data ?? null, loading: stored.isPending, keyCheck, save, remove, removing };
}
