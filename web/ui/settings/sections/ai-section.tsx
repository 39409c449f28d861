// The "ai" section: AI on or off, the provider and its key, the links saved without AI, and the
// setup for other AI apps.
import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo, useState, useSyncExternalStore } from "react";
import type { AiProvider } from "../../../enrichment/ai-key";
import { libraryAiEnabledSetting } from "../../../enrichment/ai-settings";
import { enrichableLinks, type EnrichableLink } from "../../../enrichment/links/enrichable-links";
import { pageLinkEnrichmentQueue, type LinkEnrichmentQueue } from "../../../enrichment/links/link-enrichment-queue";
import { invoke } from "../../../pages/shell";
import type { LocalSetting } from "../../appearance/local-setting";
import type { SettingsSectionView } from "../section-registry";
import { useSettingsPage } from "../settings-page-context";
import { AiKeyGroup } from "./ai-key-group";
import { AiLinksGroup } from "./ai-links-group";
import { AiMcpGroup } from "./ai-mcp-group";
import { chosenProvider, shownKey } from "./ai-section-rules";
import { useEnrichableLinks, useLinkQueueState } from "./use-ai-links";
import { pageAiKeyServices, useAiKeyState, type AiKeyServices } from "./use-ai-key-state";

export interface AiSectionServices {
  key: AiKeyServices;
  aiEnabled: LocalSetting<boolean>;
  queue: LinkEnrichmentQueue;
  enrichableLinks(leaveOut: readonly string[]): Promise<EnrichableLink[]>;
  mcpServerPath(): Promise<string>;
  writeText(text: string): Promise<void>;
  libraryFolderPath: string | null;
  locale?: string;
}

const NO_LINKS: readonly EnrichableLink[] = [];

export function AiSection({ services }: { services: AiSectionServices }) {
  const client = useQueryClient();
  const keyState = useAiKeyState(services.key);
  const enabled = useSyncExternalStore(services.aiEnabled.subscribe, services.aiEnabled.read, services.aiEnabled.read);
  const queueState = useLinkQueueState(services.queue);
  const links = useEnrichableLinks(services.queue, queueState.queuedItemIds, services.enrichableLinks);
  const [picked, setPicked] = useState<AiProvider | null>(null);

  const provider = chosenProvider(picked, keyState.key?.provider ?? null);
  const shown = shownKey(keyState.key, provider);
  const ready = enabled && provider !== null && shown !== null;

  const flip = useCallback(
    (on: boolean) => {
      services.aiEnabled.write(on);
      services.key.announce(client).catch((error: unknown) => console.error("❌ The AI change couldn't be announced.", error));
    },
    [client, services],
  );

  // Nothing shows until the stored key has been read.
  if (keyState.loading) return null;
  return (
    <>
      <AiKeyGroup
        enabled={enabled}
        onEnabledChange={flip}
        provider={provider}
        onProviderChange={setPicked}
        shown={shown}
        keyState={keyState}
        pausedByProvider={queueState.pausedBy === "provider"}
        onTryAgain={() => services.queue.resume()}
      />
      <AiLinksGroup queue={services.queue} state={queueState} links={links.data ?? NO_LINKS} ready={ready} provider={provider} locale={services.locale} />
      <AiMcpGroup serverPath={services.mcpServerPath} libraryFolderPath={services.libraryFolderPath} writeText={services.writeText} />
    </>
  );
}

function PageAiSection() {
  const page = useSettingsPage();
  const services = useMemo<AiSectionServices>(
    () => ({
      key: pageAiKeyServices,
      aiEnabled: libraryAiEnabledSetting(),
      queue: pageLinkEnrichmentQueue(),
      enrichableLinks: async (leaveOut) => enrichableLinks((await page.openLibrary()).items, leaveOut),
      mcpServerPath: () => invoke<string>("mcp_server_path"),
      writeText: (text) => navigator.clipboard.writeText(text),
      libraryFolderPath: page.libraryFolderPath,
    }),
    [page],
  );
  return <AiSection services={services} />;
}

export const settingsSection: SettingsSectionView = { id: "ai", Component: PageAiSection };
