// The AI section's first group: the AI switch, the provider, the key row and, while the
// provider refuses requests, the attention row.
import { aiProviderNames, AI_PROVIDERS, type AiProvider } from "../../../enrichment/ai-key";
import { AppSmallButton } from "../../kit/buttons";
import { cn } from "../../kit/class-names";
import { SettingsRow, SettingsSection } from "../../kit/settings-section";
import { SettingsSelect, SettingsSwitch, SettingsTextField } from "../controls";
import { attentionText, keyFieldLabel, keyPlaceholder, keyRowDetail, keyToSave } from "./ai-section-rules";
import type { AiKeyState } from "./use-ai-key-state";

const PROVIDER_OPTIONS = AI_PROVIDERS.map((provider) => ({ value: provider, label: aiProviderNames[provider] }));

export interface AiKeyGroupProps {
  enabled: boolean;
  onEnabledChange(enabled: boolean): void;
  provider: AiProvider | null;
  onProviderChange(provider: AiProvider): void;
  shown: string | null;
  keyState: AiKeyState;
  pausedByProvider: boolean;
  onTryAgain(): void;
}

export function AiKeyGroup({ enabled, onEnabledChange, provider, onProviderChange, shown, keyState, pausedByProvider, onTryAgain }: AiKeyGroupProps) {
  const detail = provider ? keyRowDetail(provider, keyState.keyCheck, shown !== null) : null;
  return (
    <SettingsSection>
      <SettingsRow
        title="Use AI in my library"
        detail={
          <span className="whitespace-normal">
            Create summaries, understand saved pages, suggest collections, and improve search. Requests go directly to your provider.
          </span>
        }
        control={<SettingsSwitch size="small" label="Use AI in my library" checked={enabled} onCheckedChange={onEnabledChange} />}
      />
      <SettingsRow
        title="AI provider"
        control={
          <SettingsSelect<AiProvider>
            label="AI provider"
            value={provider ?? ("" as AiProvider)}
            placeholder="Choose"
            options={PROVIDER_OPTIONS}
            onValueChange={onProviderChange}
          />
        }
      />
      {provider && detail ? (
        <SettingsRow
          title="API key"
          detail={
            <span data-ai-key-detail className={cn("whitespace-normal", detail.warning && "text-tint-orange")}>
              {detail.text}
            </span>
          }
          control={
            <span className="flex items-center gap-2">
              {shown !== null ? (
                <AppSmallButton tone="destructive" disabled={keyState.removing} onClick={() => void keyState.remove()}>
                  Remove
                </AppSmallButton>
              ) : null}
              <SettingsTextField
                key={provider}
                type="password"
                aria-label={keyFieldLabel(provider)}
                placeholder={keyPlaceholder(provider)}
                autoCorrect="off"
                autoCapitalize="off"
                value={shown ?? ""}
                onCommit={(text) => {
                  const apiKey = keyToSave(text, shown);
                  if (apiKey) void keyState.save(provider, apiKey);
                }}
              />
            </span>
          }
        />
      ) : null}
      {pausedByProvider ? (
        <SettingsRow
          title="Key needs attention"
          detail={<span className="whitespace-normal text-tint-orange">{attentionText(provider)}</span>}
          control={<AppSmallButton onClick={onTryAgain}>Try again</AppSmallButton>}
        />
      ) : null}
    </SettingsSection>
  );
}
