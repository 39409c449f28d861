// The "transcription" section: the engine and language, and while transcribing on this computer
// the speech models with their downloads.
import { useQuery } from "@tanstack/react-query";
import { useMemo } from "react";
import { readAiKey } from "../../../enrichment/ai-key";
import { AI_KEY_QUERY_KEY } from "../../../enrichment/library-ai-query";
import { useTranscriptionSettings } from "../../../transcription/use-transcription-settings";
import type { WhisperModelName } from "../../../transcription/transcription-settings";
import { AppSmallButton } from "../../kit/buttons";
import { SettingsRow, SettingsSection } from "../../kit/settings-section";
import { SettingsSelect } from "../controls";
import type { SettingsSectionView } from "../section-registry";
import { engineOptions, languageOptions, modelRowDetail, modelTexts, type WhisperModelRowState } from "./whisper-model-rows";
import { shellWhisperModelCommands, useWhisperModelRows, type WhisperModelCommands } from "./use-whisper-model-rows";

export interface TranscriptionSectionProps {
  commands?: WhisperModelCommands;
  readKey?: typeof readAiKey;
  locale?: string;
}

function ModelControls({
  row,
  chosen,
  otherDownloading,
  onDownload,
  onCancel,
  onRemove,
  onUse,
}: {
  row: WhisperModelRowState;
  chosen: boolean;
  otherDownloading: boolean;
  onDownload(): void;
  onCancel(): void;
  onRemove(): void;
  onUse(): void;
}) {
  if (row.state === "downloading") return <AppSmallButton onClick={onCancel}>Cancel</AppSmallButton>;
  if (row.state === "missing" || row.state === "failed") {
    return (
      <AppSmallButton tone="primary" disabled={otherDownloading} onClick={onDownload}>
        {row.state === "failed" ? "Try again" : "Download"}
      </AppSmallButton>
    );
  }
  return (
    <span className="flex items-center gap-2">
      {row.name !== "base" ? (
        <AppSmallButton tone="destructive" onClick={onRemove}>
          Remove
        </AppSmallButton>
      ) : null}
      {chosen ? <span className="px-1 text-[12.5px] text-ink/65">In use</span> : <AppSmallButton onClick={onUse}>Use</AppSmallButton>}
    </span>
  );
}

export function TranscriptionSection({ commands = shellWhisperModelCommands, readKey = readAiKey, locale }: TranscriptionSectionProps) {
  const settings = useTranscriptionSettings();
  const key = useQuery({ queryKey: AI_KEY_QUERY_KEY, queryFn: () => readKey(), networkMode: "always", staleTime: Infinity, refetchOnWindowFocus: false, retry: false });
  const { rows, download, cancel, remove } = useWhisperModelRows(commands);
  const hasOpenAiKey = key.data?.provider === "openai";
  const languages = useMemo(() => languageOptions(locale ?? (typeof navigator === "undefined" ? undefined : navigator.language)), [locale]);
  const downloading = rows.find((row) => row.state === "downloading")?.name ?? null;

  const removeModel = async (name: string) => {
    try {
      await remove(name);
    } catch (error) {
      console.error("❌ The speech model couldn't be removed.", error);
      return;
    }
    // Only a removal that succeeded moves the choice back to the built-in model.
    if (settings.whisperModel === name) settings.setWhisperModel("base");
  };

  return (
    <>
      <SettingsSection footnote={settings.engine === "openai" ? "OpenAI charges your account per minute of audio." : undefined}>
        <SettingsRow
          title="Transcribe with"
          control={<SettingsSelect label="Transcribe with" value={settings.engine} options={engineOptions(hasOpenAiKey)} onValueChange={settings.setEngine} />}
        />
        <SettingsRow
          title="Language"
          control={
            <SettingsSelect
              label="Language"
              value={settings.language}
              options={languages}
              disabled={settings.engine === "off"}
              onValueChange={settings.setLanguage}
            />
          }
        />
      </SettingsSection>
      {settings.engine === "whisper" ? (
        <SettingsSection title="Model">
          {rows.map((row) => (
            <SettingsRow
              key={row.name}
              title={modelTexts(row.name).title}
              detail={<span data-model-detail={row.name}>{modelRowDetail(row)}</span>}
              control={
                <ModelControls
                  row={row}
                  chosen={settings.whisperModel === row.name}
                  otherDownloading={downloading !== null && downloading !== row.name}
                  onDownload={() => download(row.name)}
                  onCancel={cancel}
                  onRemove={() => void removeModel(row.name)}
                  onUse={() => settings.setWhisperModel(row.name as WhisperModelName)}
                />
              }
            />
          ))}
        </SettingsSection>
      ) : null}
    </>
  );
}

function PageTranscriptionSection() {
  return <TranscriptionSection />;
}

export const settingsSection: SettingsSectionView = { id: "transcription", Component: PageTranscriptionSection };
