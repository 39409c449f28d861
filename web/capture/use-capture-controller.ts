// The main window's capture controller over the open library: the pipeline of its services,
// the panel events it answers, the heads-up display it mirrors to, Tab into the display and the
// browser extension's inbox.
import { onlineManager, useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef } from "react";
import { refreshItemQueries } from "../enrichment/app-context";
import { readPageAi } from "../enrichment/library-ai-query";
import type { LibraryAiService } from "../enrichment/library-ai-service";
import { pageLinkPipeline, pagePipelineDependencies } from "../enrichment/links/page-link-pipeline";
import { pageJobsFor } from "../enrichment/use-background-jobs";
import type { CollectionSummary } from "../library/repositories/collection-repository";
import type { LibraryService } from "../library/library-service";
import type { LibraryOverview } from "../library/search/library-counts";
import { shortId } from "../library/record/short-id";
import { invoke, listen } from "../pages/shell";
import { WindowLabels } from "../pages/window-labels";
import { useUiSound } from "../ui/sounds";
import { CaptureController, type OrganizerLibrary } from "./capture-controller";
import { useInboxCapture } from "./inbox/use-inbox-capture";
import { browserFileTools, itemFromFile } from "./item-from-file";
import type { LinkCaptureDependencies } from "./link-capture-pipeline";
import { onPanelAction, onQuickCaptureSave, sendHudSnapshot } from "./panel-protocol";
import { takeStagedFile, type StagedFileRef } from "./staged-files";

const context = { createId: shortId, now: () => new Date() };

export function pipelineDependencies(services: LibraryService, readAi: () => Promise<LibraryAiService>): LinkCaptureDependencies {
  return pagePipelineDependencies(services, readAi);
}

export interface CaptureControllerInput {
  services: LibraryService | null;
  collections: readonly CollectionSummary[];
  overview: Pick<LibraryOverview, "collectionCounts" | "tags">;
  openItem(itemId: string): void;
}

function logFailure(error: unknown): void {
  console.error("❌ Capture couldn't be saved.", error);
}

export function useCaptureController(input: CaptureControllerInput): CaptureController {
  const client = useQueryClient();
  const play = useUiSound();
  const latest = useRef(input);
  latest.current = input;
  const playRef = useRef(play);
  playRef.current = play;

  const controller = useMemo(() => {
    const tools = browserFileTools();
    const organizer = (): OrganizerLibrary | undefined => {
      const { services, collections, overview } = latest.current;
      if (!services) return undefined;
      return {
        collections: () => collections.map((c) => ({ id: c.id, name: c.name, count: overview.collectionCounts[c.id] ?? 0 })),
        tags: () => overview.tags,
        createCollection: async (c) => {
          await services.collections.saveCollection(c);
          await refreshItemQueries(client);
        },
        changeItems: (ids, change) => services.items.changeItems(ids, change),
      };
    };
    return new CaptureController({
      pipeline: () => {
        const services = latest.current.services;
        return services ? pageLinkPipeline(services, () => readPageAi(client)) : undefined;
      },
      context,
      isOnline: () => onlineManager.isOnline(),
      prepareLink: async (itemId) => {
        const job = pageJobsFor(client).runner.job("prepare-link");
        if (!job) return { ok: false, error: "No job runner.", isTimeout: false, isCancelled: false };
        return job.triggerAndWait({ itemId });
      },
      takeStagedFile,
      itemFromFile: (file, origin) => itemFromFile(file, context, tools, origin),
      playSound: (sound) => playRef.current(sound),
      refreshItems: () => void refreshItemQueries(client),
      organizer,
      hud: {
        show: () => void invoke("show_capture_hud").catch((e) => console.error("❌ The capture display couldn't be shown.", e)),
        hide: () => void invoke("hide_capture_hud").catch(() => {}),
        focus: () => void invoke("focus_capture_hud").catch(() => {}),
        send: (snapshot) => void sendHudSnapshot(snapshot).catch(() => {}),
      },
      openItem: (itemId) => latest.current.openItem(itemId),
    });
  }, [client]);

  // Drafts that arrived before the library opened are saved once it is open.
  useEffect(() => {
    if (input.services) void controller.libraryOpened();
  }, [input.services, controller]);

  // A changed library (collections, counts, tags) is mirrored too.
  useEffect(() => {
    controller.sendSnapshot();
  }, [input.collections, input.overview, controller]);

  useEffect(() => {
    const stops: Promise<() => void>[] = [
      onQuickCaptureSave((draft) => void controller.captureDraft(draft).catch(logFailure)),
      onPanelAction((action) => controller.handleAction(action)),
      listen<StagedFileRef>(WindowLabels.voiceRecorderRecording, (event) =>
        void controller.captureVoiceRecording(event.payload).catch(logFailure),
      ),
    ].map((stop) =>
      // A listener that could not be registered is logged once and has nothing to stop.
      stop.catch((error: unknown) => {
        logFailure(error);
        return () => {};
      }),
    );
    const onKeyDown = (event: KeyboardEvent) => void controller.handleTab(event);
    window.addEventListener("keydown", onKeyDown);
    return () => {
      window.removeEventListener("keydown", onKeyDown);
      for (const stop of stops) void stop.then((unlisten) => unlisten());
    };
  }, [controller]);

  // The browser extension's saves, while the library is open.
  useInboxCapture(input.services, controller);

  return controller;
}
