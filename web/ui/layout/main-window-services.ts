// The window-wide services the main layout starts once, in this order: the settings bridge, the
// tray's actions, the reminder check and the clearing of the open item's shown reminder. The
// sync trigger, the job runner, the capture flow with its drop zone, panel listeners and inbox
// poller, and the heads-up display bridge take their places among them as they come.
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useRef, useState } from "react";
import type { LibraryService } from "../../library/library-service";
import { refreshLibraryQueries } from "../../library/library-context";
import { notifyDueReminders } from "../../pages/services/reminder-notifications";
import { handleHudAction, handleSettingsChange, handleTrayAction, type HudAction, type LayoutActionHost } from "./layout-actions";
import { startReminderCheck } from "./reminder-check";
import { useShellEvent, type ListenFn } from "./use-shell-event";
import { WindowLabels } from "../../pages/window-labels";
import { listen } from "../../pages/shell";
import { afterLibraryAiChange, useBackgroundJobs, type PageJobs } from "../../enrichment/use-background-jobs";
import { useSyncState, type SyncState } from "../../sync/use-sync-state";

export interface MainWindowServicesInput {
  services: LibraryService | null;
  // All items plus X bookmarks, from the library overview.
  itemCount?: number;
  host: LayoutActionHost;
  openItemId: string | null;
  notify?: (reminders: readonly { title: string }[]) => Promise<void>;
  listenTo?: ListenFn;
  now?: () => Date;
}

export function useMainWindowServices({
  services,
  itemCount = 0,
  host,
  openItemId,
  notify,
  listenTo = listen,
  now = () => new Date(),
}: MainWindowServicesInput): SyncState {
  const client = useQueryClient();
  const latestHost = useRef(host);
  latestHost.current = host;
  const latest = useRef({ notify: notify ?? notifyDueReminders, now });
  latest.current = { notify: notify ?? notifyDueReminders, now };
  // Counts the checks that marked reminders shown, so the open item is looked at again.
  const [shownChecks, setShownChecks] = useState(0);

  // The job runner's part in the settings window's "library-ai"; the runner is mounted below.
  const jobsRef = useRef<PageJobs | null>(null);
  const sync = useSyncState(services);
  const latestSync = useRef(sync);
  latestSync.current = sync;
  const withJobs = (current: LayoutActionHost): LayoutActionHost => {
    const jobs = jobsRef.current;
    const syncActions = {
      rereadSyncMethod: () => latestSync.current.rereadMethod(),
      syncNow: () => latestSync.current.syncNow(),
      syncStatus: () => {
        const { method, state, lastSyncedAt, problem } = latestSync.current;
        return { method, state, lastSyncedAt, problem };
      },
    };
    const reload = jobs ? { reloadLibraryAi: () => void afterLibraryAiChange(client, jobs.runner) } : {};
    return { ...current, settings: { ...syncActions, ...reload, ...current.settings } };
  };

  useShellEvent<{ type?: unknown }>("settings://change", (change) => void handleSettingsChange(withJobs(latestHost.current), change), true, listenTo);
  useShellEvent<string>("tray://action", (action) => handleTrayAction(latestHost.current, action), true, listenTo);
  useShellEvent<HudAction>(WindowLabels.captureHudAction, (action) => void handleHudAction(latestHost.current, action), true, listenTo);

  // Due reminders, once the library is open.
  useEffect(() => {
    if (!services) return;
    return startReminderCheck({
      due: (at) => services.reminders.due(at),
      markShown: (ids, at) => services.reminders.markShown(ids, at),
      refresh: async () => {
        setShownChecks((count) => count + 1);
        await refreshLibraryQueries(client);
      },
      notify: (reminders) => latest.current.notify(reminders),
      now: () => latest.current.now(),
    });
  }, [services, client]);

  // The open item's reminder, once notified, is cleared.
  useEffect(() => {
    if (!services || openItemId === null) return;
    let cancelled = false;
    void (async () => {
      try {
        const item = await services.items.getItem(openItemId);
        if (cancelled || item?.reminder?.notifiedAt === undefined) return;
        await services.reminders.clear(openItemId);
        await refreshLibraryQueries(client);
      } catch (error) {
        console.error("❌ The open item's reminder couldn't be cleared.", error);
      }
    })();
    return () => {
      cancelled = true;
    };
  }, [services, openItemId, client, shownChecks]);

  // The background jobs over the open library.
  const jobs = useBackgroundJobs({ services, itemCount, lastSyncedAt: sync.lastSyncedAt });
  // A job that wrote something the cloud keeps asks for a sync run.
  jobs.app.syncChanges = () => latestSync.current.syncChanges();
  jobsRef.current = jobs;
  return sync;
}
