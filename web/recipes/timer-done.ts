// What the main window does when a kitchen timer is ready: a notification, only while the
// window is not in front and notifications are allowed.
import { isDesktopShell, isPermissionGranted, sendNotification } from "../pages/shell";
import type { CookingTimer } from "./cooking-sessions";

export interface TimerDoneAccess {
  hasFocus(): boolean;
  permitted(): Promise<boolean>;
  notify(title: string, body: string): Promise<unknown>;
}

const pageAccess: TimerDoneAccess = {
  hasFocus: () => typeof document !== "undefined" && document.hasFocus(),
  async permitted() {
    if (!isDesktopShell()) return false;
    const page = typeof Notification === "undefined" ? undefined : Notification.permission;
    if (page === "granted" || page === "denied") return page === "granted";
    return (await isPermissionGranted()) === true;
  },
  notify: (title, body) => sendNotification({ title, body }),
};

export function timerDoneNotification(timer: Pick<CookingTimer, "name">, recipeTitle: string | undefined): { title: string; body: string } {
  return { title: `${timer.name} is ready`, body: recipeTitle ?? "" };
}

export async function notifyTimerDone(timer: Pick<CookingTimer, "name">, recipeTitle: string | undefined, access: TimerDoneAccess = pageAccess): Promise<void> {
  if (access.hasFocus()) return;
  if (!(await access.permitted())) return;
  const { title, body } = timerDoneNotification(timer, recipeTitle);
  await access.notify(title, body);
}
