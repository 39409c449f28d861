// The model rows of the transcription section over the native model commands: the model list
// query, one download at a time with its progress events, stopping and removing.
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useMemo, useState } from "react";
import { invoke, listen, type UnlistenFn } from "../../../pages/shell";
import {
  whisperModelRows,
  type DownloadFailure,
  type WhisperDownloadProgress,
  type WhisperModelRowState,
  type WhisperModelStatus,
} from "./whisper-model-rows";

export const WHISPER_MODELS_QUERY_KEY = ["whisper-models"] as const;
export const WHISPER_PROGRESS_EVENT = "whisper-model://progress";

// The native side of the rows; tests give their own.
export interface WhisperModelCommands {
  list(): Promise<WhisperModelStatus[]>;
  download(name: string): Promise<void>;
  cancel(): Promise<void>;
  remove(name: string): Promise<void>;
  onProgress(handler: (progress: WhisperDownloadProgress) => void): Promise<UnlistenFn>;
}

export const shellWhisperModelCommands: WhisperModelCommands = {
  list: () => invoke<WhisperModelStatus[]>("whisper_models"),
  download: (name) => invoke("download_whisper_model", { name }).then(() => undefined),
  cancel: () => invoke("cancel_whisper_download").then(() => undefined),
  remove: (name) => invoke("remove_whisper_model", { name }).then(() => undefined),
  onProgress: (handler) => listen<WhisperDownloadProgress>(WHISPER_PROGRESS_EVENT, (event) => handler(event.payload)),
};

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

export interface WhisperModelRows {
  rows: WhisperModelRowState[];
  download(name: string): void;
  cancel(): void;
  // Settles once the removal has finished; rejects with its sentence when it failed.
  remove(name: string): Promise<void>;
}

export function useWhisperModelRows(commands: WhisperModelCommands = shellWhisperModelCommands): WhisperModelRows {
  const client = useQueryClient();
  const list = useQuery({
    queryKey: WHISPER_MODELS_QUERY_KEY,
    queryFn: () => commands.list(),
    networkMode: "always",
  });
  const [progress, setProgress] = useState<WhisperDownloadProgress | null>(null);
  const [pending, setPending] = useState<string | null>(null);
  const [lastFailure, setLastFailure] = useState<DownloadFailure | null>(null);

  const refetch = useCallback(() => client.invalidateQueries({ queryKey: WHISPER_MODELS_QUERY_KEY }), [client]);

  useEffect(() => {
    let unlisten: UnlistenFn | null = null;
    let gone = false;
    void commands
      .onProgress((event) => {
        if (event.finished) {
          setProgress(null);
          void refetch();
        } else {
          setProgress(event);
        }
      })
      .then((stop) => {
        if (gone) stop();
        else unlisten = stop;
      });
    return () => {
      gone = true;
      unlisten?.();
    };
  }, [commands, refetch]);

  const download = useCallback(
    (name: string) => {
      setPending(name);
      setLastFailure(null);
      commands.download(name).then(
        () => setPending((current) => (current === name ? null : current)),
        (error: unknown) => {
          setPending((current) => (current === name ? null : current));
          setLastFailure({ name, problem: errorText(error) });
          setProgress((current) => (current?.name === name ? null : current));
          void refetch();
        },
      );
    },
    [commands, refetch],
  );

  const cancel = useCallback(() => {
    commands.cancel().catch(() => undefined);
  }, [commands]);

  const remove = useCallback(
    async (name: string) => {
      try {
        await commands.remove(name);
      } finally {
        await refetch();
      }
    },
    [commands, refetch],
  );

  const rows = useMemo(() => whisperModelRows(list.data ?? [], progress, pending, lastFailure), [list.data, progress, pending, lastFailure]);
  return { rows, download, cancel, remove };
}
